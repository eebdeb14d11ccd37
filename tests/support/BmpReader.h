#pragma once

#include "generation/Raster.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tesvel::test {

// Little-endian field of a byte buffer.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset);

// Reads back a 24-bit bottom-up BMP as written by the encoder; nullopt if it is not one.
std::optional<Raster> decodeBmp(std::span<const std::uint8_t> bytes);

}  // namespace tesvel::test
