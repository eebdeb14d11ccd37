#include "generation/StartableThreads.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace tesvel {

namespace {

// The threads of this process, from the kernel's count; nullopt where it cannot be read.
std::optional<int> threadsNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) {
            return std::stoi(line.substr(8));
        }
    }
    return std::nullopt;
}

// A probing thread's whole life: to wait at the gate until it opens.
void* passGate(void* gate) {
    const std::lock_guard pass(*static_cast<std::mutex*>(gate));
    return nullptr;
}

}  // namespace

int startableThreads(int wanted) {
    const std::optional<int> before = threadsNow();
    // Locked until every thread has been tried, so that the ones started are all alive at once.
    std::mutex gate;
    std::unique_lock held(gate);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WorkerStack);
    std::vector<pthread_t> started;
    for (int i = 1; i < wanted; ++i) {
        pthread_t thread{};
        if (pthread_create(&thread, &attributes, passGate, &gate) != 0) {
            break;
        }
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    held.unlock();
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

}  // namespace tesvel
