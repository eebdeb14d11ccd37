/*
 * Locks the setting's own file with flock, waiting for other holders, before it saves the old
 * value and writes the new one.
 */
#include "tests/support/Protection.h"

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tesvel::test {

namespace {

bool set(const std::string& setting, const std::string& value) {
    std::ofstream file(setting);
    file << value << std::flush;
    std::string now;
    return file && std::ifstream(setting) >> now && now == value;
}

}  // namespace

Protection::Protection(const std::string& setting, const std::string& value)
    : setting_("/proc/sys/fs/" + setting), lock_(::open(setting_.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        return;
    }
    if (std::ifstream current(setting_); current >> old_) {
        ok_ = set(setting_, value);
    }
}

// The old value goes back before the close, which releases the lock; otherwise a waiting process
// could save the temporary value as the old one.
Protection::~Protection() {
    if (ok_) {
        set(setting_, old_);
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

}  // namespace tesvel::test
