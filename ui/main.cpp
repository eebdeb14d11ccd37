#include "ui/Main.h"
#include "fileio/Interrupt.h"
#include "ui/RGB_Colo.h"
#include "ui/Startup.h"

#include <csignal>

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answerInformationOptions(argc, argv)) {
        return *answered;
    }
    // An export's hidden file goes with the program when Ctrl+C, kill or a logout ends it.
    tesvel::fileio::removeTemporariesOn({SIGINT, SIGTERM, SIGHUP});
    const std::unique_ptr<TApplication> application = startApplication(argc, argv);
    Randomize();
    return application->Start([&] {
        application->CreateForm(Form1);
        application->CreateForm(Form2);
    });
}
