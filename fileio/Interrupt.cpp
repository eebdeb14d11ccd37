#include "fileio/Interrupt.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tesvel::fileio {

namespace {

enum SlotState { Free, Filling, Live, Checking };

// A slot's folder and name are written only by the thread that claimed it, Free to Filling,
// inside the gate below. They are read by one thread at a time that holds it Checking, Live to
// Checking and back, and by the removal, which reads Live and Checking slots only once the gate
// is closed for good with no thread inside; so no read meets a write.
struct Slot {
    std::atomic<int> state{Free};
    int folder = AT_FDCWD;
    std::array<char, PATH_MAX> name{};
};

std::array<Slot, RegisteredAtOnce> slots;

// Between making a file and the end. Bits 0-15 count the threads inside openTemporary; a
// signal caught while any is inside is kept in bits 16-23 and acted on by the last to leave;
// Dying is set by the handler that removes the files, after which no thread may enter; Exiting
// by exit() or an uncaught exception, after which no file is made.
constexpr unsigned InsideMask = 0xFFFF;
constexpr unsigned SignalShift = 16;
constexpr unsigned SignalMask = 0xFFU << SignalShift;
constexpr unsigned Dying = 1U << 24;
constexpr unsigned Exiting = 1U << 25;
std::atomic<unsigned> gate{0};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may touch only lock-free atomics");

[[noreturn]] void waitToDie() {
    for (;;) {
        ::pause();
    }
}

// Async-signal-safe: atomics and unlinkat only.
void removeRegistered() noexcept {
    for (Slot& slot : slots) {
        const int state = slot.state.load();
        if (state == Live || state == Checking) {
            ::unlinkat(slot.folder, slot.name.data(), 0);
        }
    }
}

// Removes the registered files, then dies of the signal. Run by the handler, or by the last
// thread to leave the gate when the signal came while it was inside.
void removeAndDie(int signal) {
    removeRegistered();
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    ::sigaction(signal, &original, nullptr);
    // Blocked while its own handler runs, the signal takes the process as the handler returns.
    ::raise(signal);
}

extern "C" void onSignal(int signal) {
    unsigned seen = gate.load();
    for (;;) {
        if ((seen & Exiting) != 0) {
            removeAndDie(signal);  // the gate is closed: the files are as the exit left them
            return;
        }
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

// False once the program is ending without a signal.
bool enter() {
    unsigned seen = gate.load();
    do {
        if ((seen & Exiting) != 0) {
            return false;
        }
        if ((seen & ~InsideMask) != 0) {
            waitToDie();  // a signal is ending the process
        }
    } while (!gate.compare_exchange_weak(seen, seen + 1));
    return true;
}

void leave() {
    const unsigned before = gate.fetch_sub(1);
    const auto signal = static_cast<int>((before & SignalMask) >> SignalShift);
    if ((before & InsideMask) == 1 && signal != 0 && gate.exchange(Dying) != Dying) {
        sigset_t just{};
        sigemptyset(&just);
        sigaddset(&just, signal);
        removeAndDie(signal);
        ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
        waitToDie();
    }
}

// For an end without a signal: closes the gate once no thread is inside, so that no file is
// made after the removal, then removes the files. A signal pending for a thread inside ends the
// process meanwhile, and removes them itself.
void removeForGood() noexcept {
    unsigned seen = gate.load();
    for (;;) {
        if ((seen & (Dying | Exiting)) != 0) {
            return;
        }
        if ((seen & ~(Dying | Exiting)) != 0) {
            std::this_thread::yield();
            seen = gate.load();
        } else if (gate.compare_exchange_weak(seen, Exiting)) {
            break;
        }
    }
    removeRegistered();
}

void removeOnExit() { removeForGood(); }

// Set once, before any other thread starts, in removeTemporariesOnExit.
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void onTerminate() {
    removeForGood();
    if (previousTerminate != nullptr) {
        previousTerminate();
    }
    std::abort();
}

void registerName(int folder, const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= PATH_MAX) {
        return;
    }
    for (Slot& slot : slots) {
        int free = Free;
        if (slot.state.compare_exchange_strong(free, Filling)) {
            slot.folder = folder;
            std::memcpy(slot.name.data(), name, length + 1);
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

int openTemporary(int folder, const char* name, int flags, mode_t mode) {
    if (!enter()) {
        errno = ECANCELED;
        return -1;
    }
    const int fd = ::openat(folder, name, flags, mode);
    if (fd >= 0) {
        registerName(folder, name);
    }
    leave();
    return fd;
}

void forgetTemporary(int folder, const char* name) noexcept {
    for (Slot& slot : slots) {
        if (hold(slot)) {
            const bool same = slot.folder == folder && std::strcmp(slot.name.data(), name) == 0;
            slot.state.store(same ? Free : Live);
            if (same) {
                return;
            }
        }
    }
}

void removeTemporariesOnExit(std::initializer_list<int> endingSignals) {
    [[maybe_unused]] static const bool once = [] {
        previousTerminate = std::set_terminate(onTerminate);
        return std::atexit(removeOnExit) == 0;
    }();
    // Ignored, so that the write past a file-size limit, or into a pipe whose reader has gone,
    // fails (EFBIG, EPIPE) instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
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
