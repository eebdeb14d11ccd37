// A size as -s takes it, WxH.
#include "tests/fuzz/CommandLine.h"
#include "tests/fuzz/SideReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace tesvel;

// Splits at the first x or X only. A second one stays in the height, where sideOf refuses it as a
// non-digit: "2x3x4" gives "2" and "3x4", so no size.
std::optional<std::pair<int, int>> sizeOf(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> width = fuzz::sideOf(text.substr(0, x));
    const std::optional<int> height = fuzz::sideOf(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair{*width, *height};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An argument would end at its first NUL, so the parser could not be given these bytes whole;
    // -1 keeps the input out of libFuzzer's corpus.
    if (fuzz::holdsNul({data, size})) {
        return -1;
    }
    const std::vector<std::string> arguments{
        "-s", std::string(reinterpret_cast<const char*>(data), size)};
    const auto result = fuzz::parse(arguments);
    const std::optional<std::pair<int, int>> expected = sizeOf(arguments[1]);
    const auto* options = std::get_if<cli::Options>(&result);
    // Acceptance must agree in both directions. The dereference of expected at the end relies on
    // it: parsed options go with a size that sizeOf read too.
    fuzz::require((options != nullptr) == expected.has_value(),
                  expected ? "a size refused" : "a text taken as a size", arguments);
    if (options == nullptr) {
        fuzz::require(fuzz::oneLine(std::get<cli::UsageError>(result).message),
                      "a message that is not one line", arguments);
        return 0;
    }
    fuzz::require(std::pair{options->width, options->height} == *expected,
                  "another size than the text names", arguments);
    return 0;
}
