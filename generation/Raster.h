#pragma once

#include "generation/ColorValue.h"
#include "machine/LargePages.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel {

// A width x height grid of colours, (0, 0) top left. Every pixel starts black. Reading a pixel
// returns exactly the value last written to it.
class Raster {
public:
    // Each side is 1 to MaxSide pixels, so that every coordinate sum the renderer forms fits
    // comfortably in an int, and the whole is at most MaxPixels: 1 GiB, as 16384x16384 is.
    static constexpr int MaxSide = 65535;
    static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

    static constexpr bool isValidSize(int width, int height) {
        return width >= 1 && width <= MaxSide && height >= 1 && height <= MaxSide &&
               std::int64_t{width} * height <= MaxPixels;
    }

    // Throws std::invalid_argument when the size is out of range.
    Raster(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

    // x in [0, width), y in [0, height); not checked in release builds.
    ColorValue pixel(int x, int y) const noexcept { return pixels_[index(x, y)]; }
    void setPixel(int x, int y, ColorValue color) noexcept { pixels_[index(x, y)] = color; }

    void fillBlack() noexcept;

    std::span<const ColorValue> row(int y) const noexcept {
        return {pixels_.data() + index(0, y), static_cast<std::size_t>(width_)};
    }
    std::span<ColorValue> row(int y) noexcept {
        return {pixels_.data() + index(0, y), static_cast<std::size_t>(width_)};
    }

    friend bool operator==(const Raster&, const Raster&) = default;

private:
    std::size_t index(int x, int y) const noexcept;

    int width_;
    int height_;
    std::vector<ColorValue, machine::LargePageAllocator<ColorValue>> pixels_;
};

inline std::size_t Raster::index(int x, int y) const noexcept {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
}

}  // namespace tesvel
