#pragma once

#include "generation/ColorValue.h"
#include "generation/RowMaker.h"
#include "generation/Seeds.h"
#include "machine/Bands.h"
#include "machine/LargePages.h"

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
// bands of machine::bandRows.
class RowStreamer {
public:
    static constexpr int MaxSide = machine::MostRows;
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
    static_assert(sizeof(ColorValue) == machine::PixelBytes);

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
    machine::LargeBlock<ColorValue> kept_;
    std::unique_ptr<std::once_flag[]> made_;
};

// Throws std::invalid_argument unless rows [first, first + count) lie in an image `height` rows
// high and out holds at least count rows of `width` pixels.
void checkBand(int first, int count, int width, int height, std::size_t outSize);

}  // namespace tesvel
