#include "ui/Main.h"
#include "fileio/Interrupt.h"
#include "ui/RGB_Colo.h"
#include "ui/SetWallpaper.h"
#include "ui/Startup.h"
#include "ui/WallpaperOptions.h"

#include <csignal>

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answerInformationOptions(argc, argv)) {
        return *answered;
    }
    // An export's hidden file goes with the program however it ends: Ctrl+C, kill, a logout,
    // or the display going away, on which Qt calls exit().
    tesvel::fileio::removeTemporariesOnExit({SIGINT, SIGTERM, SIGHUP});
    if (asksToSetWallpaper(argc, argv)) {
        return setWallpaper(argc, argv);
    }
    const std::unique_ptr<TApplication> application = startApplication(argc, argv);
    Randomize();
    return application->Start([&] {
        application->CreateForm(Form1);
        application->CreateForm(Form2);
    });
}
