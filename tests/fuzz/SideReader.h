#pragma once

#include <optional>
#include <string_view>

namespace tesvel::fuzz {

// A side in decimal digits, however many, as long as it is from 1 to the largest side: read
// digit by digit, apart from the program's readers, so that a fuzzer can hold them to it.
std::optional<int> sideOf(std::string_view digits);

}  // namespace tesvel::fuzz
