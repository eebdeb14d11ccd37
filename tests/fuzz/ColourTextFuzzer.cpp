// Pasted text: any bytes, as the clipboard may hold them.
#include "generation/ColourText.h"
#include "generation/Seeds.h"
#include "tests/fuzz/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace tesvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with the size, so NUL bytes in the input stay in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> input{text};
    const ColourText read = parseColourText(text);
    fuzz::require(parseColourText(text) == read, "two readings of one text differ", input);
    // A separator before the text starts no word, so it changes nothing.
    fuzz::require(parseColourText("\n" + text) == read, "a leading line end changed the reading",
                  input);
    // A no-break space separates as a space does.
    std::string noBreak;
    // U+00A0 is the two bytes C2 A0 in UTF-8, so each space grows by one byte and "a b" becomes
    // four bytes long. The whole reading must still be equal.
    for (const char c : text) {
        noBreak += c == ' ' ? std::string("\xc2\xa0") : std::string(1, c);
    }
    fuzz::require(parseColourText(noBreak) == read, "a no-break space read otherwise than a space",
                  input);
    // From here on the reading is checked against itself: the fields must fit the problem it
    // reports.
    switch (read.problem) {
        case ColourText::Problem::None:
            fuzz::require(read.found == 4 || read.found == 9, "accepted neither nine nor four",
                          input);
            // A round trip: the seeds are spelt out as arguments and parsed again. Only the seeds
            // are compared, not the count found.
            fuzz::require(
                parseColourText(seedArguments(read.seeds, ColourSpelling::QuotedHash)).seeds ==
                    read.seeds,
                "the seeds read do not read back as themselves", input);
            break;
        case ColourText::Problem::NoColours:
            fuzz::require(read.found == 0, "no colours, yet some found", input);
            break;
        case ColourText::Problem::WrongCount:
            fuzz::require(read.found != 0 && read.found != 4 && read.found != 9,
                          "refused a count that is taken", input);
            break;
        case ColourText::Problem::NotAColour:
            fuzz::require(read.word.starts_with('#'), "refused a word without '#'", input);
            break;
        case ColourText::Problem::Transparent: {
            const auto isF = [](char c) { return c == 'f' || c == 'F'; };
            // '#' and eight digits make nine characters, with the alpha at 7 and 8: "#11223380"
            // may be refused, "#112233fF" may not. The size is tested first, so the two indexes
            // are in range.
            fuzz::require(read.word.size() == 9 && read.word.starts_with('#') &&
                              !(isF(read.word[7]) && isF(read.word[8])),
                          "refused as transparent what is no #rrggbbaa below ff", input);
            break;
        }
    }
    return 0;
}
