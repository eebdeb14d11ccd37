#pragma once

#include "generation/ColorValue.h"

namespace tesvel {

// The means of AverageColor for two and for four colours, all three channels at once in one
// word. Bits 24-31 of the inputs must be zero: then no channel borrows from its neighbour.
constexpr ColorValue mean2(ColorValue a, ColorValue b) {
    return (a & b) + (((a ^ b) >> 1) & 0x7F7F7FU);
}

// Red and blue are summed side by side in 16-bit lanes and green apart: sums of four channels
// reach at most 1020 and never carry into the next lane.
constexpr ColorValue mean4(ColorValue a, ColorValue b, ColorValue c, ColorValue d) {
    constexpr ColorValue redBlue = 0xFF00FFU;
    const ColorValue rb = (a & redBlue) + (b & redBlue) + (c & redBlue) + (d & redBlue);
    const ColorValue g =
        ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF);
    return ((rb >> 2) & redBlue) | ((g >> 2) << 8);
}

}  // namespace tesvel
