#pragma once

#include <QString>

// The file a name typed into Export Image stands for, as a person means it: "~" and "~/…" are
// in the home folder, any other relative name is in `folder`, and a name whose last part does
// not end in an image's ending gets ".png", as the file chooser gives it ("v1.2" is
// "v1.2.png", "wall." is "wall.png"); one ending in another picture format's ending, such as
// ".jpg", keeps it. An empty name stays empty; one ending in a slash, "~" alone, and the name of
// an existing folder name a folder and get no ending.
QString exportTarget(const QString& typed, const QString& folder);

// Whether a target names a folder rather than a file to write.
bool namesFolder(const QString& target);

// A message that may hold a long file name, made to wrap anywhere: an invisible break after
// each slash and within any run of characters too long for a line.
QString breakable(const QString& message);
