#pragma once

#include "generation/ColorValue.h"
#include "generation/LargePages.h"
#include "generation/RowMaker.h"
#include "generation/Seeds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tesvel {

// Makes any band of rows of the generate() image on its own, each band rebuilding the parent rows
// it needs, so bands can be made side by side, in any order, in bounded memory.
//
// Row y is made from its two parent rows in the halving of the height (RowMaker), so a band
// walks that halving from the top, into the intervals that reach it only, and makes the rows on
// the way: those in the band straight into its output, the others in a scratch row per depth.
// The shallow rows, which many bands need, are kept once made: the seed rows and then each
// depth whose rows fit in keptBytes, by default KeptBytes, and are no more than the image's
// bands of bandRows.
class RowStreamer {
public:
    static constexpr int MaxSide = 65535;
    static constexpr std::size_t KeptBytes = std::size_t{16} << 20;

    static constexpr bool isValidSize(int width, int height) {
        return width >= 1 && width <= MaxSide && height >= 1 && height <= MaxSide;
    }

    // Throws std::invalid_argument when a side is outside 1..MaxSide.
    RowStreamer(int width, int height, const SeedColors& seeds, std::size_t keptBytes = KeptBytes);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

    // Rows [first, first + count), top-down, into out (at least count * width pixels). Safe to
    // call from several threads at once. Only exact (equal to generate()) where no pixel comes
    // out black. Throws std::invalid_argument for rows outside the image or too small an out,
    // std::bad_alloc.
    void renderRows(int first, int count, std::span<ColorValue> out) const;

    // The rows a call for rows [first, first + count) makes besides its own: its parents and
    // theirs, down to the kept rows.
    int ancestorRows(int first, int count) const;

private:
    struct Band;

    const ColorValue* seedRow(int y) const;
    const ColorValue* keptRow(int y, const ColorValue* up, const ColorValue* down,
                              std::size_t depth) const;
    void descend(const Band& band, int a, int b, std::size_t depth, const ColorValue* up,
                 const ColorValue* down) const;
    int countAncestors(int first, int last, int a, int b, std::size_t depth) const;

    ColorValue* keptPixels(int y) const;

    int width_;
    int height_;
    RowMaker rows_;
    std::array<ColorValue, 9> points_;
    std::size_t deepest_ = 0;  // the depth of the last rows made
    std::size_t keptDepth_ = 1;
    std::vector<std::int32_t> keptSlot_;  // per row: its place among the kept rows, or -1
    // The kept rows: each is written once, inside the call_once of its flag, by whichever call
    // needs it first, and only read after that. On huge pages where they are many: the first
    // bands wait for them, and measured at 8192 wide, small pages took five times as long to
    // fault in as the rows took to make.
    LargeBlock<ColorValue> kept_;
    std::unique_ptr<std::once_flag[]> made_;
};

// A band height that suits streaming rows of this width side by side, for making, checking and
// encoding them: about BandBytes of pixels, so that a band stays in the processor's cache and
// few bands in flight cost little memory, and at least MinBandRows, so that each band's parents
// (RowStreamer::ancestorRows) are few beside its own rows. Fixed by the width alone: the bands of
// a file fix its bytes.
inline constexpr std::size_t BandBytes = std::size_t{1} << 20;
inline constexpr int MinBandRows = 16;
constexpr int bandRows(int width) {
    const std::size_t rows = BandBytes / (static_cast<std::size_t>(width) * sizeof(ColorValue));
    return rows < MinBandRows            ? MinBandRows
           : rows > RowStreamer::MaxSide ? RowStreamer::MaxSide
                                         : static_cast<int>(rows);
}

// Below this many pixels a second thread saves nothing: measured whole, a 640x480 or 720x480
// PNG took as long on all threads as on one, and 800x600 to 1280x720 up to 1.8 times as long on
// one.
inline constexpr std::int64_t SmallPixels = 400'000;

// The threads that an image of this size keeps busy, up to `wanted` and at least 1: one under
// SmallPixels, and no more than it has bands of bandRows, since each band is made and encoded by
// one thread; more would only be started, and fault in their first pages, for nothing.
constexpr int usefulThreads(int width, int height, int wanted) {
    const int bands = (height - 1) / bandRows(width) + 1;
    return std::int64_t{width} * height < SmallPixels ? 1 : std::clamp(wanted, 1, bands);
}

// Throws std::invalid_argument unless rows [first, first + count) lie in an image `height` rows
// high and out holds at least count rows of `width` pixels.
void checkBand(int first, int count, int width, int height, std::size_t outSize);

}  // namespace tesvel
