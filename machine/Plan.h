#pragma once

#include <functional>
#include <memory>

namespace tesvel::machine {

// An image to make, as the machine sees it.
struct Image {
    int width;
    int height;
    bool mayHoldRaster;  // black may appear, and then its pixels are held whole
    int threadsWanted;
    int count = 1;  // images of this size, made side by side where they are small
};

// What the machine allows the image, for both programs: its threads (planThreads), how many of
// its images at once (imagesAtOnce), and whether it fits the address space at all; the threads
// are the process's budget's (ThreadBudget) for as long as the plan lives.
class Plan {
public:
    explicit Plan(const Image& image);
    ~Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // For each image; 1 where it does not fit.
    int threads() const noexcept { return threads_; }
    int atOnce() const noexcept { return atOnce_; }
    bool fits() const noexcept { return fits_; }

    // Runs work in one arena of the threads lent, which every stage of the job then shares;
    // on one thread, where it is called, so that its oneTBB algorithms must come through
    // onThreads, which gives them an arena of one (outside any, they would take every core).
    // Exceptions from work reach the caller.
    void run(const std::function<void()>& work) const;

private:
    struct Arena;

    int lent_ = 0;  // from the budget; none where the image does not fit
    int threads_ = 1;
    int atOnce_ = 1;
    bool fits_ = true;
    std::unique_ptr<Arena> arena_;
};

}  // namespace tesvel::machine
