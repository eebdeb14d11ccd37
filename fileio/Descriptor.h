/*
 * Owns one POSIX descriptor, with -1 for none: moves, close() and release() empty the holder as
 * they take the number, so it is not closed twice.
 */
#pragma once

#include <utility>

#include <unistd.h>

namespace tesvel::fileio {

// A file descriptor, closed with its owner unless it was closed or released by hand.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Empties the holder even when ::close fails, so the error cannot be asked for again; false on
    // an empty holder, as ::close(-1) fails.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    void reset() {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

    int fd_;
};

}  // namespace tesvel::fileio
