#include "machine/StartableThreads.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tesvel::machine {

namespace {

// The threads of this process, from the kernel's count; nullopt where it cannot be read. Read
// with plain reads rather than through a stream, whose first use cost 0.3 ms.
std::optional<int> threadsNow() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::array<char, 8192> text{};
    std::size_t length = 0;
    ssize_t got = 0;
    while (length < text.size() - 1 &&
           (got = ::read(fd, text.data() + length, text.size() - 1 - length)) > 0) {
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (got < 0) {
        return std::nullopt;
    }
    const char* field = std::strstr(text.data(), "\nThreads:");
    if (field == nullptr) {
        return std::nullopt;
    }
    return std::atoi(field + 9);
}

// A probing thread's whole life: to wait at the gate until it opens.
void* passGate(void* gate) {
    static_cast<std::latch*>(gate)->wait();
    return nullptr;
}

}  // namespace

int startableThreads(int wanted) {
    const std::optional<int> before = threadsNow();
    // Closed until every thread has been tried, so that the ones started are all alive at once;
    // then opened to all at once, where a lock would wake them one after another.
    std::latch gate(1);
    // Room for all at first: a failed allocation once threads wait at the gate would leave them
    // waiting on a gate that is gone.
    std::vector<pthread_t> started;
    started.reserve(static_cast<std::size_t>(std::max(wanted - 1, 0)));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WorkerStack);
    for (int i = 1; i < wanted; ++i) {
        pthread_t thread{};
        if (pthread_create(&thread, &attributes, passGate, &gate) != 0) {
            break;
        }
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    gate.count_down();
    for (const pthread_t thread : started) {
        pthread_join(thread, nullptr);
    }
    // A joined thread still counts against the limits for a moment, until the kernel has
    // reaped it, and then it leaves the process's count too.
    for (int wait = 0; before && wait < 1000 && threadsNow() > before; ++wait) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return 1 + static_cast<int>(started.size());
}

}  // namespace tesvel::machine
