#include "tests/support/FifoReader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tesvel::test {

namespace {

constexpr std::chrono::seconds LongestWait{30};

enum class Drained { End, Open };

// Reads what the FIFO holds now; End when its writer has closed it.
Drained drain(int fifo, std::string& content) {
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fifo, buffer, sizeof buffer);
        if (count > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            return Drained::End;
        } else if (errno != EINTR) {
            return Drained::Open;
        }
    }
}

}  // namespace

FifoReader::FifoReader(const std::filesystem::path& fifo) {
    // Opening the read end without O_NONBLOCK would wait for a writer.
    fifo_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot open the FIFO's read end");
    }
    thread_ = std::thread([this] { read(); });
}

FifoReader::~FifoReader() {
    received();
    ::close(stop_[0]);
    ::close(stop_[1]);
}

std::optional<std::string> FifoReader::received() {
    if (thread_.joinable()) {
        [[maybe_unused]] const ssize_t told = ::write(stop_[1], "", 1);
        thread_.join();
    }
    return content_;
}

// Until the writer closes the FIFO, or is done without closing it, or the wait runs out. Linux
// reports a hang-up only once a writer has opened the FIFO, so none comes before the writer.
void FifoReader::read() {
    std::string content;
    const auto deadline = std::chrono::steady_clock::now() + LongestWait;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched[2] = {{fifo_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        const int ready =
            ::poll(watched, 2, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        // Nothing to read and no hang-up: the writer never came or still holds the FIFO.
        const bool fifoReady = watched[0].revents != 0;
        ended = fifoReady && drain(fifo_, content) == Drained::End;
        if (watched[1].revents != 0) {
            break;
        }
    }
    ::close(fifo_);
    if (ended) {
        content_ = std::move(content);
    }
}

}  // namespace tesvel::test
