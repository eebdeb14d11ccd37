#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace tesvel {

// One colour: red in bits 0-7, green in 8-15, blue in 16-23, bits 24-31 zero.
// In a raster, black (0) also means "not computed yet".
using ColorValue = std::uint32_t;

inline constexpr ColorValue Black = 0x000000;
inline constexpr ColorValue White = 0xFFFFFF;

// Bit position of each channel: red, green, blue. Nothing else in the program encodes the layout.
inline constexpr std::array<std::uint8_t, 3> ChannelShift{0, 8, 16};

constexpr int channel(ColorValue color, std::size_t index) {
    return static_cast<int>((color >> ChannelShift[index]) & 0xFF);
}

constexpr ColorValue rgb(int red, int green, int blue) {
    return (static_cast<ColorValue>(red & 0xFF) << ChannelShift[0]) |
           (static_cast<ColorValue>(green & 0xFF) << ChannelShift[1]) |
           (static_cast<ColorValue>(blue & 0xFF) << ChannelShift[2]);
}

// Per-channel mean of the first `count` colours, rounded down (255 and 0 give 127).
// Bits 24-31 of the inputs are ignored and those of the result are zero. A count larger
// than the colours given uses only those given; a count of 0, or no colours, gives black.
constexpr ColorValue AverageColor(std::span<const ColorValue> colors, std::uint8_t count) {
    const std::size_t used = std::min<std::size_t>(count, colors.size());
    if (used == 0) {
        return Black;
    }
    // The three channel sums side by side in 16-bit lanes: at most 255 colours of at most 255
    // each, so no lane carries into the next.
    std::uint64_t sums = 0;
    for (std::size_t j = 0; j < used; ++j) {
        for (std::size_t c = 0; c < ChannelShift.size(); ++c) {
            sums += static_cast<std::uint64_t>(channel(colors[j], c)) << (16 * c);
        }
    }
    const auto mean = [&](std::size_t c) {
        return static_cast<int>((sums >> (16 * c) & 0xFFFF) / used);
    };
    return rgb(mean(0), mean(1), mean(2));
}

}  // namespace tesvel
