#pragma once

#include <sys/types.h>

#include <optional>

namespace tesvel::test {

// Root may write a read-only file, so a permission test run as root tests nothing. While alive,
// this takes on the effective identity of the unprivileged user "nobody" if the process runs
// as root, and restores root afterwards. Not running as root, it changes nothing.
class UnprivilegedScope {
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    // False when running as root and no unprivileged user could be taken on.
    bool ok() const { return ok_; }

    // The user a test's files must belong to: "nobody" when running as root, else the caller.
    static std::optional<uid_t> user();
    static std::optional<gid_t> group();

private:
    bool switched_ = false;
    bool ok_ = true;
};

// For a child process about to run a test under a per-user limit, which the kernel counts
// against the real user: takes on `user` and `group` for good, real and saved IDs too, with no
// supplementary groups. Only root can; false where it did not.
bool becomeUser(uid_t user, gid_t group);

// An ID, for a user and a group, that no account has and no other test process uses: a test
// that counts a user's processes must not count those of the tests that run beside it.
uid_t unusedUser();

}  // namespace tesvel::test
