#include "ui/Main.h"
#include "ui/PlatformStart.h"
#include "ui/RGB_Colo.h"
#include "ui/framework/TApplication.h"

#include <optional>

int main(int argc, char** argv) {
    std::optional<PlatformStart> platformStart(std::in_place, argc, argv);
    TApplication application(argc, argv);
    platformStart.reset();
    Randomize();
    return application.Start([&] {
        application.CreateForm(Form1);
        application.CreateForm(Form2);
    });
}
