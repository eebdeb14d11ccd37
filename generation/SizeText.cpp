/*
 * Parses one side of a picture, refusing anything but a whole number in range.
 */
#include "generation/SizeText.h"

#include "generation/StreamRender.h"

#include <charconv>

namespace tesvel {

std::optional<int> sideFromText(std::string_view text) noexcept {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Comparing stop with end refuses "12a", which from_chars reads as 12 without an error.
    if (error != std::errc() || stop != end || value < 1 || value > RowStreamer::MaxSide) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tesvel
