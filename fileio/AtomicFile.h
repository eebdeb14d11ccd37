#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

// Writes a whole file beside its target and puts it in place only once it is complete, so that a
// failed save leaves the previous file exactly as it was. An existing file that may not be
// written is refused, even where the folder would allow replacing it.
struct WriteResult {
    enum Status { Written, CannotCreate, WriteFailed };

    Status status = Written;
    QString reason;  // the system's words for a failure

    bool ok() const { return status == Written; }
};

WriteResult writeFileAtomically(const QString& path, std::span<const std::uint8_t> bytes);

// The same for a file too large to hold in memory: `produce` hands its pieces, in order, to the
// writer it is given, and stops when the writer returns false.
using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
WriteResult writeFileAtomically(const QString& path,
                                const std::function<bool(const PieceWriter&)>& produce);
