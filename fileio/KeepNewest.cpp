/*
 * Lists one folder, sorts its matching regular files newest first and unlinks those past the first
 * `keep`. Listing, fstatat and unlinkat share one descriptor, so a folder renamed meanwhile is
 * still the one worked on.
 */
#include "fileio/KeepNewest.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::fileio {

namespace {

struct Candidate {
    std::string name;
    timespec modified;
};

bool newer(const Candidate& a, const Candidate& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) {
        return a.modified.tv_sec > b.modified.tv_sec;
    }
    return a.modified.tv_nsec > b.modified.tv_nsec;
}

bool fits(std::string_view name, NamePattern pattern) {
    // Keeps prefix and suffix from overlapping: "ab" and "bc" do not fit "abc", 3 bytes against 4.
    return name.size() >= pattern.prefix.size() + pattern.suffix.size() &&
           name.starts_with(pattern.prefix) && name.ends_with(pattern.suffix);
}

}  // namespace

int keepNewest(const std::filesystem::path& folder, NamePattern pattern, std::size_t keep,
               std::string_view spare) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // On success the listing owns fd and closedir closes it; only on failure is fd closed by hand.
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        close(fd);
        return error;
    }
    std::vector<Candidate> candidates;
    for (const dirent* entry; (entry = readdir(listing)) != nullptr;) {
        const std::string_view name = entry->d_name;
        struct stat status {};
        if (fits(name, pattern) && fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            candidates.push_back({std::string(name), status.st_mtim});
        }
    }
    std::sort(candidates.begin(), candidates.end(), newer);
    // With `keep` 2 and five candidates, indexes 2 to 4 go; a spare among them stays as a third
    // file.
    for (std::size_t i = keep; i < candidates.size(); ++i) {
        if (candidates[i].name != spare) {
            unlinkat(fd, candidates[i].name.c_str(), 0);
        }
    }
    closedir(listing);
    return 0;
}

}  // namespace tesvel::fileio
