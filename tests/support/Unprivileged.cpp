/*
 * Moves a process from root to an ordinary identity. UnprivilegedScope changes only the effective
 * IDs, so its destructor can return to root, while becomeUser gives root up entirely.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tesvel::test {

namespace {

const passwd* nobody() { return getpwnam("nobody"); }

}  // namespace

std::optional<uid_t> UnprivilegedScope::user() {
    if (geteuid() != 0) {
        return geteuid();
    }
    const passwd* entry = nobody();
    return entry != nullptr ? std::optional<uid_t>(entry->pw_uid) : std::nullopt;
}

std::optional<gid_t> UnprivilegedScope::group() {
    if (geteuid() != 0) {
        return getegid();
    }
    const passwd* entry = nobody();
    return entry != nullptr ? std::optional<gid_t>(entry->pw_gid) : std::nullopt;
}

UnprivilegedScope::UnprivilegedScope() {
    if (geteuid() != 0) {
        return;
    }
    const passwd* entry = nobody();
    // The group changes first, as the right to change it goes with the effective user; the
    // destructor takes the user back first for the same reason.
    ok_ = entry != nullptr && setegid(entry->pw_gid) == 0 && seteuid(entry->pw_uid) == 0;
    switched_ = ok_;
}

UnprivilegedScope::~UnprivilegedScope() {
    if (switched_ && (seteuid(0) != 0 || setegid(0) != 0)) {
        _exit(3);  // every later test would run as the wrong user
    }
}

uid_t unusedUser() {
    // Process 1234 gets 2000001234, or 2004195538 if an account or group has that.
    uid_t id = 2'000'000'000U + static_cast<uid_t>(getpid());
    while (getpwuid(id) != nullptr || getgrgid(id) != nullptr) {
        id += 1U << 22;  // past the largest process ID, so still no other process's
    }
    return id;
}

bool becomeUser(uid_t user, gid_t group) {
    // The user comes last, since the group calls need root.
    return setgroups(0, nullptr) == 0 && setresgid(group, group, group) == 0 &&
           setresuid(user, user, user) == 0;
}

}  // namespace tesvel::test
