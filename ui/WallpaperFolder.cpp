/*
 * Trims the wallpaper folder to its newest pictures by listing it once, sorting the matches by
 * time and unlinking the tail. Every step after the opening works through the one directory
 * descriptor, so a folder renamed or replaced meanwhile does not redirect the removals.
 */
#include "ui/WallpaperFolder.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Found {
    timespec modified;
    QByteArray name;
};

bool newerFirst(const Found& a, const Found& b) {
    return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.name) >
           std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.name);
}

}  // namespace

bool isWallpaperName(const QString& name) {
    static const QRegularExpression form(
        QStringLiteral("^tesvel-[1-9][0-9]*x[1-9][0-9]*(-[0-9a-f]{6}){9}\\.png$"));
    return form.match(name).hasMatch();
}

void removeOlderWallpapers(const QString& folder, const QString& newest, int keep) {
    const int opened =
        open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(opened), closedir);
    // On success the stream owns the descriptor and closedir closes it; only after a failure is it
    // still ours to close.
    if (entries == nullptr) {
        close(opened);
        return;
    }
    const int at = dirfd(entries.get());
    const QByteArray kept = QFile::encodeName(newest);
    std::vector<Found> older;
    while (const dirent* entry = readdir(entries.get())) {
        struct stat status {};
        if (entry->d_name != kept && isWallpaperName(QFile::decodeName(entry->d_name)) &&
            fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
            older.push_back({status.st_mtim, entry->d_name});
        }
    }
    std::sort(older.begin(), older.end(), newerFirst);
    // `newest` is not in the list but counts towards `keep`: with 5, removal starts at index 4,
    // leaving four older pictures. With 1 or less, all the older ones go.
    for (std::size_t i = static_cast<std::size_t>(std::max(keep - 1, 0)); i < older.size(); ++i) {
        unlinkat(at, older[i].name.constData(), 0);
    }
}
