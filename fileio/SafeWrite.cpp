#include "fileio/SafeWrite.h"

#include "fileio/Descriptor.h"

#include "fileio/Interrupt.h"

#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tesvel::fileio {

namespace {

using Path = std::filesystem::path;

// The name by which the system reopens a descriptor, whatever has taken its file's name since;
// it names nothing where /proc is not mounted, as in a container or a chroot without it.
std::string reopenName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Removes the hidden file beside the target unless it was put in place. The folder's
// descriptor outlives it.
class TemporaryName {
public:
    TemporaryName(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~TemporaryName() {
        if (!name_.empty()) {
            remove();
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const std::string& name() const { return name_; }
    // Removes the file now; false with errno where the system refuses, as a folder that turned
    // read-only does.
    bool remove() {
        const bool removed = ::unlinkat(folder_, name_.c_str(), 0) == 0;
        const int error = errno;
        forgetTemporary(folder_, name_.c_str());
        name_.clear();
        errno = error;
        return removed;
    }
    void release() {
        forgetTemporary(folder_, name_.c_str());
        name_.clear();
    }

private:
    int folder_;
    std::string name_;
};

// Readable once a stop is requested, so that poll() waits for the file and the stop at once;
// none (-1) where no stop can come. The callback writes from the thread that asks for the stop.
class StopEvent {
public:
    explicit StopEvent(const std::stop_token& stop)
        : event_(stop.stop_possible() ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1),
          onStop_(stop, Notify{event_.get()}) {}

    int get() const { return event_.get(); }

private:
    struct Notify {
        int fd;
        void operator()() const noexcept {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t told = ::write(fd, &one, sizeof one);
        }
    };

    Descriptor event_;
    std::stop_callback<Notify> onStop_;  // after event_, so that it goes first
};

// Waits until `fd` takes more bytes, or fails with ECANCELED once `stopEvent` is readable.
bool waitToWrite(int fd, int stopEvent) {
    // A negative descriptor is left out by poll().
    pollfd watched[] = {{fd, POLLOUT, 0}, {stopEvent, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    if (watched[1].revents != 0) {
        errno = ECANCELED;
        return false;
    }
    return true;  // ready, or an error the next write reports
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes, int stopEvent) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN && waitToWrite(fd, stopEvent)) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Gathers small pieces so that the system sees a few large writes; remembers the first error.
// A stop ends it before the next piece.
class BlockWriter {
public:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;
    // Pieces this large go to the system as they are: copying every band of an 8192x8192 BMP
    // into the block made writing it to /dev/null a fifth slower.
    static constexpr std::size_t DirectSize = std::size_t{64} << 10;

    BlockWriter(int fd, std::stop_token stop, int stopEvent)
        : fd_(fd), stop_(std::move(stop)), stopEvent_(stopEvent) {
        block_.reserve(BlockSize);
    }

    bool put(std::span<const std::uint8_t> piece) {
        if (stop_.stop_requested()) {
            errno = ECANCELED;
            return check(false);
        }
        if ((block_.size() + piece.size() > BlockSize || piece.size() >= DirectSize) && !flush()) {
            return false;
        }
        if (piece.size() >= DirectSize) {
            return check(writeAll(fd_, piece, stopEvent_));
        }
        block_.insert(block_.end(), piece.begin(), piece.end());
        return true;
    }

    bool flush() {
        const bool written = check(writeAll(fd_, block_, stopEvent_));
        block_.clear();
        return written;
    }

    // Drops what was written and gathered, so that the file starts again from nothing.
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
    std::stop_token stop_;
    int stopEvent_;
    std::vector<std::uint8_t> block_;
    int error_ = 0;
};

WriteResult failure(WriteResult::Status status, int error = errno) {
    WriteResult result;
    result.status = status;
    result.error = error;
    return result;
}

RewindingProducer withoutRewind(const Producer& produce) {
    return [&produce](const PieceWriter& write, const Rewind&) { return produce(write); };
}

// Runs the producer into the descriptor, which it may rewind where `rewinds`. The writer keeps
// the error of a failed write, whichever thread made it; a producer that gives up without one
// was cancelled.
WriteResult produceInto(int fd, const RewindingProducer& produce, bool rewinds,
                        const std::stop_token& stop = {}, int stopEvent = -1) {
    BlockWriter writer(fd, stop, stopEvent);
    const PieceWriter put = [&writer](std::span<const std::uint8_t> piece) {
        return writer.put(piece);
    };
    const Rewind rewind = rewinds ? Rewind([&writer] { return writer.rewind(); }) : Rewind();
    if (!produce(put, rewind) || !writer.flush()) {
        return failure(WriteResult::WriteFailed, writer.error() != 0 ? writer.error() : ECANCELED);
    }
    return {};
}

// Where a file is or is to be: the folder it is in, opened, and its name there.
struct Place {
    Descriptor folder;
    Path folderPath;  // the folder as the user's path and the links name it
    std::string name;
    Descriptor file;  // O_PATH on what the name holds; not valid where nothing is there yet
    struct stat status {};
};

// Opens what the place holds for writing, without /proc where it is not mounted: the name,
// opened again where it lies, must still hold what was looked at; EAGAIN where something else
// has taken its place since.
int reopen(const Place& place, int flags) {
    const int fd = ::open(reopenName(place.file.get()).c_str(), flags);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    Descriptor named(::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW));
    struct stat status {};
    if (!named.valid() || ::fstat(named.get(), &status) != 0) {
        return -1;
    }
    if (status.st_dev != place.status.st_dev || status.st_ino != place.status.st_ino) {
        errno = EAGAIN;
        return -1;
    }
    return named.release();
}

// Opens what the place holds for writing, without waiting. A FIFO without a reader is refused
// (ENXIO) or waited for: until a reader comes, or until a stop where one can come.
int openToWrite(const Place& place, FifoWithoutReader withoutReader, int stopEvent) {
    const bool fifo = S_ISFIFO(place.status.st_mode);
    constexpr int Flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    for (;;) {
        const int fd = reopen(place, Flags | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO || !fifo || withoutReader == FifoWithoutReader::Refuse) {
            return fd;
        }
        if (stopEvent < 0) {
            const int waited = reopen(place, Flags);
            if (waited >= 0 &&
                ::fcntl(waited, F_SETFL, ::fcntl(waited, F_GETFL) | O_NONBLOCK) != 0) {
                ::close(waited);
                return -1;
            }
            return waited;
        }
        // Nothing tells a writer that a reader has come: look again shortly.
        pollfd stop{stopEvent, POLLIN, 0};
        if (::poll(&stop, 1, 50) > 0) {
            errno = ECANCELED;
            return -1;
        }
    }
}

// A FIFO, a device or a folder: written in place, never replaced. The writes do not block, so that
// a stop ends the wait for a slow reader.
WriteResult writeInPlace(const Place& place, const RewindingProducer& produce,
                         FifoWithoutReader fifo, const std::stop_token& stop) {
    const StopEvent event(stop);
    if (stop.stop_possible() && event.get() < 0) {
        return failure(WriteResult::CannotCreate);
    }
    const bool isFifo = S_ISFIFO(place.status.st_mode);
    Descriptor file(openToWrite(place, fifo, event.get()));
    if (!file.valid()) {
        return failure(isFifo && errno == ENXIO ? WriteResult::NoReader
                                                : WriteResult::CannotCreate);
    }
    if (WriteResult result = produceInto(file.get(), produce, false, stop, event.get());
        !result.ok()) {
        return result;
    }
    return file.close() ? WriteResult{} : failure(WriteResult::WriteFailed);
}

// Moves `place` to the last part of `path`, which is relative to its folder unless absolute.
bool moveTo(Place& place, const Path& path) {
    const int from = place.folder.valid() ? place.folder.get() : AT_FDCWD;
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") {
        // No file's name: the system's word on what is there, a folder or nothing.
        const Descriptor folder(::openat(from, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        errno = folder.valid() ? EISDIR : errno;
        return false;
    }
    const Path parent = path.parent_path();
    // Opened through a last "." so that a link at the end of the folder part is followed as
    // every folder on the way is: the kernel's rule for links in shared folders binds only the
    // path's last part.
    const Path inside = parent.empty() ? Path(".") : parent / ".";
    Descriptor folder(::openat(from, inside.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return false;
    }
    place.folder = std::move(folder);
    if (path.is_absolute() || place.folderPath.empty()) {
        place.folderPath = parent.empty() ? Path(".") : parent;
    } else if (!parent.empty()) {
        place.folderPath /= parent;
    }
    place.name = name;
    return true;
}

// A kernel setting under /proc/sys/fs, read each time since root may change it; where it
// cannot be read, `otherwise`, as Debian sets it.
int fsSetting(const char* name, int otherwise) {
    std::ifstream setting(std::string("/proc/sys/fs/") + name);
    int value = 0;
    return setting >> value ? value : otherwise;
}

// The kernel's rule for a link it follows as a path's last part (fs.protected_symlinks): in a
// sticky folder that anyone may write, only a link of the follower's own or of the folder's
// owner, so that no other user steers the write.
bool mayFollow(int folder, const struct stat& link) {
    if (link.st_uid == ::geteuid()) {
        return true;
    }
    struct stat shared {};
    if (::fstat(folder, &shared) != 0) {
        return false;
    }
    constexpr mode_t StickyAndOpen = S_ISVTX | S_IWOTH;
    if ((shared.st_mode & StickyAndOpen) != StickyAndOpen || shared.st_uid == link.st_uid) {
        return true;
    }
    return fsSetting("protected_symlinks", 1) == 0;
}

// The kernel's rule for an O_CREAT open of what is already there, which a FIFO, a device or
// a replaced file stands for (fs.protected_fifos, fs.protected_regular): in a sticky folder,
// what belongs neither to the opener nor to the folder's owner is refused where anyone may
// write the folder, and at level 2 a FIFO or a regular file also where its group may, so that
// nobody is handed another user's FIFO or file. The kernel refuses other kinds whatever the
// settings say. A folder is refused by the open itself, with EISDIR, before this rule.
bool mayOpenExisting(int folder, const struct stat& file) {
    if (S_ISDIR(file.st_mode)) {
        return true;
    }
    struct stat shared {};
    if (::fstat(folder, &shared) != 0) {
        return false;
    }
    if ((shared.st_mode & S_ISVTX) == 0) {
        return true;
    }
    // Other kinds count as level 1.
    const int level = S_ISFIFO(file.st_mode)  ? fsSetting("protected_fifos", 1)
                      : S_ISREG(file.st_mode) ? fsSetting("protected_regular", 2)
                                              : 1;
    if (level == 0 || file.st_uid == shared.st_uid || file.st_uid == ::geteuid()) {
        return true;
    }
    return (shared.st_mode & S_IWOTH) == 0 && (level < 2 || (shared.st_mode & S_IWGRP) == 0);
}

std::optional<Path> linkText(int link) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(link, "", text.data(), text.size());
    if (length < 0) {
        return std::nullopt;
    }
    if (static_cast<std::size_t>(length) == text.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(length));
    return Path(text);
}

// The place that `path` names once every symbolic link in its last part is followed, each
// opened where it lies and judged on what was opened, whether the file at the end exists or
// not; nullopt with the system's errno, ELOOP after as many links as the system follows.
// `opened` is called each time a name is opened, before what was opened is looked at.
std::optional<Place> follow(const Path& path, const std::function<void()>& opened) {
    Place place;
    if (!moveTo(place, path)) {
        return std::nullopt;
    }
    for (int links = 0; links < 40; ++links) {
        Descriptor entry(
            ::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.valid()) {
            return errno == ENOENT ? std::optional<Place>(std::move(place)) : std::nullopt;
        }
        if (opened) {
            opened();
        }
        if (::fstat(entry.get(), &place.status) != 0) {
            return std::nullopt;
        }
        if (!S_ISLNK(place.status.st_mode)) {
            place.file = std::move(entry);
            return place;
        }
        if (!mayFollow(place.folder.get(), place.status)) {
            errno = EACCES;
            return std::nullopt;
        }
        const std::optional<Path> text = linkText(entry.get());
        if (!text || !moveTo(place, *text)) {
            return std::nullopt;
        }
    }
    errno = ELOOP;
    return std::nullopt;
}

// A new file in `folder` named after `target`, hidden, with the permissions `mode` and the
// umask give.
std::pair<int, std::string> createBeside(int folder, const std::string& target, mode_t mode) {
    // Short enough that the suffix never makes the name too long for the file system.
    const std::string name = target.substr(0, 200);
    std::random_device entropy;
    std::uniform_int_distribution<int> letter(0, 25);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(".XXXXXX");
        for (std::size_t i = 1; i < suffix.size(); ++i) {
            suffix[i] = static_cast<char>('a' + letter(entropy));
        }
        std::string beside = "." + name + suffix;
        const int fd =
            openTemporary(folder, beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return {fd, std::move(beside)};
        }
    }
    return {-1, {}};
}

// Asks the system whether this user may change the file, without opening it: an open for
// writing would tell watchers the file was written before it is.
bool mayWrite(int file) { return ::faccessat(file, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0; }

constexpr const char* AccessList = "system.posix_acl_access";

// An extended attribute read by `get`, which takes a buffer as getxattr does; empty where the
// file has none or its file system keeps none, nullopt with errno where it cannot be read.
template <typename Get>
std::optional<std::string> attribute(const Get& get) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return errno == ENODATA || errno == ENOTSUP ? std::optional<std::string>("")
                                                        : std::nullopt;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) {  // grown since it was measured: measure again
            return std::nullopt;
        }
    }
}

// The old file's access list, which its O_PATH descriptor cannot read: through the system's
// name for the descriptor, or without /proc by the file's name, as long as that still names it.
std::optional<std::string> accessListOf(const Place& place) {
    const std::string reopened = reopenName(place.file.get());
    std::optional<std::string> list = attribute([&reopened](char* value, std::size_t size) {
        return ::getxattr(reopened.c_str(), AccessList, value, size);
    });
    if (list || errno != ENOENT) {
        return list;
    }
    const Path named = place.folderPath / place.name;
    list = attribute([&named](char* value, std::size_t size) {
        return ::lgetxattr(named.c_str(), AccessList, value, size);
    });
    struct stat now {};
    if (list &&
        (::fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
         now.st_dev != place.status.st_dev || now.st_ino != place.status.st_ino)) {
        errno = EAGAIN;
        return std::nullopt;
    }
    return list;
}

// The permissions, as mode bits of the group, that an access list's entry for the owning group
// (group::) gives; none where it has no such entry.
mode_t owningGroupBits(const std::string& list) {
    // A version of four bytes, then entries of a tag and permissions of two bytes each and an
    // ID of four, in the machine's byte order.
    constexpr std::uint16_t GroupObject = 0x04;
    constexpr std::size_t Header = 4;
    constexpr std::size_t Entry = 8;
    for (std::size_t at = Header; at + Entry <= list.size(); at += Entry) {
        std::uint16_t tag = 0;
        std::uint16_t permissions = 0;
        list.copy(reinterpret_cast<char*>(&tag), sizeof tag, at);
        list.copy(reinterpret_cast<char*>(&permissions), sizeof permissions, at + sizeof tag);
        if (tag == GroupObject) {
            return static_cast<mode_t>((permissions & 07) << 3);
        }
    }
    return 0;
}

// Gives the new file the old one's owner where this user may, else its group where this user
// may; then its access list; then its mode, less the set-user-ID bit where the owner could not
// be kept and the set-group-ID bit and the group's permissions where the group could not. The
// mode comes last: a change of owner clears the set-ID bits, and so does an unprivileged write.
// With an access list the group's mode bits are its mask, which may give named users and groups
// more than the owning group: where the list cannot be kept, the owning group has only what its
// own entry gave it within that mask.
bool keepOwnerAndMode(int fd, const struct stat& old, const std::string& accessList) {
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
        mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
    }
    if (!accessList.empty() &&
        ::fsetxattr(fd, AccessList, accessList.data(), accessList.size(), 0) != 0) {
        mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | (mode & owningGroupBits(accessList));
    }
    return ::fchmod(fd, mode) == 0;
}

WriteResult folderRefused(const Place& place) {
    WriteResult result = failure(WriteResult::FolderRefused);
    result.folder = place.folderPath;
    return result;
}

// Fills the hidden file `name`, open as `file`, and renames it over the place's name.
WriteResult fillAndRename(const Place& place, Descriptor file, const std::string& name,
                          const RewindingProducer& produce, const std::stop_token& stop,
                          const Sync& sync) {
    const bool old = place.file.valid();
    if (WriteResult result = produceInto(file.get(), produce, true, stop); !result.ok()) {
        return result;
    }
    if (old) {
        const std::optional<std::string> accessList = accessListOf(place);
        if (!accessList || !keepOwnerAndMode(file.get(), place.status, *accessList)) {
            return failure(WriteResult::CannotCreate);
        }
        if (!(sync ? sync(file.get()) : ::fsync(file.get()) == 0)) {
            return failure(WriteResult::WriteFailed);
        }
    }
    if (!file.close()) {
        return failure(WriteResult::WriteFailed);
    }
    if (::renameat(place.folder.get(), name.c_str(), place.folder.get(), place.name.c_str()) != 0) {
        const bool refused = old && (errno == EACCES || errno == EPERM);
        return refused ? folderRefused(place) : failure(WriteResult::CannotCreate);
    }
    return {};
}

// A regular file or none: written beside, then renamed into place. A folder that refuses the
// new file, or its rename over a file this user may write, is what stands in the way. A hidden
// file that cannot be removed after a failure is named in the result.
WriteResult replace(const Place& place, const RewindingProducer& produce,
                    const std::stop_token& stop, const Sync& sync) {
    const bool old = place.file.valid();
    if (old && !mayWrite(place.file.get())) {
        return failure(WriteResult::CannotCreate);
    }
    // Only its writer may read a replacement until it has the old file's permissions.
    auto [fd, name] = createBeside(place.folder.get(), place.name, old ? 0600 : 0666);
    Descriptor file(fd);
    if (!file.valid()) {
        const bool refused = old && (errno == EACCES || errno == EPERM);
        return refused ? folderRefused(place) : failure(WriteResult::CannotCreate);
    }
    TemporaryName temporary(place.folder.get(), name);
    WriteResult result = fillAndRename(place, std::move(file), name, produce, stop, sync);
    if (result.ok()) {
        temporary.release();
    } else if (!temporary.remove()) {
        result.leftBehind = place.folderPath == "." ? Path(name) : place.folderPath / name;
        result.leftError = errno;
    }
    return result;
}

WriteResult write(const Path& path, const RewindingProducer& produce, FifoWithoutReader fifo,
                  const std::stop_token& stop, const WriteSeams& seams) {
    std::optional<Place> place = follow(path, seams.opened);
    if (!place) {
        return failure(WriteResult::CannotCreate);
    }
    if (!place->file.valid()) {
        // The system's links to open descriptors, such as /dev/stdout, may lead to a pipe or a
        // socket that no name holds: what the kernel opens by the path is written there.
        Descriptor opened(::open(path.c_str(), O_PATH | O_CLOEXEC));
        struct stat status {};
        if (opened.valid() && ::fstat(opened.get(), &status) == 0 && !S_ISREG(status.st_mode)) {
            place->file = std::move(opened);
            place->status = status;
        }
    }
    if (place->file.valid() && !mayOpenExisting(place->folder.get(), place->status)) {
        return failure(WriteResult::CannotCreate, EACCES);
    }
    if (place->file.valid() && !S_ISREG(place->status.st_mode)) {
        return writeInPlace(*place, produce, fifo, stop);
    }
    return replace(*place, produce, stop, seams.sync);
}

}  // namespace

