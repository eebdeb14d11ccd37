// Renderer and encoder throughput at the window's size and at large sizes, next to a floor: one
// plain pass that writes every pixel of the same raster. Prints renderer / floor per size for
// the fast renderer and the streaming one on one core, their speed-up on all the processors this
// process may use, and what the streaming one's bands cost in parent rows made again.
#include "formats/Bmp.h"
#include "generation/StreamRender.h"
#include "generation/Subdivide.h"
#include "machine/Processors.h"
#include "reference/FastRender.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Arguments: width, height, threads.
void BM_GenerateFast(benchmark::State& state) {
    Raster raster(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::int32_t count = 0;
    for (auto _ : state) {
        generateFast(raster, Seeds, count, static_cast<int>(state.range(2)), {});
        benchmark::DoNotOptimize(raster.pixel(1, 1));
    }
    setPixelRate(state, raster);
}

// Arguments: width, height, rows per band, threads. Each pass makes a new streamer, so its kept
// rows are made again, and hands the bands to no one, as a check pass does.
void BM_Stream(benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    const auto band = static_cast<int>(state.range(2));
    const int bands = (height - 1) / band + 1;
    oneapi::tbb::enumerable_thread_specific<std::vector<ColorValue>> pixels(
        static_cast<std::size_t>(band) * static_cast<std::size_t>(width));
    oneapi::tbb::task_arena arena(static_cast<int>(state.range(3)));
    for (auto _ : state) {
        const RowStreamer streamer(width, height, Seeds);
        arena.execute([&] {
            oneapi::tbb::parallel_for(0, bands, [&](int i) {
                std::vector<ColorValue>& rows = pixels.local();
                streamer.renderRows(i * band, std::min(band, height - i * band), rows);
                benchmark::DoNotOptimize(rows.data());
            });
        });
    }
    const RowStreamer streamer(width, height, Seeds);
    long ancestors = 0;
    for (int first = 0; first < height; first += band) {
        ancestors += streamer.ancestorRows(first, std::min(band, height - first));
    }
    state.counters["parents/band"] = static_cast<double>(ancestors) / bands;
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(width) * height,
                                                    benchmark::Counter::kIsIterationInvariantRate);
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
        benchmark::DoNotOptimize(formats::encodeBmp(raster).data());
    }
    setPixelRate(state, raster);
}

const std::vector<std::pair<int, int>> Sizes{{200, 100}, {1024, 1024}, {4096, 4096}, {16384, 8192}};

void allSizes(benchmark::internal::Benchmark* b) {
    for (const auto& [width, height] : Sizes) {
        b->Args({width, height});
    }
    b->Unit(benchmark::kMicrosecond);
}

// The depth-first renderer takes seconds at the largest size; three sizes show its rate.
void depthFirstSizes(benchmark::internal::Benchmark* b) {
    b->Args({200, 100})->Args({1024, 1024})->Args({4096, 4096})->Unit(benchmark::kMicrosecond);
}

void fastSizes(benchmark::internal::Benchmark* b) {
    for (const auto& [width, height] : Sizes) {
        b->Args({width, height, 1});
    }
    for (const auto& [width, height] : {Sizes[2], Sizes[3]}) {
        b->Args({width, height, machine::availableProcessors()});
    }
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// The two large sizes in bands of the suggested height, on one thread and on all; then at one
// thread in taller bands, to show what the parents made again cost; then the largest images
// streamed, for their peak memory.
void streamSizes(benchmark::internal::Benchmark* b) {
    for (const auto& [width, height] : {Sizes[2], Sizes[3]}) {
        b->Args({width, height, machine::bandRows(width), 1});
        b->Args({width, height, machine::bandRows(width), machine::availableProcessors()});
        for (const int times : {4, 16}) {
            b->Args({width, height, times * machine::bandRows(width), 1});
        }
    }
    b->Args({16384, 16384, machine::bandRows(16384), machine::availableProcessors()});
    b->Args({65535, 64, machine::bandRows(65535), machine::availableProcessors()});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_Generate)->Apply(depthFirstSizes);
BENCHMARK(BM_Stream)->Apply(streamSizes);
BENCHMARK(BM_GenerateFast)->Apply(fastSizes);
BENCHMARK(BM_Floor)->Apply(allSizes);
BENCHMARK(BM_EncodeBmp)->Apply(depthFirstSizes);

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

    const auto time = [&](const std::string& name) {
        const auto found = reporter.times.find(name);
        return found != reporter.times.end() ? found->second : 0.0;
    };
    for (const auto& [width, height] : Sizes) {
        const std::string size = std::to_string(width) + "/" + std::to_string(height);
        const double floor = time("BM_Floor/" + size);
        const double fast = time("BM_GenerateFast/" + size + "/1/real_time");
        const double depthFirst = time("BM_Generate/" + size);
        const double parallel = time("BM_GenerateFast/" + size + "/" +
                                     std::to_string(machine::availableProcessors()) + "/real_time");
        if (floor > 0 && fast > 0) {
            std::printf("renderer / floor at %s: %.1f\n", size.c_str(), fast / floor);
        }
        if (floor > 0 && depthFirst > 0) {
            std::printf("depth-first renderer / floor at %s: %.1f\n", size.c_str(),
                        depthFirst / floor);
        }
        if (fast > 0 && parallel > 0) {
            std::printf("speed-up from 1 to %d threads at %s: %.1f\n",
                        machine::availableProcessors(), size.c_str(), fast / parallel);
        }
        const std::string bands = size + "/" + std::to_string(machine::bandRows(width));
        const double stream = time("BM_Stream/" + bands + "/1/real_time");
        const double streamParallel =
            time("BM_Stream/" + bands + "/" + std::to_string(machine::availableProcessors()) +
                 "/real_time");
        const double tall = time("BM_Stream/" + size + "/" +
                                 std::to_string(16 * machine::bandRows(width)) + "/1/real_time");
        if (floor > 0 && stream > 0) {
            std::printf("streaming renderer / floor at %s: %.1f\n", size.c_str(), stream / floor);
        }
        if (stream > 0 && streamParallel > 0) {
            std::printf("streaming speed-up from 1 to %d threads at %s: %.1f\n",
                        machine::availableProcessors(), size.c_str(), stream / streamParallel);
        }
        if (stream > 0 && tall > 0) {
            std::printf("bands of %d rows / bands of %d at %s: %.2f\n", machine::bandRows(width),
                        16 * machine::bandRows(width), size.c_str(), stream / tall);
        }
    }
    return 0;
}
