// A file opened as a picture that keeps its colours: any bytes, however its chunks lie.
#include "formats/PngText.h"
#include "generation/Recipe.h"
#include "tests/fuzz/CommandLine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace tesvel;
using formats::PngText;

namespace {

// The search over the bytes, handed out `piece` at a time; `given` counts what was read.
PngText search(std::span<const std::uint8_t> bytes, std::size_t piece, std::size_t& given) {
    given = 0;
    return formats::findPngText(
        [&](std::span<std::uint8_t> out) -> std::optional<std::size_t> {
            const std::size_t n = std::min({out.size(), bytes.size() - given, piece});
            std::memcpy(out.data(), bytes.data() + given, n);
            given += n;
            return n;
        },
        RecipeKeyword);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<std::string> input{std::string(reinterpret_cast<const char*>(data), size)};
    std::size_t whole = 0;
    const PngText found = search(bytes, size + 1, whole);
    std::size_t bytewise = 0;
    fuzz::require(search(bytes, 1, bytewise) == found && bytewise == whole,
                  "reading a byte at a time found something else", input);
    fuzz::require(whole <= 16 + PngText::MaxHead, "read past the limit", input);
    if (found.status == PngText::Status::Found) {
        fuzz::require(found.text.size() <= PngText::MaxText, "kept a text over the limit", input);
    } else {
        fuzz::require(found.text.empty(), "a text without its chunk", input);
    }
    // The bytes as a recipe's text, and the text found, each read back as itself.
    for (const std::string& text : {input.front(), found.text}) {
        if (const std::optional<Recipe> recipe = readRecipe(text)) {
            fuzz::require(readRecipe(recipeText(*recipe)) == recipe,
                          "a recipe does not read back as itself", input);
        }
    }
    return 0;
}
