#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace tesvel::fileio {

// How a write ended; `error` is the system's error number of a failure.
struct WriteResult {
    enum Status { Written, CannotCreate, WriteFailed };

    Status status = Written;
    int error = 0;

    bool ok() const { return status == Written; }
    // The system's words for the failure, such as "No space left on device".
    std::string reason() const;
};

// Hands the file's content on piece by piece; false when the piece could not be written.
using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
// Produces the whole content through the writer it is given; false to give up.
using Producer = std::function<bool(const PieceWriter&)>;

// Whether a FIFO that nobody has open for reading yet is waited for or refused.
enum class FifoWithoutReader { Wait, Refuse };

// Writes a file so that a failure never costs the previous one.
// - A regular file, or none yet: the content goes to a hidden file beside it, which takes its
//   place only once complete. Replacing a file syncs the new one first, because the old data
//   is at stake; a new file is not synced, since nothing can be lost.
// - An existing file that may not be written is refused, even where its folder would allow
//   replacing it.
// - Anything else that exists (a FIFO, a terminal, /dev/null) is written in place, in order,
//   and never replaced; a folder is refused.
// The path is used byte for byte, and a symbolic link is followed to its target. Small pieces
// are gathered and written in large blocks.
WriteResult writeFile(const std::filesystem::path& path, const Producer& produce,
                      FifoWithoutReader fifo);

WriteResult writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      FifoWithoutReader fifo);

// Writes to a descriptor that is already open, such as standard output, in large blocks.
WriteResult writeTo(int fd, const Producer& produce);

}  // namespace tesvel::fileio
