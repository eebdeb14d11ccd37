/*
 * Finds where output names really lead, so that two names for one file can be noticed. A place is
 * the folder's device and inode plus the last name once symbolic links are followed, which also
 * works for files that do not exist yet. Two more helpers give a name's folder and try whether a
 * folder accepts new files.
 */
#include "cli/Places.h"

#include "fileio/Descriptor.h"

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::cli {

namespace {

using tesvel::fileio::Descriptor;

using Path = std::filesystem::path;

// Opens the folder part of `path` from `from` and gives the last part, which names no file
// where it is empty, "." or "..".
std::optional<std::pair<Descriptor, std::string>> split(int from, const Path& path) {
    std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    // A plain "a.png" has an empty parent, which openat would refuse, hence the ".". O_PATH only
    // locates the folder, so no permission to read it is needed.
    const Path parent = path.parent_path();
    Descriptor folder(
        ::openat(from, parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return std::nullopt;
    }
    return std::pair{std::move(folder), std::move(name)};
}

}  // namespace

std::optional<Place> placeOf(const std::string& output) {
    auto at = split(AT_FDCWD, output);
    // As many links as the kernel follows.
    for (int links = 0; at && links < 40; ++links) {
        auto& [folder, name] = *at;
        struct stat entry {};
        // Either nothing is there yet or the entry is no link: the search ends here.
        if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(entry.st_mode)) {
            struct stat status {};
            if (::fstat(folder.get(), &status) != 0) {
                return std::nullopt;
            }
            return Place{status.st_dev, status.st_ino, name};
        }
        std::array<char, PATH_MAX> text{};
        const ssize_t length = ::readlinkat(folder.get(), name.c_str(), text.data(), text.size());
        // readlinkat cuts a long target without saying so, so a full buffer may hold only part of
        // it.
        if (length < 0 || static_cast<std::size_t>(length) == text.size()) {
            return std::nullopt;
        }
        // A relative target counts from the folder that holds the link. That folder stays open
        // until split has returned, as the assignment comes last.
        at = split(folder.get(), std::string(text.data(), static_cast<std::size_t>(length)));
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> firstSharedPlace(int count,
                                                    const std::function<std::string(int)>& name) {
    struct Hash {
        std::size_t operator()(const Place& place) const {
            return std::hash<std::string>()(place.name) ^ std::hash<ino_t>()(place.inode) ^
                   std::hash<dev_t>()(place.device);
        }
    };
    std::unordered_map<Place, int, Hash> seen;
    for (int index = 0; index < count; ++index) {
        if (std::optional<Place> place = placeOf(name(index))) {
            // emplace keeps the earlier index: places A, B, A give {0, 2}. Names without a place
            // are passed over.
            const auto [where, added] = seen.emplace(std::move(*place), index);
            if (!added) {
                return std::pair{where->second, index};
            }
        }
    }
    return std::nullopt;
}

std::string folderOf(const std::string& output) {
    const std::size_t slash = output.rfind('/');
    // "out/a.png" gives "out", "/a.png" gives "/" and "a.png" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
}

bool takesFiles(const std::string& folder) {
    const Descriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid()) {
        return false;
    }
    // Unnamed, it is gone once closed.
    const Descriptor file(::openat(opened.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    // These two errors mean that unnamed files are not supported, which says nothing against named
    // ones, so the folder passes.
    return file.valid() || errno == EOPNOTSUPP || errno == EISDIR;
}

}  // namespace tesvel::cli