std::string WriteResult::reason(const std::function<std::string(std::string_view)>& quote) const {
    if (status == NoReader) {
        return "nothing reads this FIFO: start its reader first";
    }
    const auto quoted = [&quote](const Path& path) {
        return quote ? quote(path.native()) : "'" + path.native() + "'";
    };
    std::string words = std::system_category().message(error);
    if (status == FolderRefused) {
        // A sticky folder refuses the rename of another user's file with EPERM.
        const std::string why =
            error == EPERM ? " lets only the file's owner replace it" : " cannot be written";
        words += ": the folder " + quoted(folder) + why +
                 ", and the new file is written beside the old one and renamed over it";
    }
    if (!leftBehind.empty()) {
        words += "; the hidden file " + quoted(leftBehind) +
                 " is left behind: " + std::system_category().message(leftError);
    }
    return words;
}

WriteResult writeFile(const Path& path, const Producer& produce, FifoWithoutReader fifo,
                      std::stop_token stop) {
    return write(path, withoutRewind(produce), fifo, stop, {});
}

WriteResult writeFile(const Path& path, const Producer& produce, FifoWithoutReader fifo,
                      const WriteSeams& seams) {
    return write(path, withoutRewind(produce), fifo, {}, seams);
}

WriteResult writeRewinding(const Path& path, const RewindingProducer& produce,
                           FifoWithoutReader fifo, std::stop_token stop) {
    return write(path, produce, fifo, stop, {});
}

WriteResult writeFile(const Path& path, std::span<const std::uint8_t> bytes,
                      FifoWithoutReader fifo) {
    return writeFile(
        path, [bytes](const PieceWriter& write) { return write(bytes); }, fifo);
}

WriteResult writeTo(int fd, const Producer& produce) {
    return produceInto(fd, withoutRewind(produce), false);
}

}  // namespace tesvel::fileio
