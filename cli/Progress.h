#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace tesvel::cli {

// A bar on a terminal for each stage of the wait, such as "checking" and then "rendering";
// draws only when the percentage moves. Not for several threads at once: its caller calls it
// from one thread at a time, each call ordered after the last.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE* out) : out_(out) {}

    // Starts a stage of `total` units on a fresh bar at 0%, ending the previous stage's line.
    void start(const char* stage, std::int64_t total);
    void update(std::int64_t done);
    // Shows the stage complete and ends its line.
    void finish();
    // Ends the stage's line where the work stopped, as when a write failed.
    void stop();
    bool running() const { return stage_ != nullptr; }
    // Writes a line of its own, such as a failure's, over a stage's bar, which is then drawn
    // again below it.
    void above(const std::string& line);
    // Text drawn before the stage's name from the next drawing on, such as "image 2 of 5: ".
    void label(std::string prefix) { prefix_ = std::move(prefix); }

private:
    std::FILE* out_;
    std::string prefix_;
    const char* stage_ = nullptr;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    int shownPercent_ = -1;
    std::size_t shownWidth_ = 0;  // of the bar's text as last drawn
};

// Images this large take long enough for a person to want a bar.
inline constexpr std::int64_t ProgressBarMinPixels = 4'000'000;

}  // namespace tesvel::cli
