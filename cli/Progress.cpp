/*
 * Redraws one terminal line in place: each drawing begins with a carriage return, and the
 * percentage last shown decides whether another is needed. A null stage means that no bar is open,
 * so start must come before update or finish.
 */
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
    done_ = done;
    // A total of zero counts as complete. For 3 of 8 units this gives 37, which fills 37 * 40 /
    // 100 = 14 cells.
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
    const int shown =
        std::fprintf(out_, "\r%s%-9s [%s] %3d%%", prefix_.c_str(), stage_, bar.c_str(), percent);
    // The count printed includes the carriage return, which takes no column.
    shownWidth_ = shown > 0 ? static_cast<std::size_t>(shown - 1) : 0;
    std::fflush(out_);
}

void ProgressBar::above(const std::string& line) {
    if (stage_ == nullptr) {
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
        return;
    }
    // Spaces cover what the line leaves of the bar.
    const std::size_t cover = shownWidth_ > line.size() ? shownWidth_ - line.size() : 0;
    std::fprintf(out_, "\r%s%s\n", line.c_str(), std::string(cover, ' ').c_str());
    // No percentage equals -1, so update draws the bar again even at an unchanged value.
    shownPercent_ = -1;
    update(done_);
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
