#pragma once

#include "generation/Presets.h"
#include "generation/Seeds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// What `tesvel --set-wallpaper` is asked to make. Its words are read as tesvel-render reads
// them (generation/PictureWords.h).
struct WallpaperOptions {
    std::optional<std::pair<int, int>> size;  // none: the primary screen's
    tesvel::Preset preset = tesvel::Preset::RandomWP;
    std::optional<std::uint32_t> seed;          // none: a new one
    std::optional<tesvel::SeedColors> colours;  // given: these, and no preset
    friend bool operator==(const WallpaperOptions&, const WallpaperOptions&) = default;
};

// Whether the arguments hold --set-wallpaper, before a "--" that ends the options.
bool asksToSetWallpaper(int argc, char** argv);

// Reads `tesvel --set-wallpaper [--preset NAME] [--seed N] [-s WxH] [COLOUR...]` in GNU style,
// or gives the one line that names the bad argument. argv is reordered as getopt_long does.
std::variant<WallpaperOptions, std::string> parseWallpaperOptions(int argc, char** argv);
