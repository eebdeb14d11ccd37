#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace tesvel::fileio {

// How a write ended; `error` is the system's error number of a failure.
struct WriteResult {
    enum Status {
        Written,
        CannotCreate,
        // A file that may be written, in a folder that refuses the new file beside it or its
        // rename over the old one; `folder` names that folder.
        FolderRefused,
        // A FIFO that nobody has open for reading, refused rather than waited for (ENXIO).
        NoReader,
        WriteFailed,
    };

    Status status = Written;
    int error = 0;
    std::filesystem::path folder;
    // The hidden file that a failed write could not remove, as the path names it, and the
    // system's error number of the removal; empty where nothing was left behind.
    std::filesystem::path leftBehind;
    int leftError = 0;

    bool ok() const { return status == Written; }
    // The system's words for the failure, such as "No space left on device". For FolderRefused
    // they go on to name the folder, given by `quote` ('folder' without one), and to say why it
    // matters; for NoReader, whose system words name no FIFO, they say what to do. A hidden
    // file left behind is named last, with the reason it could not be removed.
    std::string reason(const std::function<std::string(std::string_view)>& quote = {}) const;
};

// Hands the file's content on piece by piece; false when the piece could not be written.
using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
// Produces the whole content through the writer it is given; false to give up. Giving up
// without a failed write ends the write as "Operation canceled" (ECANCELED).
using Producer = std::function<bool(const PieceWriter&)>;
// Drops everything written so far, so that the content starts again from nothing; false with
// errno set if the system refuses.
using Rewind = std::function<bool()>;
// As Producer, also given a rewind where the content goes to a hidden file (see writeFile), and
// an empty one where it goes out as it is written (a FIFO, a device, a descriptor).
using RewindingProducer = std::function<bool(const PieceWriter&, const Rewind&)>;
// Makes what was written to a descriptor durable, as fsync does; false with errno set if not.
using Sync = std::function<bool(int fd)>;

// Whether a FIFO that nobody has open for reading yet is waited for or refused.
enum class FifoWithoutReader { Wait, Refuse };

// Steps of writeFile that a test may watch or stand in for.
struct WriteSeams {
    Sync sync;  // in place of fsync
    // each time a name on the way is opened, before what was opened is looked at
    std::function<void()> opened;
};

// Writes a file so that a failure never costs the previous one.
// - What the path names is opened first, and what was opened decides: every choice below is
//   made on a descriptor, never on a name looked up earlier.
// - A regular file, or none yet: the content goes to a hidden file beside it, which takes its
//   place only once complete. Replacing a file syncs the new one first, because the old data
//   is at stake; a new file is not synced, since nothing can be lost.
// - A replaced file keeps its permission bits and, where this user may give them, its owner
//   and group; an owner not kept is this user and takes the set-user-ID bit with it, a group
//   not kept is this user's and takes the set-group-ID bit and the group's permissions, so that
//   no group reads what it could not read before. It keeps the old file's access list
//   (system.posix_acl_access), whose mask the group's permission bits show; where the list
//   cannot be kept, the owning group has only what the list's own entry for it gave.
//   Being a new file, it keeps no other hard link or extended attribute.
// - An existing file that may not be written is refused, even where its folder would allow
//   replacing it. One that may be written in a folder that allows no new file, or no rename
//   over this one (a sticky folder, such as /tmp, for another user's file), is FolderRefused.
// - Anything else that exists (a FIFO, a terminal, /dev/null) is written in place, in order,
//   through the descriptor that was looked at, and never replaced; a folder is refused.
// - The path is used byte for byte. Symbolic links are followed, dangling or not: their target
//   is made or replaced and the links stay. They are followed as the kernel follows them under
//   fs.protected_symlinks (read each time): in a sticky folder that anyone may write, such as
//   /tmp, a link that belongs neither to this user nor to the folder's owner is refused with
//   EACCES, so that no other user steers the write. As for the kernel, that binds the links
//   of the path's last part only: one in the folder part is followed as any folder is.
// - What is already there is refused with EACCES exactly where the kernel refuses an O_CREAT
//   open of it, as a shell's `>` makes, under fs.protected_fifos and fs.protected_regular (read
//   each time): in a sticky folder, a FIFO or a file that belongs neither to this user nor to
//   the folder's owner, so that nobody is handed another user's FIFO or file.
// - Nothing needs /proc, which a container or a chroot may lack: without it, what was opened is
//   opened again by its name, and refused with EAGAIN where the name holds something else by
//   then. Only the system's links to open descriptors, such as /dev/stdout, need it.
// - A stop requested through `stop` ends the write with ECANCELED before the next piece, or at
//   once while a FIFO or a device waits for its reader: those are written without blocking.
// - Past a file-size limit the write fails with EFBIG, and into a FIFO or pipe whose reader
//   has gone with EPIPE, once removeTemporariesOnExit (see fileio/Interrupt.h) has kept SIGXFSZ
//   and SIGPIPE from ending the process.
// - Small pieces are gathered and written in large blocks.
WriteResult writeFile(const std::filesystem::path& path, const Producer& produce,
                      FifoWithoutReader fifo, std::stop_token stop = {});

WriteResult writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      FifoWithoutReader fifo);

// As above, with the steps a test watches.
WriteResult writeFile(const std::filesystem::path& path, const Producer& produce,
                      FifoWithoutReader fifo, const WriteSeams& seams);

// As writeFile, for a producer that can use a rewind.
WriteResult writeRewinding(const std::filesystem::path& path, const RewindingProducer& produce,
                           FifoWithoutReader fifo, std::stop_token stop = {});

// Writes to a descriptor that is already open, such as standard output, in large blocks.
WriteResult writeTo(int fd, const Producer& produce);

}  // namespace tesvel::fileio
