#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tesvel::fileio {

// Names a folder's files of one kind: those whose names begin and end so.
struct NamePattern {
    std::string_view prefix;
    std::string_view suffix;
};

// Removes from `folder` all but the `keep` newest regular files whose names fit `pattern`, by
// their modification time, newest first; `spare` is removed in no case. Everything is looked at
// through the folder's descriptor: a link, a subfolder or another kind of file is left alone,
// however its name fits. The system's error number when the folder cannot be read, else 0;
// a file that cannot be removed stays.
int keepNewest(const std::filesystem::path& folder, NamePattern pattern, std::size_t keep,
               std::string_view spare);

}  // namespace tesvel::fileio
