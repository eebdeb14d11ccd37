#include "fileio/Interrupt.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tesvel::fileio {

namespace {

enum SlotState { Free, Filling, Live, Checking };

// A slot's path is written only by the thread that claimed it, Free to Filling, inside the
// gate below. It is read by one thread at a time that holds it Checking, Live to Checking and
// back, and by the handler, which reads Live and Checking slots only once no thread is inside
// the gate; so no read meets a write.
struct Slot {
    std::atomic<int> state{Free};
    std::array<char, PATH_MAX> path{};
};

std::array<Slot, RegisteredAtOnce> slots;

// Between making a file and a signal. Bits 0-15 count the threads inside openTemporary; a
// signal caught while any is inside is kept in bits 16-23 and acted on by the last to leave;
// Dying is set by the handler that removes the files, after which no thread may enter.
constexpr unsigned InsideMask = 0xFFFF;
constexpr unsigned SignalShift = 16;
constexpr unsigned Dying = 1U << 24;
std::atomic<unsigned> gate{0};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may touch only lock-free atomics");

[[noreturn]] void waitToDie() {
    for (;;) {
        ::pause();
    }
}

// Removes the registered files, then dies of the signal. Run by the handler, or by the last
// thread to leave the gate when the signal came while it was inside.
void removeAndDie(int signal) {
    for (Slot& slot : slots) {
        const int state = slot.state.load();
        if (state == Live || state == Checking) {
            ::unlink(slot.path.data());
        }
    }
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    ::sigaction(signal, &original, nullptr);
    // Blocked while its own handler runs, the signal takes the process as the handler returns.
    ::raise(signal);
}

extern "C" void onSignal(int signal) {
    unsigned seen = gate.load();
    for (;;) {
        if ((seen & ~InsideMask) != 0) {
            return;  // the first signal is already being acted on
        }
        if ((seen & InsideMask) == 0) {
            if (gate.compare_exchange_weak(seen, Dying)) {
                removeAndDie(signal);
                return;
            }
        } else if (gate.compare_exchange_weak(seen, seen | static_cast<unsigned>(signal)
                                                               << SignalShift)) {
            return;
        }
    }
}

void enter() {
    unsigned seen = gate.load();
    do {
        if ((seen & ~InsideMask) != 0) {
            waitToDie();  // a signal is ending the process
        }
    } while (!gate.compare_exchange_weak(seen, seen + 1));
}

void leave() {
    const unsigned before = gate.fetch_sub(1);
    const auto signal = static_cast<int>((before >> SignalShift) & 0xFF);
    if ((before & InsideMask) == 1 && signal != 0 && gate.exchange(Dying) != Dying) {
        sigset_t just{};
        sigemptyset(&just);
        sigaddset(&just, signal);
        removeAndDie(signal);
        ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
        waitToDie();
    }
}

void registerPath(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) {
        return;
    }
    for (Slot& slot : slots) {
        int free = Free;
        if (slot.state.compare_exchange_strong(free, Filling)) {
            std::memcpy(slot.path.data(), path, length + 1);
            slot.state.store(Live);
            return;
        }
    }
}

// Takes a Live slot for Checking. Another thread holds a slot Checking only for a comparison,
// and the slot may be the one this thread looks for: wait for it. False for a slot that is
// neither Live nor being checked.
bool hold(Slot& slot) noexcept {
    for (;;) {
        int seen = Live;
        if (slot.state.compare_exchange_weak(seen, Checking)) {
            return true;
        }
        if (seen == Checking) {
            std::this_thread::yield();
        } else if (seen != Live) {
            return false;
        }
    }
}

}  // namespace

int openTemporary(const char* path, int flags, mode_t mode) {
    enter();
    const int fd = ::open(path, flags, mode);
    if (fd >= 0) {
        registerPath(path);
    }
    leave();
    return fd;
}

void forgetTemporary(const char* path) noexcept {
    for (Slot& slot : slots) {
        if (hold(slot)) {
            const bool same = std::strcmp(slot.path.data(), path) == 0;
            slot.state.store(same ? Free : Live);
            if (same) {
                return;
            }
        }
    }
}

void removeTemporariesOn(std::initializer_list<int> endingSignals) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : endingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

}  // namespace tesvel::fileio
