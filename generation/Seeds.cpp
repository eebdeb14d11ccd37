/*
 * Turns a set of seed colours into the starting pixels of a raster, or into argument text that
 * carries the same colours.
 */
#include "generation/Seeds.h"

#include <string_view>

namespace tesvel {

void plantSeeds(Raster& raster, const SeedColors& seeds) {
    const int right = raster.width() - 1;
    const int bottom = raster.height() - 1;
    const int midX = right / 2;
    const int midY = bottom / 2;
    // Where points coincide on a small raster the later write wins: at width 2, right is 1 and
    // midX is 0, so UC replaces UL at (0, 0). Reordering these lines would change such images.
    raster.setPixel(0, 0, seeds.UL);
    raster.setPixel(0, bottom, seeds.DL);
    raster.setPixel(right, bottom, seeds.DR);
    raster.setPixel(right, 0, seeds.UR);
    raster.setPixel(midX, midY, seeds.CC);
    raster.setPixel(midX, 0, seeds.UC);
    raster.setPixel(midX, bottom, seeds.DC);
    raster.setPixel(0, midY, seeds.CL);
    raster.setPixel(right, midY, seeds.CR);
}

std::string seedArguments(const SeedColors& s, ColourSpelling spelling) {
    constexpr std::string_view hex = "0123456789abcdef";
    const bool quoted = spelling == ColourSpelling::QuotedHash;
    std::string text;
    for (const ColorValue color : {s.UL, s.UC, s.UR, s.CL, s.CC, s.CR, s.DL, s.DC, s.DR}) {
        if (!text.empty()) {
            text += ' ';
        }
        if (quoted) {
            text += "'#";
        }
        for (std::size_t c = 0; c < ChannelShift.size(); ++c) {
            const int value = channel(color, c);
            // The high digit goes first, and both are written even when it is zero, so that a
            // channel value of 10 becomes 0a.
            text += hex[static_cast<std::size_t>(value >> 4)];
            text += hex[static_cast<std::size_t>(value & 0xF)];
        }
        if (quoted) {
            text += '\'';
        }
    }
    return text;
}

}  // namespace tesvel
