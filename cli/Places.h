#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

namespace tesvel::cli {

// Where a name's file lands once the links in its last part are followed, as the writer follows
// them: the folder, as the kernel identifies it, and the name in it. The writer replaces that
// entry, so two names with one place would lose the first image; hard links to one file are
// apart, since the rename of one leaves the other.
struct Place {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    friend bool operator==(const Place&, const Place&) = default;
};

// nullopt where the name has no place, as for a missing folder or a name that ends in a folder:
// its writing then fails by itself.
std::optional<Place> placeOf(const std::string& output);

// The first two of `count` names that land on one file, by their index, or nullopt.
std::optional<std::pair<int, int>> firstSharedPlace(int count,
                                                    const std::function<std::string(int)>& name);

// The folder a name's file is made in: its text up to the last slash, "." for none.
std::string folderOf(const std::string& output);

// Whether a new file can be made in the folder, as the kernel says when one is made there
// without a name; where the file system makes none such, it is taken to.
bool takesFiles(const std::string& folder);

}  // namespace tesvel::cli
