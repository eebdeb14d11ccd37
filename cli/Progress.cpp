#include "cli/Progress.h"

#include <algorithm>
#include <string>

namespace tesvel::cli {

void ProgressBar::start(const char* stage, std::int64_t total) {
    if (stage_ != nullptr) {
        finish();
    }
    stage_ = stage;
    total_ = total;
    shownPercent_ = -1;
    update(0);
}

void ProgressBar::update(std::int64_t done) {
    const int percent =
        total_ > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * 100 / total_, 0, 100)) : 100;
    if (percent == shownPercent_) {
        return;
    }
    shownPercent_ = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(width - filled), '.');
    std::fprintf(out_, "\r%s%-9s [%s] %3d%%", prefix_.c_str(), stage_, bar.c_str(), percent);
    std::fflush(out_);
}

void ProgressBar::finish() {
    update(total_);
    stop();
}

void ProgressBar::stop() {
    std::fputc('\n', out_);
    std::fflush(out_);
    stage_ = nullptr;
}

}  // namespace tesvel::cli
