#pragma once

#include <QString>

// The folder of the wallpapers this program made, which the desktop copies from: made where it
// is missing, and kept to the last few pictures.

// Whether a name is one Wallpaper::fileName gives.
bool isWallpaperName(const QString& name);

// Removes this user's wallpapers from the folder, newest first by modification, all but `newest`
// (a name in it, kept whatever its time) and the `keep` - 1 after it. Names of other forms, links
// and other users' files stay. What cannot be removed stays too: it is housekeeping.
void removeOlderWallpapers(const QString& folder, const QString& newest, int keep);
