#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace tesvel::test {

// Reads a FIFO to its end on a thread of its own. The read end is open from construction, so
// a writer never waits for it. A writer that misbehaves fails the test instead of hanging it:
// received() returns at once when the writer has finished, and the thread gives up by itself
// after half a minute, closing its end so that a writer stuck on a full FIFO fails too.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& fifo);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Call once the writer has finished: what it wrote, or nullopt if it never closed its end.
    std::optional<std::string> received();

private:
    void read();

    int fifo_ = -1;
    int stop_[2] = {-1, -1};  // a pipe: received() tells the thread that the writer is done
    std::optional<std::string> content_;  // the thread's until joined, then received()'s
    std::thread thread_;
};

}  // namespace tesvel::test
