#include "fileio/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Opening the target itself for writing, without truncating it, asks the system whether this
// user may change it: a read-only file or a folder in its place is refused here.
WriteResult checkTargetWritable(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) {
        return {WriteResult::CannotCreate, target.errorString()};
    }
    return {};
}

}  // namespace

WriteResult writeFileAtomically(const QString& path,
                                const std::function<bool(const PieceWriter&)>& produce) {
    if (WriteResult check = checkTargetWritable(path); !check.ok()) {
        return check;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {WriteResult::CannotCreate, file.errorString()};
    }
    // Every step is checked: commit() alone can report success after a short buffered write
    // on a full disk (QTBUG-75077).
    const PieceWriter write = [&file](std::span<const std::uint8_t> piece) {
        const auto size = static_cast<qint64>(piece.size());
        return file.write(reinterpret_cast<const char*>(piece.data()), size) == size;
    };
    if (!produce(write) || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {WriteResult::WriteFailed, reason};
    }
    if (!file.commit()) {
        return {WriteResult::WriteFailed, file.errorString()};
    }
    return {};
}

WriteResult writeFileAtomically(const QString& path, std::span<const std::uint8_t> bytes) {
    return writeFileAtomically(path, [bytes](const PieceWriter& write) { return write(bytes); });
}
