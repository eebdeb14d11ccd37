#pragma once

#include <string>
#include <string_view>

namespace tesvel::cli {

// Text quoted for a one-line message: 'name' as a shell would take it, or $'...' with escapes
// where the text holds a newline or another control character.
std::string shellQuoted(std::string_view text);

}  // namespace tesvel::cli
