// Renderer and encoder throughput at the window's size and at two large sizes, next to a floor:
// one plain pass that writes every pixel of the same raster. Prints renderer / floor per size.
#include "generation/Bmp.h"
#include "generation/Subdivide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace tesvel;

constexpr SeedColors Seeds{rgb(200, 10, 30),  rgb(1, 250, 7),   rgb(90, 90, 255),
                           rgb(33, 0, 0),     rgb(255, 255, 1), rgb(17, 170, 70),
                           rgb(120, 60, 240), rgb(2, 2, 2),     rgb(250, 128, 0)};

void setPixelRate(benchmark::State& state, const Raster& raster) {
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(raster.width()) * raster.height(),
                           benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Generate(benchmark::State& state) {
    Raster raster(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::int32_t count = 0;
    for (auto _ : state) {
        generate(raster, Seeds, count, {});
        benchmark::DoNotOptimize(raster.pixel(1, 1));
    }
    setPixelRate(state, raster);
}

void BM_Floor(benchmark::State& state) {
    Raster raster(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ColorValue color = 1;
    for (auto _ : state) {
        for (int y = 0; y < raster.height(); ++y) {
            for (int x = 0; x < raster.width(); ++x) {
                raster.setPixel(x, y, color);
            }
        }
        benchmark::DoNotOptimize(raster.pixel(1, 1));
        benchmark::ClobberMemory();
        ++color;
    }
    setPixelRate(state, raster);
}

void BM_EncodeBmp(benchmark::State& state) {
    Raster raster(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::int32_t count = 0;
    generate(raster, Seeds, count, {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeBmp(raster).data());
    }
    setPixelRate(state, raster);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({200, 100})->Args({1024, 1024})->Args({4096, 4096})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Generate)->Apply(sizes);
BENCHMARK(BM_Floor)->Apply(sizes);
BENCHMARK(BM_EncodeBmp)->Apply(sizes);

// Keeps the time of every run so that main can set the renderer beside the floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char* size : {"200/100", "1024/1024", "4096/4096"}) {
        const auto renderer = reporter.times.find(std::string("BM_Generate/") + size);
        const auto floor = reporter.times.find(std::string("BM_Floor/") + size);
        if (renderer != reporter.times.end() && floor != reporter.times.end()) {
            std::printf("renderer / floor at %s: %.1f\n", size, renderer->second / floor->second);
        }
    }
    return 0;
}
