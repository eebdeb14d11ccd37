#pragma once

#include <QString>

// The file a name typed into Export Image stands for, as a person means it: "~" and "~/…" are
// in the home folder, any other relative name is in `folder`, and a name whose last part has no
// ending gets ".png", as the file chooser gives it. An empty name stays empty; one ending in a
// slash, or "~" alone, names a folder and gets no ending.
QString exportTarget(const QString& typed, const QString& folder);

// A message that may hold a long file name, made to wrap anywhere: an invisible break after
// each slash and within any run of characters too long for a line.
QString breakable(const QString& message);
