/*
 * Splits a file name once into the text before its number field, the field's padding and width,
 * and the text after it, so that a name can then be put together for each number without reading
 * the text again. A name without a field stays whole in the first part.
 */
#include "cli/NameTemplate.h"

#include "generation/Quote.h"

#include <cctype>
#include <charconv>

namespace tesvel::cli {

namespace {

// The cast matters for names beyond ASCII: std::isdigit is undefined for a negative char other
// than EOF.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::variant<NameTemplate, std::string> NameTemplate::parse(std::string_view text) {
    NameTemplate result;
    for (std::size_t at = 0; at < text.size();) {
        std::string& part = result.field_ ? result.after_ : result.before_;
        if (text[at] != '%') {
            part += text[at++];
            continue;
        }
        if (text.substr(at).starts_with("%%")) {
            part += '%';
            at += 2;
            continue;
        }
        // A zero flag, then a width that starts with another digit, then d.
        std::size_t end = at + 1;
        // Only one zero counts as the flag: %03d gives zeros and the width 3, while %003d leaves
        // the width "03", which is refused below.
        const bool zeros = end < text.size() && text[end] == '0';
        end += zeros ? 1 : 0;
        const std::size_t widthFrom = end;
        while (end < text.size() && digit(text[end])) {
            ++end;
        }
        const std::string_view width = text.substr(widthFrom, end - widthFrom);
        const bool isField = end < text.size() && text[end] == 'd' && !width.starts_with('0');
        if (!isField) {
            const std::string_view seen = text.substr(at, std::min(end + 1, text.size()) - at);
            return shellQuoted(seen) +
                   " is no number field: use %d or %03d for the number, %% for a per cent sign";
        }
        if (result.field_) {
            return std::string("it holds more than one number field");
        }
        // Zero columns mean no padding, as for %d. A width too large for an int comes back as an
        // error and is refused like 256.
        int columns = 0;
        if (!width.empty()) {
            const auto [stop, error] =
                std::from_chars(width.data(), width.data() + width.size(), columns);
            if (error != std::errc() || columns > MaxWidth) {
                return "its number field " + shellQuoted(text.substr(at, end + 1 - at)) +
                       " is wider than " + std::to_string(MaxWidth);
            }
        }
        result.field_ = Field{zeros ? '0' : ' ', columns};
        at = end + 1;
    }
    return result;
}

std::string NameTemplate::name(int number) const {
    if (!field_) {
        return before_;
    }
    std::string digits = std::to_string(number);
    // A number wider than its field is kept whole: 100 in %02d gives 100.
    if (digits.size() < static_cast<std::size_t>(field_->width)) {
        digits.insert(0, static_cast<std::size_t>(field_->width) - digits.size(), field_->pad);
    }
    return before_ + digits + after_;
}

}  // namespace tesvel::cli
