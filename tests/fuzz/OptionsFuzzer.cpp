// The whole command line: the input split on NUL bytes into arguments.
#include "cli/Options.h"
#include "generation/StreamRender.h"
#include "tests/fuzz/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace tesvel;

bool sameResult(const std::variant<cli::Options, cli::UsageError>& a,
                const std::variant<cli::Options, cli::UsageError>& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* options = std::get_if<cli::Options>(&a)) {
        return *options == std::get<cli::Options>(b);
    }
    return std::get<cli::UsageError>(a).message == std::get<cli::UsageError>(b).message;
}

// The option an "unknown option" message names, where it is quoted plainly.
std::optional<std::string> unknownOption(std::string_view message) {
    constexpr std::string_view start = "unknown option '";
    if (!message.starts_with(start) || !message.ends_with('\'')) {
        return std::nullopt;
    }
    const std::string_view name = message.substr(start.size(), message.size() - start.size() - 1);
    if (name.find('\'') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = fuzz::splitOnNul({data, size});
    const auto result = fuzz::parse(arguments);
    fuzz::require(sameResult(fuzz::parse(arguments), result),
                  "a second reading of the same line gave another result", arguments);
    if (const auto* options = std::get_if<cli::Options>(&result)) {
        constexpr int MaxSide = RowStreamer::MaxSide;
        fuzz::require(options->width >= 1 && options->width <= MaxSide && options->height >= 1 &&
                          options->height <= MaxSide,
                      "a size out of range", arguments);
        fuzz::require(
            !options->threads || (*options->threads >= 1 && *options->threads <= cli::MaxThreads),
            "a thread count out of range", arguments);
        fuzz::require(!options->output.empty(), "an empty output name", arguments);
        return 0;
    }
    const std::string& message = std::get<cli::UsageError>(result).message;
    fuzz::require(fuzz::oneLine(message), "a message that is not one line", arguments);
    // An option that a line is refused for is refused on its own too: the message names the
    // option the user gave, not a neighbour of it.
    if (const std::optional<std::string> option = unknownOption(message)) {
        const auto alone = fuzz::parse({*option});
        const auto* error = std::get_if<cli::UsageError>(&alone);
        fuzz::require(error != nullptr && error->message == message,
                      "the option named as unknown is known", arguments);
    }
    return 0;
}
