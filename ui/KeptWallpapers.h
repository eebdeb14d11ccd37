#pragma once

#include <QString>

#include <cstddef>

// The wallpapers folder keeps the newest few, so that a wallpaper made every hour with new
// colours does not fill the disk; the desktop holds its own copy of the one it shows.
inline constexpr std::size_t KeptWallpapers = 5;

// Removes the older wallpapers beside `written`, the one just written, which stays.
void keepRecentWallpapers(const QString& written);
