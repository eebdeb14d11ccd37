#include "ui/Main.h"
#include "ui/RGB_Colo.h"
#include "ui/Startup.h"

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answerInformationOptions(argc, argv)) {
        return *answered;
    }
    const std::unique_ptr<TApplication> application = startApplication(argc, argv);
    Randomize();
    return application->Start([&] {
        application->CreateForm(Form1);
        application->CreateForm(Form2);
    });
}
