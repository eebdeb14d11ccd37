/*
 * Reads a side in plain steps of its own: digits only, leading zeros off, then the limits.
 */
#include "tests/fuzz/SideReader.h"

#include "generation/StreamRender.h"

#include <algorithm>
#include <string>

namespace tesvel::fuzz {

std::optional<int> sideOf(std::string_view digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // For "00" the find gives npos, so min strips both digits and the empty rest is refused as
    // zero.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    // At most five digits are left, 99999 at the largest, so stoi cannot overflow.
    const int side = std::stoi(std::string(digits));
    return side <= RowStreamer::MaxSide ? std::optional(side) : std::nullopt;
}

}  // namespace tesvel::fuzz
