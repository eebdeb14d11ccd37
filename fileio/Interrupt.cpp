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

// The registry's slots, each with a state of its own:
//
//   Free     -> Filling   registerName claims it, only inside the gate below
//   Filling  -> Live      once its folder and name are written
//   Live     -> Checking  forgetTemporary holds it to compare its name, one thread at a time
//   Checking -> Free      it was the file forgotten
//   Checking -> Live      it was another
//
// The removal reads the folder and name of Live and Checking slots, and only once the gate is
// Dying or Exiting with no thread inside: no slot is Filling then, and a Checking slot's name
// was written before it went Live and is only read meanwhile; so no read meets a write. Both are
// removed, since a file being compared by another thread is still there.
enum SlotState { Free, Filling, Live, Checking };

struct Slot {
    std::atomic<int> state{Free};
    int folder = AT_FDCWD;
    std::array<char, PATH_MAX> name{};
};

std::array<Slot, RegisteredAtOnce> slots;

// The gate between making a file and the end, one atomic word that each step below changes as
// a whole. Its states:
//
//   Open(n)     n threads inside openTemporary, making and registering a file
//   Held(n, s)  signal s came while n > 0 were inside; the last to leave acts on it
//   Dying       a signal is removing the files and then ends the process; nobody enters
//   Exiting     exit() or an uncaught exception has removed the files; no file is made
//
// What each event does, and what its thread then does:
//
//   event    Open(0)             Open(n > 0)    Held(n, s)                Dying        Exiting
//   enter    Open(1)             Open(n + 1)    wait to die               wait to die  refuse
//   leave    -                   Open(n - 1)    n > 1: Held(n - 1, s)     -            -
//                                               n = 1: Dying; remove and die of s
//   signal   Dying; remove and   Held(n, s')    unchanged: s ends it      unchanged    remove and
//     s'     die of s'                                                                 die of s'
//   end      Exiting; remove     unchanged;     unchanged; wait, while s  unchanged    unchanged
//                                wait           ends the process
//
// So a file is registered before any signal acts, none is made once the removal has begun, and
// each end removes the files once, with the first signal deciding how the process ends.
struct Gate {
    enum End : unsigned { None, Dying, Exiting };

    unsigned inside = 0;
    int signal = 0;
    End end = None;

    // Bits 0-15 count the threads inside, bits 16-23 hold the signal, bits 24-25 the end.
    static constexpr unsigned InsideMask = 0xFFFF;
    static constexpr unsigned SignalShift = 16;
    static constexpr unsigned EndShift = 24;

    static Gate of(unsigned word) {
        return {word & InsideMask, static_cast<int>((word >> SignalShift) & 0xFFU),
                static_cast<End>(word >> EndShift)};
    }
    unsigned word() const {
        return inside | static_cast<unsigned>(signal) << SignalShift |
               static_cast<unsigned>(end) << EndShift;
    }
};

enum class Event { Enter, Leave, Signal, End };
enum class Act { None, Refuse, WaitToDie, Wait, Remove, RemoveAndDie };

struct Step {
    Gate to;
    Act act = Act::None;
    int signal = 0;  // for RemoveAndDie, the signal to die of
};

// One cell of the table above: the gate after `event`, with `signal` for Event::Signal, and
// what the thread does next.
Step step(Gate from, Event event, int signal) {
    const bool open = from.end == Gate::None && from.signal == 0;
    const bool held = from.end == Gate::None && from.signal != 0;
    switch (event) {
        case Event::Enter:
            if (from.end == Gate::Exiting) {
                return {from, Act::Refuse};
            }
            if (!open) {
                return {from, Act::WaitToDie};
            }
            return {{from.inside + 1, 0, Gate::None}};
        case Event::Leave:
            if (held && from.inside == 1) {
                return {{0, 0, Gate::Dying}, Act::RemoveAndDie, from.signal};
            }
            if (from.end == Gate::None) {
                return {{from.inside - 1, from.signal, Gate::None}};
            }
            return {from};
        case Event::Signal:
            if (from.end == Gate::Exiting) {
                return {from, Act::RemoveAndDie, signal};
            }
            if (!open) {
                return {from};
            }
            if (from.inside == 0) {
                return {{0, 0, Gate::Dying}, Act::RemoveAndDie, signal};
            }
            return {{from.inside, signal, Gate::None}};
        case Event::End:
            if (from.end != Gate::None) {
                return {from};
            }
            if (open && from.inside == 0) {
                return {{0, 0, Gate::Exiting}, Act::Remove};
            }
            return {from, Act::Wait};
    }
    return {from};
}

std::atomic<unsigned> gate{0};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may touch only lock-free atomics");

// Takes the event's step on the gate as one change of its word. Async-signal-safe.
Step pass(Event event, int signal = 0) noexcept {
    unsigned seen = gate.load();
    for (;;) {
        const Step next = step(Gate::of(seen), event, signal);
        if (next.to.word() == seen || gate.compare_exchange_weak(seen, next.to.word())) {
            return next;
        }
    }
}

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
    const Step next = pass(Event::Signal, signal);
    if (next.act == Act::RemoveAndDie) {
        removeAndDie(next.signal);
    }
}

// False once the program is ending without a signal.
bool enter() {
    const Step next = pass(Event::Enter);
    if (next.act == Act::WaitToDie) {
        waitToDie();  // a signal is ending the process
    }
    return next.act != Act::Refuse;
}

void leave() {
    const Step next = pass(Event::Leave);
    if (next.act == Act::RemoveAndDie) {
        sigset_t just{};
        sigemptyset(&just);
        sigaddset(&just, next.signal);
        removeAndDie(next.signal);
        ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
        waitToDie();
    }
}

// For an end without a signal: closes the gate once no thread is inside, so that no file is
// made after the removal, then removes the files. A signal held for a thread inside ends the
// process meanwhile, and removes them itself.
void removeForGood() noexcept {
    Step next = pass(Event::End);
    while (next.act == Act::Wait) {
        std::this_thread::yield();
        next = pass(Event::End);
    }
    if (next.act == Act::Remove) {
        removeRegistered();
    }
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
