#pragma once

#include "generation/Raster.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tesvel::test {

// Reads back an 8-bit RGB PNG through libpng; nullopt if libpng refuses it or it is not one.
std::optional<Raster> decodePng(std::span<const std::uint8_t> bytes);

// The filtered rows the IDAT chunks hold, inflated with zlib, which checks the Adler-32.
// nullopt unless the file is the signature, then chunks whose CRCs are right, IHDR first and
// IEND last, and its zlib stream is whole and ends with the last IDAT.
std::optional<std::vector<std::uint8_t>> pngFilteredRows(std::span<const std::uint8_t> bytes);

// The text chunks before the image data, keyword and text, in file order, as libpng reads them
// with its CRC checks; nullopt if libpng refuses the file.
std::optional<std::vector<std::pair<std::string, std::string>>> pngTexts(
    std::span<const std::uint8_t> bytes);

// The types of the file's chunks in order, without checking them.
std::vector<std::string> pngChunkTypes(std::span<const std::uint8_t> bytes);

}  // namespace tesvel::test
