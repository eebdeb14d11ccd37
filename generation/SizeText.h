#pragma once

#include <optional>
#include <string_view>

namespace tesvel {

// One side of an image as text, as a settings file or a person writes it: decimal digits only,
// with no sign, space or other character, for a value from 1 to the largest side an image can
// have (RowStreamer::MaxSide). Anything else gives nullopt, however many digits it has.
std::optional<int> sideFromText(std::string_view text) noexcept;

}  // namespace tesvel
