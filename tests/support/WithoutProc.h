#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tesvel::test {

// Hides /proc, as a container or a chroot without it has none, from what runs in the current
// process from now on: a mount namespace of its own with an empty tmpfs over /proc. For a child
// process only, since the namespace is the whole process's. Needs root; false where it failed.
bool hideProc();

// Runs `work` in a child process that has no /proc (see hideProc) and gives back what it
// returned; nullopt where /proc could not be hidden or the child did not end normally.
std::optional<std::string> withoutProc(const std::function<std::string()>& work);

}  // namespace tesvel::test
