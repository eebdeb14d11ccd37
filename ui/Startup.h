#pragma once

#include "ui/framework/TApplication.h"

#include <memory>
#include <optional>

// Answers `tesvel --help` and `tesvel --version` on standard output without a display, and
// gives the exit code: 0, or 1 when the text could not be written. nullopt when the arguments
// ask for neither, so the window opens.
std::optional<int> answerInformationOptions(int argc, char** argv);

// The application as the program starts it. A display that cannot be reached ends the program
// with one line on stderr (see PlatformStart). Its windows are tied to the desktop entry: the
// desktop file name is the application id, and the application name, which the X11 window
// class is made of, is the entry's StartupWMClass.
std::unique_ptr<TApplication> startApplication(int& argc, char** argv);
