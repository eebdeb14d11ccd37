#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvel::machine {

// The bytes of one pixel as the engine makes it (a ColorValue).
inline constexpr std::size_t PixelBytes = 4;
// No image has more rows than this (RowStreamer::MaxSide).
inline constexpr int MostRows = 65535;

// A band height that suits streaming rows of this width side by side, for making, checking and
// encoding them: about BandBytes of pixels, so that a band stays in the processor's cache and
// few bands in flight cost little memory, and at least MinBandRows, so that each band's parents
// (RowStreamer::ancestorRows) are few beside its own rows. Fixed by the width alone: the bands of
// a file fix its bytes.
inline constexpr std::size_t BandBytes = std::size_t{1} << 20;
inline constexpr int MinBandRows = 16;
constexpr int bandRows(int width) {
    const std::size_t rows = BandBytes / (static_cast<std::size_t>(width) * PixelBytes);
    return rows < MinBandRows ? MinBandRows : rows > MostRows ? MostRows : static_cast<int>(rows);
}

}  // namespace tesvel::machine
