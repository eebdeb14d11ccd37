#include "fileio/SafeWrite.h"

#include "fileio/Interrupt.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::fileio {

namespace {

using Path = std::filesystem::path;

// Closes the descriptor it holds unless it was closed by hand.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Removes the hidden file beside the target unless it was put in place.
class TemporaryName {
public:
    explicit TemporaryName(Path path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
            forgetTemporary(path_.c_str());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const Path& path() const { return path_; }
    void release() {
        forgetTemporary(path_.c_str());
        path_.clear();
    }

private:
    Path path_;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Gathers small pieces so that the system sees a few large writes; remembers the first error.
class BlockWriter {
public:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;

    explicit BlockWriter(int fd) : fd_(fd) { block_.reserve(BlockSize); }

    bool put(std::span<const std::uint8_t> piece) {
        if (block_.size() + piece.size() > BlockSize && !flush()) {
            return false;
        }
        if (piece.size() >= BlockSize) {
            return check(writeAll(fd_, piece));
        }
        block_.insert(block_.end(), piece.begin(), piece.end());
        return true;
    }

    bool flush() {
        const bool written = check(writeAll(fd_, block_));
        block_.clear();
        return written;
    }

    int error() const { return error_; }

private:
    bool check(bool written) {
        if (!written && error_ == 0) {
            error_ = errno;
        }
        return written;
    }

    int fd_;
    std::vector<std::uint8_t> block_;
    int error_ = 0;
};

// Runs the producer into the descriptor. A producer that gives up without a failed write
// still fails the write, as an input/output error.
WriteResult produceInto(int fd, const Producer& produce) {
    BlockWriter writer(fd);
    const PieceWriter put = [&writer](std::span<const std::uint8_t> piece) {
        return writer.put(piece);
    };
    if (!produce(put) || !writer.flush()) {
        return {WriteResult::WriteFailed, writer.error() != 0 ? writer.error() : EIO};
    }
    return {};
}

WriteResult failure(WriteResult::Status status) { return {status, errno}; }

// A FIFO, a device or a folder: written in place, never replaced.
WriteResult writeInPlace(const Path& path, const Producer& produce, FifoWithoutReader fifo) {
    const int wait = fifo == FifoWithoutReader::Refuse ? O_NONBLOCK : 0;
    Descriptor file(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | wait));
    if (!file.valid()) {
        return failure(WriteResult::CannotCreate);
    }
    // Only the opening must not wait; the writes go at the reader's pace.
    if (wait != 0 && ::fcntl(file.get(), F_SETFL, 0) != 0) {
        return failure(WriteResult::CannotCreate);
    }
    if (WriteResult result = produceInto(file.get(), produce); !result.ok()) {
        return result;
    }
    return file.close() ? WriteResult{} : failure(WriteResult::WriteFailed);
}

// A new file beside `target`, named after it, hidden, with the permissions the umask gives.
std::pair<int, Path> createBeside(const Path& target) {
    // Short enough that the suffix never makes the name too long for the file system.
    const std::string name = target.filename().native().substr(0, 200);
    std::random_device entropy;
    std::uniform_int_distribution<int> letter(0, 25);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(".XXXXXX");
        for (std::size_t i = 1; i < suffix.size(); ++i) {
            suffix[i] = static_cast<char>('a' + letter(entropy));
        }
        Path beside = target;
        beside.replace_filename("." + name + suffix);
        const int fd = openTemporary(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return {fd, beside};
        }
    }
    return {-1, {}};
}

// Opening the file for writing, without truncating it, asks the system whether this user may
// change it.
bool mayWrite(const Path& path) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file.valid();
}

// A regular file or none: written beside, then renamed into place.
WriteResult replace(const Path& target, const struct stat* old, const Producer& produce) {
    if (old != nullptr && !mayWrite(target)) {
        return failure(WriteResult::CannotCreate);
    }
    auto [fd, name] = createBeside(target);
    Descriptor file(fd);
    if (!file.valid()) {
        return failure(WriteResult::CannotCreate);
    }
    TemporaryName temporary(std::move(name));
    if (old != nullptr) {
        // The new file keeps the old one's permissions and, where allowed, its owner.
        ::fchmod(file.get(), old->st_mode & 07777);
        [[maybe_unused]] const int owned = ::fchown(file.get(), old->st_uid, old->st_gid);
    }
    if (WriteResult result = produceInto(file.get(), produce); !result.ok()) {
        return result;
    }
    if (old != nullptr && ::fsync(file.get()) != 0) {
        return failure(WriteResult::WriteFailed);
    }
    if (!file.close()) {
        return failure(WriteResult::WriteFailed);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        return failure(WriteResult::CannotCreate);
    }
    temporary.release();
    return {};
}

}  // namespace

std::string WriteResult::reason() const { return std::system_category().message(error); }

WriteResult writeFile(const Path& path, const Producer& produce, FifoWithoutReader fifo) {
    Path target = path;
    std::error_code unresolved;
    if (std::filesystem::is_symlink(path, unresolved)) {
        if (Path resolved = std::filesystem::canonical(path, unresolved); !unresolved) {
            target = std::move(resolved);
        }
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return failure(WriteResult::CannotCreate);
        }
        return replace(target, nullptr, produce);
    }
    if (!S_ISREG(status.st_mode)) {
        return writeInPlace(target, produce, fifo);
    }
    return replace(target, &status, produce);
}

WriteResult writeFile(const Path& path, std::span<const std::uint8_t> bytes,
                      FifoWithoutReader fifo) {
    return writeFile(
        path, [bytes](const PieceWriter& write) { return write(bytes); }, fifo);
}

WriteResult writeTo(int fd, const Producer& produce) { return produceInto(fd, produce); }

}  // namespace tesvel::fileio
