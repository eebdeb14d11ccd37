#include "fileio/SafeWrite.h"

#include "fileio/Interrupt.h"

#include <cerrno>
#include <optional>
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
    // Pieces this large go to the system as they are: copying every band of an 8192x8192 BMP
    // into the block made writing it to /dev/null a fifth slower.
    static constexpr std::size_t DirectSize = std::size_t{64} << 10;

    explicit BlockWriter(int fd) : fd_(fd) { block_.reserve(BlockSize); }

    bool put(std::span<const std::uint8_t> piece) {
        if ((block_.size() + piece.size() > BlockSize || piece.size() >= DirectSize) && !flush()) {
            return false;
        }
        if (piece.size() >= DirectSize) {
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

    bool rewind() {
        block_.clear();
        return check(::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0);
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

WriteResult failure(WriteResult::Status status, int error = errno) { return {status, error, {}}; }

RewindingProducer withoutRewind(const Producer& produce) {
    return [&produce](const PieceWriter& write, const Rewind&) { return produce(write); };
}

// Runs the producer into the descriptor, which it may rewind where `rewinds`. The writer keeps
// the error of a failed write, whichever thread made it; a producer that gives up without one
// was cancelled.
WriteResult produceInto(int fd, const RewindingProducer& produce, bool rewinds = false) {
    BlockWriter writer(fd);
    const PieceWriter put = [&writer](std::span<const std::uint8_t> piece) {
        return writer.put(piece);
    };
    const Rewind rewind = rewinds ? Rewind([&writer] { return writer.rewind(); }) : Rewind();
    if (!produce(put, rewind) || !writer.flush()) {
        return failure(WriteResult::WriteFailed, writer.error() != 0 ? writer.error() : ECANCELED);
    }
    return {};
}

// A FIFO, a device or a folder: written in place, never replaced.
WriteResult writeInPlace(const Path& path, const RewindingProducer& produce,
                         FifoWithoutReader fifo) {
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

// A new file beside `target`, named after it, hidden, with the permissions `mode` and the umask
// give.
std::pair<int, Path> createBeside(const Path& target, mode_t mode) {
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
        const int fd = openTemporary(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return {fd, beside};
        }
    }
    return {-1, {}};
}

// Asks the system whether this user may change the file, without opening it: an open for
// writing would tell watchers the file was written before it is.
bool mayWrite(const Path& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Gives the new file the old one's owner where this user may, else its group where this user
// may; then its mode, less the set-user-ID bit where the owner could not be kept and the
// set-group-ID bit where the group could not. The mode comes last: a change of owner clears
// the set-ID bits, and so does an unprivileged write.
bool keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM) {
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (now.st_gid != old.st_gid) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    return ::fchmod(fd, mode) == 0;
}

WriteResult folderRefused(const Path& target) {
    WriteResult result = failure(WriteResult::FolderRefused);
    result.folder = target.has_parent_path() ? target.parent_path() : Path(".");
    return result;
}

// A regular file or none: written beside, then renamed into place. A folder that refuses the
// new file, or its rename over a file this user may write, is what stands in the way.
WriteResult replace(const Path& target, const struct stat* old, const RewindingProducer& produce,
                    const Sync& sync) {
    if (old != nullptr && !mayWrite(target)) {
        return failure(WriteResult::CannotCreate);
    }
    // Only its writer may read a replacement until it has the old file's permissions.
    auto [fd, name] = createBeside(target, old != nullptr ? 0600 : 0666);
    Descriptor file(fd);
    if (!file.valid()) {
        const bool refused = old != nullptr && (errno == EACCES || errno == EPERM);
        return refused ? folderRefused(target) : failure(WriteResult::CannotCreate);
    }
    TemporaryName temporary(std::move(name));
    if (WriteResult result = produceInto(file.get(), produce, true); !result.ok()) {
        return result;
    }
    if (old != nullptr) {
        if (!keepOwnerAndMode(file.get(), *old)) {
            return failure(WriteResult::CannotCreate);
        }
        if (!sync(file.get())) {
            return failure(WriteResult::WriteFailed);
        }
    }
    if (!file.close()) {
        return failure(WriteResult::WriteFailed);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        const bool refused = old != nullptr && (errno == EACCES || errno == EPERM);
        return refused ? folderRefused(target) : failure(WriteResult::CannotCreate);
    }
    temporary.release();
    return {};
}

// The file that `path` names once every symbolic link in its last part is followed, whether
// the file exists or not; nullopt with errno ELOOP after as many links as the system follows.
std::optional<Path> followLinks(Path path) {
    for (int links = 0; links < 40; ++links) {
        std::error_code notALink;
        Path next = std::filesystem::read_symlink(path, notALink);
        if (notALink) {
            return path;
        }
        path = next.is_absolute() ? std::move(next) : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

}  // namespace

std::string WriteResult::reason(const std::function<std::string(std::string_view)>& quote) const {
    std::string words = std::system_category().message(error);
    if (status != FolderRefused) {
        return words;
    }
    const std::string name = quote ? quote(folder.native()) : "'" + folder.native() + "'";
    // A sticky folder refuses the rename of another user's file with EPERM.
    const std::string why =
        error == EPERM ? " lets only the file's owner replace it" : " cannot be written";
    return words + ": the folder " + name + why +
           ", and the new file is written beside the old one and renamed over it";
}

WriteResult writeFile(const Path& path, const Producer& produce, FifoWithoutReader fifo) {
    return writeFile(path, produce, fifo, [](int fd) { return ::fsync(fd) == 0; });
}

WriteResult writeFile(const Path& path, const Producer& produce, FifoWithoutReader fifo,
                      const Sync& sync) {
    return writeRewinding(path, withoutRewind(produce), fifo, sync);
}

WriteResult writeRewinding(const Path& path, const RewindingProducer& produce,
                           FifoWithoutReader fifo) {
    return writeRewinding(path, produce, fifo, [](int fd) { return ::fsync(fd) == 0; });
}

WriteResult writeRewinding(const Path& path, const RewindingProducer& produce,
                           FifoWithoutReader fifo, const Sync& sync) {
    // What exists and is no regular file is written where the path leads: the system's links
    // to open descriptors, such as /dev/stdout, lead to a pipe or a terminal that has no name.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return writeInPlace(path, produce, fifo);
    }
    const std::optional<Path> followed = followLinks(path);
    if (!followed) {
        return failure(WriteResult::CannotCreate);
    }
    const Path& target = *followed;
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return failure(WriteResult::CannotCreate);
        }
        return replace(target, nullptr, produce, sync);
    }
    if (!S_ISREG(status.st_mode)) {
        return writeInPlace(target, produce, fifo);
    }
    return replace(target, &status, produce, sync);
}

WriteResult writeFile(const Path& path, std::span<const std::uint8_t> bytes,
                      FifoWithoutReader fifo) {
    return writeFile(
        path, [bytes](const PieceWriter& write) { return write(bytes); }, fifo);
}

WriteResult writeTo(int fd, const Producer& produce) {
    return produceInto(fd, withoutRewind(produce));
}

}  // namespace tesvel::fileio
