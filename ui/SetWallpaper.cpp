/*
 * Runs the wallpaper command from its arguments to its exit code. setWallpaper() parses the
 * options, settles the size and colours and creates the Qt application; makeAndHandOver() then
 * does the rest inside the event loop. There the end of the export job starts the portal request,
 * and the portal's answer ends the loop. The exit code travels through QCoreApplication::exit()
 * and comes back as the result of exec().
 */
#include "ui/SetWallpaper.h"

#include "generation/Quote.h"
#include "ui/ExportJob.h"
#include "ui/ExportSizes.h"
#include "ui/MakeFolders.h"
#include "ui/PlatformStart.h"
#include "ui/Wallpaper.h"
#include "ui/WallpaperFolder.h"
#include "ui/WallpaperOptions.h"
#include "ui/WallpaperPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "tesvel: %s (see 'tesvel --help')\n", message.c_str());
    return 2;
}

int failure(const QString& message) {
    std::fprintf(stderr, "tesvel: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// A variable that is set but empty counts as unset, so DISPLAY="" does not pass for a display.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether a platform to measure the screen on is named at all; one named but not reached is
// PlatformStart's to tell.
bool displayNamed() { return set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY") || set("DISPLAY"); }

// Quoted for a shell, so that a path with spaces can be copied from the message into a command.
QString quoted(const QString& file) {
    return QString::fromStdString(tesvel::shellQuoted(QFile::encodeName(file).toStdString()));
}

// The line for an answer other than Set.
QString notSet(const QString& file, WallpaperPortal::Outcome outcome, const QString& reason) {
    // The caller deals with Set beforehand; if it came here, the default branch would call it a
    // failure.
    switch (outcome) {
        case WallpaperPortal::Cancelled:
            return QStringLiteral("%1 is not the wallpaper: the desktop cancelled the request")
                .arg(quoted(file));
        case WallpaperPortal::Unavailable:
            return QStringLiteral("%1 is not the wallpaper: no wallpaper portal answers (%2)")
                .arg(quoted(file), reason);
        default:
            return QStringLiteral("%1 is not the wallpaper: the desktop refused or failed: %2")
                .arg(quoted(file), reason);
    }
}

tesvel::SeedColors coloursOf(const WallpaperOptions& options) {
    // Colours given outright win, and then neither seed nor preset is looked at. Otherwise the
    // seed fixes the engine's start, so the same seed and preset give the same nine colours;
    // without a seed the clock supplies one.
    if (options.colours) {
        return *options.colours;
    }
    tesvel::RandomEngine engine(
        options.seed.value_or(tesvel::seedFromTime(std::chrono::system_clock::now())));
    return tesvel::presetColors(options.preset, engine);
}

// Writes the wallpaper, then asks the desktop; the code to exit with once all has ended.
int makeAndHandOver(QCoreApplication& application, QSize size, const tesvel::SeedColors& colours) {
    const QString folder = Wallpaper::folder();
    if (folder.isEmpty()) {
        return failure(QStringLiteral("there is no data folder to keep the wallpaper in"));
    }
    // The folder has to exist before the job starts, as the job is handed a path inside it.
    if (const QString problem = makeFolders(folder); !problem.isEmpty()) {
        return failure(
            QStringLiteral("cannot make the folder %1: %2").arg(quoted(folder), problem));
    }
    const QString file = QDir(folder).filePath(Wallpaper::fileName(size, colours));
    // The job, the path and the folder are locals that the handlers below use by reference. That
    // holds because exec() at the end keeps this function from returning until a handler has asked
    // to exit.
    ExportJob job;
    QObject::connect(
        &job, &ExportJob::finished, &application,
        [&](ExportJob::Outcome outcome, const QString& problem) {
            if (outcome != ExportJob::Written) {
                // The window's sentence, as the rest of a one-line message.
                QCoreApplication::exit(
                    failure(QString::fromStdString(tesvel::phrase(problem.toStdString()))));
                return;
            }
            // Older pictures go only after the new one is written, so a failed export removes
            // none. The new file's name is passed along with the number to keep.
            removeOlderWallpapers(folder, QFileInfo(file).fileName(), Wallpaper::KeptPictures);
            // The application owns the portal, which must outlive this handler: the answer comes
            // later, through the event loop.
            auto* portal = new WallpaperPortal(QDBusConnection::sessionBus(), &application);
            QObject::connect(
                portal, &WallpaperPortal::finished, &application,
                [&file](WallpaperPortal::Outcome answer, const QString& reason) {
                    QCoreApplication::exit(
                        answer == WallpaperPortal::Set ? 0 : failure(notSet(file, answer, reason)));
                });
            // There is no window to name as the request's parent, hence the empty identifier.
            portal->setWallpaper(file, {}, WallpaperPortal::Preview::None);
        },
        Qt::QueuedConnection);
    // The finished signal is connected as queued, so its handler waits for exec(). Were it to run
    // during start(), its exit() would find no loop to end, and exec() would then wait for good.
    job.start({file, size.width(), size.height(), colours, false, tesvel::formats::Format::Png});
    return QCoreApplication::exec();
}

}  // namespace

int setWallpaper(int argc, char** argv) {
    const auto parsed = parseWallpaperOptions(argc, argv);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        return usageError(*error);
    }
    const WallpaperOptions& options = std::get<WallpaperOptions>(parsed);
    // Tested before any Qt application is made, so that a timer's run with neither size nor
    // display gets a usage error and code 2. With "-s 1920x1080" no display is needed.
    if (!options.size && !displayNamed()) {
        return usageError("no display to measure the screen on: give the size with -s WxH");
    }
    // Qt derives the data folder from this name, so it must equal the one startApplication() sets
    // for both ways of setting a wallpaper to share a folder.
    QCoreApplication::setApplicationName(QStringLiteral("tesvel"));
    // Qt is given none of the arguments, which are all this command's own.
    int qtArgc = 1;
    // Qt keeps references to the count and the array, so both are declared before the application
    // and are destroyed after it.
    char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> application;
    QSize size;
    if (options.size) {
        // Without a screen to measure, the core application is enough: it has an event loop but
        // connects to no display.
        application = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
        size = QSize(options.size->first, options.size->second);
    } else {
        // Lives only while Qt connects and the screen is measured. At the end of this block,
        // messages held back meanwhile are passed on.
        const PlatformStart platformStart(qtArgc, qtArgv);
        application = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            return usageError("the display has no screen to measure: give the size with -s WxH");
        }
        // Device pixels, not Qt's scaled units: on a screen at scale 2, Qt's 1920x1080 stands for
        // 3840x2160.
        size = devicePixels(*screen);
    }
    return makeAndHandOver(*application, size, coloursOf(options));
}
