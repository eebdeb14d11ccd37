// A side of the Export dialog's kept size, as the settings file holds it: any bytes.
#include "generation/SizeText.h"
#include "tests/fuzz/CommandLine.h"
#include "tests/fuzz/SideReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> side = tesvel::sideFromText(text);
    tesvel::fuzz::require(
        side == tesvel::fuzz::sideOf(text),
        side ? "a setting taken as another side, or as a side at all" : "a side refused",
        std::vector<std::string>{text});
    return 0;
}
