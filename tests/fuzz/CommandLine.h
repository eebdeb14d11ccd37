#pragma once

#include "cli/Options.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tesvel::fuzz {

// The arguments a fuzz input stands for: each NUL byte ends one, and the bytes after the last
// NUL, if any, are one more. An empty input is no argument at all.
std::vector<std::string> splitOnNul(std::span<const std::uint8_t> input);

// Whether the input holds a NUL byte, which no single argument can.
bool holdsNul(std::span<const std::uint8_t> input);

// parseOptions on tesvel-render's command line with these arguments, given as a shell would:
// writable strings, as main is given them, and a null pointer after the last.
std::variant<cli::Options, cli::UsageError> parse(const std::vector<std::string>& arguments);

// Aborts, which libFuzzer reports with the input, when a property of the parser does not hold.
void require(bool holds, std::string_view what, const std::vector<std::string>& arguments);

// Whether a message keeps to one line, as the program prints every one.
bool oneLine(std::string_view message);

}  // namespace tesvel::fuzz
