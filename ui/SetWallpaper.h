#pragma once

// `tesvel --set-wallpaper`: a new wallpaper made and handed to the desktop without a window,
// as a timer runs it while nobody is at the screen. The PNG goes where the window's Set as
// Wallpaper puts it, through the same writer, and the desktop is asked for no preview.
// The exit code: 0 when the desktop says it is set, printing nothing; 1 with one line naming
// the file and the desktop's answer; 2 for a usage error.
int setWallpaper(int argc, char** argv);
