#include "cli/Progress.h"

#include <algorithm>
#include <string>

namespace tesvel::cli {

void ProgressBar::update(std::int64_t steps) {
    const int percent =
        total_ > 0 ? static_cast<int>(std::min<std::int64_t>(100, steps * 100 / total_)) : 100;
    if (percent == shownPercent_) {
        return;
    }
    shownPercent_ = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(width - filled), '.');
    std::fprintf(out_, "\rrendering [%s] %3d%%", bar.c_str(), percent);
    std::fflush(out_);
}

void ProgressBar::finish() {
    update(total_);
    std::fputc('\n', out_);
}

}  // namespace tesvel::cli
