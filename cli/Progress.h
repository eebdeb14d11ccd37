#pragma once

#include "generation/Subdivide.h"

#include <cstdint>
#include <cstdio>

namespace tesvel::cli {

// A bar on a terminal, fed by the renderer's progress hook; draws only when the percentage moves.
class ProgressBar {
public:
    ProgressBar(std::FILE* out, std::int64_t totalSteps) : out_(out), total_(totalSteps) {}

    void update(std::int64_t steps);
    void finish();

private:
    std::FILE* out_;
    std::int64_t total_;
    int shownPercent_ = -1;
};

// Images this large take long enough for a person to want a bar.
inline constexpr std::int64_t ProgressBarMinPixels = 4'000'000;

}  // namespace tesvel::cli
