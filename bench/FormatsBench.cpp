// Encoder throughput at 4096x4096 for BMP and both PNG compressions, on one thread and on all
// the processors this process may use, and the size of each file. The rows come from a raster
// rendered once, so the figures are the encoders' own.
#include "formats/ImageWriter.h"
#include "formats/RasterSource.h"
#include "generation/Presets.h"
#include "machine/Processors.h"
#include "reference/FastRender.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace tesvel;

constexpr int Side = 4096;

// The wallpaper preset of the README's example.
const Raster& image() {
    static const Raster raster = [] {
        Raster made(Side, Side);
        RandomEngine engine(2026);
        std::int32_t count = 0;
        generateFast(made, RandomWP(engine), count, machine::availableProcessors(), {});
        return made;
    }();
    return raster;
}

// Arguments: format, compression, threads.
void BM_WriteImage(benchmark::State& state) {
    const formats::ImageFile file{Side, Side, static_cast<formats::Format>(state.range(0)),
                                  static_cast<formats::Compression>(state.range(1))};
    const formats::BandSource source = formats::rowsOf(image());
    std::size_t size = 0;
    for (auto _ : state) {
        size = 0;
        const bool written = formats::writeImage(
            file, source,
            [&](std::span<const std::uint8_t> piece) {
                size += piece.size();
                benchmark::DoNotOptimize(piece.data());
                return true;
            },
            static_cast<int>(state.range(2)));
        benchmark::DoNotOptimize(written);
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(Side) * Side,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file bytes"] = static_cast<double>(size);
}

void encoders(benchmark::internal::Benchmark* b) {
    b->ArgNames({"format", "compression", "threads"});
    const int all = machine::availableProcessors();
    for (const int threads : {1, all}) {
        b->Args({static_cast<int>(formats::Format::Bmp), 0, threads});
        for (const auto compression : {formats::Compression::Fast, formats::Compression::Small}) {
            b->Args(
                {static_cast<int>(formats::Format::Png), static_cast<int>(compression), threads});
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WriteImage)->Apply(encoders);

}  // namespace

BENCHMARK_MAIN();
