#include "formats/BandPipeline.h"

#include "generation/StreamRender.h"
#include "machine/Arena.h"

#include <oneapi/tbb/parallel_pipeline.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace tesvel::formats {

namespace {

// The pixels of all bands at once stay within 32 MiB, however wide the image.
constexpr std::int64_t SlotPixels = std::int64_t{1} << 23;

// `wanted` slots on more than one thread, within the image's bands and SlotPixels.
std::size_t slotsWithin(int threads, std::int64_t wanted, const BandLayout& layout) noexcept {
    if (threads <= 1) {
        return 1;
    }
    const auto byMemory = std::max<std::int64_t>(2, SlotPixels / layout.pixelsPerBand());
    return static_cast<std::size_t>(std::min<std::int64_t>({wanted, layout.count(), byMemory}));
}

}  // namespace

BandLayout::BandLayout(int width, int height, bool bottomFirst)
    : width_(width), height_(height), rowsPerBand_(rowsPerBand(width)), bottomFirst_(bottomFirst) {}

int BandLayout::count() const noexcept { return (height_ + rowsPerBand_ - 1) / rowsPerBand_; }

BandRows BandLayout::band(int index) const noexcept {
    if (!bottomFirst_) {
        const int first = index * rowsPerBand_;
        return {first, std::min(rowsPerBand_, height_ - first)};
    }
    const int end = height_ - index * rowsPerBand_;
    const int first = std::max(0, end - rowsPerBand_);
    return {first, end - first};
}

// Measured at 4096x4096 (64 rows a band), the deflated bands are within about 1 % of one stream.
int BandLayout::rowsPerBand(int width) noexcept { return machine::bandRows(width); }

std::int64_t BandLayout::pixelsPerBand() const noexcept {
    return std::int64_t{std::min(rowsPerBand_, height_)} * width_;
}

std::size_t bandSlots(int threads, const BandLayout& layout) noexcept {
    // Each thread has a band to make while two more wait for the sink or are at it. Measured at
    // 4096x4096, more bands at once cost more in fresh memory than they gain; fewer left
    // threads idle.
    return slotsWithin(threads, threads + 2, layout);
}

std::size_t lightBandSlots(int threads, const BandLayout& layout) noexcept {
    return slotsWithin(threads, 2 * threads + 2, layout);
}

bool runBands(const BandSteps& steps, const ByteSink& sink, int threads) {
    const std::size_t inFlight = steps.slots;
    // Set by the last stage when the sink refuses; read by the first two, which oneTBB runs
    // at the same time as the last.
    std::atomic<bool> stopped = false;
    // Owned by the first stage, which runs on one thread at a time.
    int next = 0;

    // A slot is free again once the band `inFlight` earlier has left the last stage, which
    // oneTBB ensures by letting no more than `inFlight` bands in at once.
    struct Job {
        int index;
        std::size_t slot;
        std::span<const std::uint8_t> bytes;
    };
    const auto take = [&]() -> std::optional<Job> {
        if (next == steps.count || stopped) {
            return std::nullopt;
        }
        const int index = next++;
        return Job{index, static_cast<std::size_t>(index) % inFlight, {}};
    };
    const auto encode = [&](Job job) {
        if (!stopped) {
            job.bytes = steps.encode(job.index, job.slot);
        }
        return job;
    };
    const auto hand = [&](Job job) {
        if (stopped) {
            return;
        }
        if (!sink(job.bytes)) {
            stopped = true;
            return;
        }
        steps.handed(job.index, job.slot);
    };

    if (threads <= 1) {
        while (const std::optional<Job> job = take()) {
            hand(encode(*job));
        }
        return !stopped;
    }
    using oneapi::tbb::filter_mode;
    using oneapi::tbb::make_filter;
    machine::onThreads(threads, [&] {
        oneapi::tbb::parallel_pipeline(
            inFlight, make_filter<void, Job>(filter_mode::serial_in_order,
                                             [&](oneapi::tbb::flow_control& control) {
                                                 const std::optional<Job> job = take();
                                                 if (!job) {
                                                     control.stop();
                                                     return Job{};
                                                 }
                                                 return *job;
                                             }) &
                          make_filter<Job, Job>(filter_mode::parallel, encode) &
                          make_filter<Job, void>(filter_mode::serial_in_order, hand));
    });
    return !stopped;
}

}  // namespace tesvel::formats
