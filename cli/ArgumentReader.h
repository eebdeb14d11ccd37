#pragma once

#include "cli/Options.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tesvel::cli {

// An option the reader knows: its long name, its letter if it has one, and for an option that
// takes a value, what that value is, for the message when it is missing.
struct OptionName {
    std::string_view name;
    char letter = '\0';
    std::string_view needs;  // empty for an option that takes no value
};

// One option read: its place in the reader's list, its name as messages give it ("--size" for
// any beginning of the long name, "-s" for the letter) and its value.
struct GivenOption {
    std::size_t index = 0;
    std::string spelled;
    std::string_view value;
};

// Reads arguments in GNU style, one option at a time: a long option by any beginning of its
// name that fits no other, with its value after '=' or in the next argument; letters alone or
// grouped, as in -ts5x5, with a value at the group's end or in the next argument; operands
// anywhere among the options, and "--" ending the options. Each refusal is one line naming the
// argument as it was given. Nothing global is read or written, and the arguments stay in order.
class ArgumentReader {
public:
    ArgumentReader(std::span<const std::string_view> arguments,
                   std::span<const OptionName> options);

    // The next option, or why its argument names none; nullopt past the last argument.
    std::optional<std::variant<GivenOption, UsageError>> next();

    // The arguments that are no option, in their order: all of them once next() gave nullopt.
    const std::vector<std::string_view>& operands() const { return operands_; }

private:
    std::variant<GivenOption, UsageError> readLong(std::string_view text);
    std::variant<GivenOption, UsageError> readLetter();

    std::span<const std::string_view> arguments_;
    std::span<const OptionName> options_;
    std::size_t next_ = 0;    // the argument to read after the group
    std::string_view group_;  // the letters of a group not yet read
    bool ended_ = false;      // after "--"
    std::vector<std::string_view> operands_;
};

}  // namespace tesvel::cli
