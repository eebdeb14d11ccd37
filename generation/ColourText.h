#pragma once

#include "generation/Seeds.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tesvel {

// What a pasted text gives: the nine seeds, or why it gives none. The window words the message.
struct ColourText {
    enum class Problem {
        None,         // seeds holds the nine
        NoColours,    // the text holds no colour at all
        WrongCount,   // found colours, but neither nine nor four
        NotAColour,   // word begins with '#' and is no colour
        Transparent,  // word is #rrggbbaa with aa below ff: the seeds are opaque
    };

    Problem problem = Problem::None;
    SeedColors seeds;
    // The colours read: for WrongCount all of them; for NotAColour those before the word.
    std::size_t found = 0;
    // NotAColour, Transparent: the word as written, without a full stop at its end.
    std::string word;

    friend bool operator==(const ColourText&, const ColourText&) = default;
};

// Reads colours out of any text, such as the command Copy Colours makes, a list from another
// program or a line of CSS:
// - The text is cut into words at spaces, tabs, line ends, commas and semicolons, at brackets
//   (( ) [ ] { }), at the characters of markup and CSS (: = < >), at quotes (' " ` and the
//   typographic ones) and at the Unicode spaces (no-break, em, ideographic and the others) and
//   invisible breaks, so that shell quoting, lists, fill="#264653" and text from web pages
//   give their colours.
// - Each word loses the full stops, '!' and '?' at its end: a colour may end a sentence.
// - A word is a colour when it is '#' and six hex digits, '#' and three (#f80 is #ff8800), or
//   six hex digits alone; in any case. '#' and eight is a colour with its opacity last: #rrggbbff
//   is #rrggbb; any other opacity is refused with Transparent, the word and the colours before
//   it, as the seeds have none.
// - Any other word that begins with '#' ("#12345", "#ggg000", "#") is a mistyped colour, and
//   the text is refused with NotAColour, the first such word and the colours before it.
// - Every other word is text and is passed over: "tesvel-render", "-s", "200x100", "fff",
//   "colours:". Only six hex digits make a colour without '#'.
// Nine colours are the seeds in reading order. Four are a tile's upper left, upper centre,
// centre left and centre, expanded by tileSeeds as `tesvel-render -t` does. Any other number is
// WrongCount, none NoColours. Any bytes are taken; the time is linear in the text's length.
ColourText parseColourText(std::string_view text);

// The colour of six hex digits rrggbb, or of three rgb, each then standing for a pair of itself;
// in any case. nullopt for anything else.
std::optional<ColorValue> colourFromHex(std::string_view digits);

}  // namespace tesvel
