#pragma once

#include <string>
#include <string_view>

namespace tesvel {

// Text quoted for a one-line message: 'name' as a shell would take it, or $'...' with escapes
// where the text holds a newline or another control character.
std::string shellQuoted(std::string_view text);

// A sentence from the engine or the formats as the rest of a one-line message: without its full
// stop, and its first word in lower case unless it is a name in capitals, such as BMP.
std::string phrase(std::string sentence);

}  // namespace tesvel
