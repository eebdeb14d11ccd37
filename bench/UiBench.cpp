// One "Create Tesvel" click, from the mouse press to the finished paint, with its progress
// repaints, on the offscreen platform; the memory held after many generations; and Export
// Image's preview, which is redrawn after each keystroke of a size.
#include "generation/Presets.h"
#include "ui/ExportPreview.h"
#include "ui/Main.h"
#include "ui/RGB_Colo.h"
#include "ui/framework/TApplication.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Sends real mouse clicks to the main form and times them at two window sizes, then measures how
// much resident memory a thousand clicks add. The benchmarks share the global Form1, which main
// creates and shows before they run, and each resizes it first. The click lands on the button's
// centre in form coordinates, and processEvents handles what is still pending, so that work is
// timed too.
void clickCreate(TForm1& form) {
    QWidget* button = form.SpeedButton1;
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&form, button->rect().center()));
    QApplication::processEvents();
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // strtol skips the blanks after the six characters of the label and stops at the unit.
        // Without such a line the result is 0.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

void BM_CreateTesvelClick(benchmark::State& state) {
    Form1->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QApplication::processEvents();
    for (auto _ : state) {
        clickCreate(*Form1);
    }
    state.counters["view pixels"] = Form1->Image1->width() * Form1->Image1->height();
}

BENCHMARK(BM_CreateTesvelClick)
    ->Args({536, 344})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

void BM_ThousandGenerations(benchmark::State& state) {
    Form1->resize(536, 344);
    // One click before the first reading keeps what the first generation allocates out of the
    // growth.
    clickCreate(*Form1);
    for (auto _ : state) {
        const long before = residentKiB();
        for (int i = 0; i < 1000; ++i) {
            clickCreate(*Form1);
        }
        state.counters["RSS growth KiB"] = static_cast<double>(residentKiB() - before);
    }
}

BENCHMARK(BM_ThousandGenerations)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole box, as a picture and as a tile 2x2.
void BM_ExportPreview(benchmark::State& state) {
    tesvel::RandomEngine engine(3);
    const tesvel::SeedColors seeds = tesvel::RandomWP(engine);
    for (auto _ : state) {
        benchmark::DoNotOptimize(exportPreview(seeds, {1920, 1080}, state.range(0) != 0));
    }
}

BENCHMARK(BM_ExportPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    TApplication application(argc, argv);
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1)) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
