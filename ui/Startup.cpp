/*
 * Covers the program's first steps: answering the options that only print text, and creating the
 * application for the window. The first returns an exit code when it has answered, or nullopt to
 * go on, and needs no Qt application. The second names the application before constructing it and
 * keeps a PlatformStart alive during the construction.
 */
#include "ui/Startup.h"

#include "ui/PlatformStart.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The presets, defaults and exit codes told here repeat what the code does elsewhere, among it
// setWallpaper(), so a change there needs one here.
constexpr std::string_view Help =
    "Usage: tesvel [--help] [--version] [QT-OPTION]...\n"
    "       tesvel --set-wallpaper [--preset NAME] [--seed N] [-s WxH] [COLOUR...]\n"
    "Opens the Tesvel generator window, which paints a smooth colour image from\n"
    "nine seed colours. Its buttons set them (Random 4, Random 9, Random WP; a\n"
    "click on a swatch sets one), paint them (Create Tesvel) and save the picture\n"
    "as Temp.BMP in the home folder. A right click, the Menu key or Shift+F10\n"
    "opens a menu with these too, and with these commands:\n"
    "\n"
    "  Export Image      Ctrl+Shift+S   the colours at any size, as PNG or BMP\n"
    "  Set as Wallpaper  W in the menu  a PNG at the screen's size, as its wallpaper\n"
    "  Copy Image        Ctrl+C         the 200x100 picture, to the clipboard\n"
    "  Copy Colours                     the tesvel-render command that makes it\n"
    "  Paste Colours     Ctrl+V         the colours in the clipboard's text\n"
    "  Open Colours      Ctrl+O         the colours a PNG of Tesvel's was made of\n"
    "  Undo              Ctrl+Z         take back a change of colours or picture\n"
    "  Redo              Ctrl+Shift+Z, Ctrl+Y\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --set-wallpaper  make a new wallpaper and hand it to the desktop, without a window:\n"
    "                   nine COLOURs or --preset random4, random9 or randomwp (the default,\n"
    "                   with a new seed) as tesvel-render takes them, at the primary\n"
    "                   screen's size in device pixels or -s WxH; exit 0 when the desktop\n"
    "                   set it, 1 when not, with one line, 2 for a usage error\n"
    "\n"
    "Qt's own options, such as -platform NAME and -display DISPLAY, are taken too.\n"
    "tesvel-render makes the same images from the command line at any size;\n"
    "man tesvel tells the rest.\n";

// The preprocessor joins the three pieces, so TESVEL_VERSION must be a string literal.
constexpr std::string_view Version = "tesvel " TESVEL_VERSION "\n";

int print(std::string_view text) {
    // Output to a file or pipe is buffered, so a full disk may show only at the flush. Without it
    // the program would report success for text that was never written.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return 0;
    }
    std::fprintf(stderr, "tesvel: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

std::optional<int> answerInformationOptions(int argc, char** argv) {
    // The first match wins: "--version --help" prints the version alone. Other arguments are
    // passed over without complaint, as they may be Qt's.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            return print(Help);
        }
        if (argument == "--version") {
            return print(Version);
        }
    }
    return std::nullopt;
}

// The count is a reference because Qt's application classes keep it and lower it as they take out
// their own options; the caller's variable must outlive the application.
std::unique_ptr<TApplication> startApplication(int& argc, char** argv) {
    // Set before the platform starts, which reads them as it makes each window.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESVEL_APP_ID));
    // This name also decides the data folder that Wallpaper::folder() returns.
    QCoreApplication::setApplicationName(QStringLiteral("tesvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESVEL_VERSION));
    // Must come before the application, whose constructor is where a platform fails to start. It
    // ends when this function returns, with the application already built, and then passes on the
    // messages it held.
    const PlatformStart platformStart(argc, argv);
    return std::make_unique<TApplication>(argc, argv);
}
