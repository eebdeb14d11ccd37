/*
 * Walks the argument list one option per call to next(), with two cursors: next_ for whole
 * arguments and group_ for the letters of a short group still unread. next() sorts each argument
 * into operand, end marker, long option or group, then readLong() or readLetter() looks the name
 * up in the option table and takes its value, which may use up the following argument. Values and
 * operands are views, so the text behind the arguments must outlive them.
 */
#include "cli/ArgumentReader.h"

#include "generation/Quote.h"

#include <algorithm>
#include <utility>

namespace tesvel::cli {

namespace {

UsageError missing(const std::string& spelled, const OptionName& option) {
    return UsageError{"option " + shellQuoted(spelled) + " needs " + std::string(option.needs)};
}

}  // namespace

ArgumentReader::ArgumentReader(std::span<const std::string_view> arguments,
                               std::span<const OptionName> options)
    : arguments_(arguments), options_(options) {}

std::optional<std::variant<GivenOption, UsageError>> ArgumentReader::next() {
    // Letters left from the last call go first: "-ts5x5" gives t on one call and s with "5x5" on
    // the next, if only s takes a value.
    while (group_.empty()) {
        if (next_ == arguments_.size()) {
            return std::nullopt;
        }
        const std::string_view argument = arguments_[next_++];
        // An empty argument or a lone "-" is an operand, and after "--" so is "-x".
        if (ended_ || argument.size() < 2 || !argument.starts_with('-')) {
            operands_.push_back(argument);
        } else if (argument == "--") {
            ended_ = true;
        } else if (argument.starts_with("--")) {
            return readLong(argument.substr(2));
        } else {
            group_ = argument.substr(1);
        }
    }
    return readLetter();
}

std::variant<GivenOption, UsageError> ArgumentReader::readLong(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string given = "--" + std::string(name);
    // The option named in full, or every one the name begins.
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        // An exact name drops the partial matches found so far, so an option whose name begins a
        // longer one can still be chosen.
        if (options_[i].name == name) {
            found = {i};
            break;
        }
        if (options_[i].name.starts_with(name)) {
            found.push_back(i);
        }
    }
    if (found.empty()) {
        return UsageError{"unknown option " + shellQuoted(given)};
    }
    if (found.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < found.size(); ++i) {
            names += (i == 0                  ? ""
                      : i + 1 == found.size() ? " or "
                                              : ", ") +
                     shellQuoted("--" + std::string(options_[found[i]].name));
        }
        return UsageError{"option " + shellQuoted(given) + " is ambiguous: it could be " + names};
    }
    const std::size_t index = found.front();
    const std::string full = "--" + std::string(options_[index].name);
    if (options_[index].needs.empty()) {
        // Tests for the '=' itself, so "--name=" is refused here too, though its value is empty.
        if (equals != std::string_view::npos) {
            return UsageError{"option " + shellQuoted(full) + " takes no value"};
        }
        return GivenOption{index, full, {}};
    }
    if (equals != std::string_view::npos) {
        // Only the first '=' splits, so the value may be empty or hold more of them.
        return GivenOption{index, full, text.substr(equals + 1)};
    }
    if (next_ == arguments_.size()) {
        return missing(given, options_[index]);  // named as it was written
    }
    // Taken whatever it looks like, even "--" or a text starting with '-'.
    return GivenOption{index, full, arguments_[next_++]};
}

std::variant<GivenOption, UsageError> ArgumentReader::readLetter() {
    const char letter = group_.front();
    group_.remove_prefix(1);
    const auto option = std::find_if(
        options_.begin(), options_.end(),
        [letter](const OptionName& o) { return o.letter != '\0' && o.letter == letter; });
    if (option == options_.end()) {
        if (letter == '-') {
            // Spelled as the others, it would read as the "--" that ends the options.
            return UsageError{"unknown option letter '-' in a group of short options"};
        }
        return UsageError{"unknown option " + shellQuoted(std::string{'-', letter})};
    }
    const auto index = static_cast<std::size_t>(option - options_.begin());
    std::string spelled{'-', letter};
    if (option->needs.empty()) {
        return GivenOption{index, std::move(spelled), {}};
    }
    if (!group_.empty()) {
        // The rest of the group becomes the value and group_ is emptied, so the next call moves on
        // to a new argument instead of reading the value as letters.
        return GivenOption{index, std::move(spelled), std::exchange(group_, {})};
    }
    if (next_ == arguments_.size()) {
        return missing(spelled, *option);
    }
    return GivenOption{index, std::move(spelled), arguments_[next_++]};
}

}  // namespace tesvel::cli
