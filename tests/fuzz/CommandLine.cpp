/*
 * Turns fuzz input into argument lists, runs them through cli::parseOptions and aborts when a
 * property fails. An input is either split on NUL bytes or, where it is to be one word, checked
 * for them first. The arguments then go to parse, and to require for its report.
 */
#include "tests/fuzz/CommandLine.h"

#include "generation/Quote.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tesvel::fuzz {

std::vector<std::string> splitOnNul(std::span<const std::uint8_t> input) {
    std::vector<std::string> arguments;
    std::string argument;
    for (const std::uint8_t byte : input) {
        if (byte == 0) {
            arguments.push_back(std::move(argument));
            // A moved-from string has no specified content, so it is cleared before reuse.
            argument.clear();
        } else {
            argument += static_cast<char>(byte);
        }
    }
    // "a\0\0b" gives "a", "" and "b", while "a\0" gives only "a".
    if (!argument.empty()) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

bool holdsNul(std::span<const std::uint8_t> input) {
    return std::find(input.begin(), input.end(), 0) != input.end();
}

std::variant<cli::Options, cli::UsageError> parse(const std::vector<std::string>& arguments) {
    std::vector<std::string> strings{"tesvel-render"};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : strings) {
        // Pointers are taken only once strings is complete, as growth could move the text.
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    return cli::parseOptions(static_cast<int>(strings.size()), argv.data());
}

void require(bool holds, std::string_view what, const std::vector<std::string>& arguments) {
    if (holds) {
        return;
    }
    std::string line;
    for (const std::string& argument : arguments) {
        line += " " + shellQuoted(argument);
    }
    std::fprintf(stderr, "%.*s: tesvel-render%s\n", static_cast<int>(what.size()), what.data(),
                 line.c_str());
    std::abort();
}

bool oneLine(std::string_view message) {
    // As unsigned, bytes from 0x80 up pass; as negative chars they would count as below 0x20.
    return !message.empty() && std::none_of(message.begin(), message.end(),
                                            [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace tesvel::fuzz
