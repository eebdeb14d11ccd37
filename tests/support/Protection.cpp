#include "tests/support/Protection.h"

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tesvel::test {

namespace {

constexpr const char* Setting = "/proc/sys/fs/protected_symlinks";

bool set(const std::string& value) {
    std::ofstream setting(Setting);
    setting << value << std::flush;
    std::string now;
    return setting && std::ifstream(Setting) >> now && now == value;
}

}  // namespace

LinkProtection::LinkProtection(const std::string& value)
    : lock_(::open(Setting, O_RDONLY | O_CLOEXEC)) {
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        return;
    }
    if (std::ifstream current(Setting); current >> old_) {
        ok_ = set(value);
    }
}

LinkProtection::~LinkProtection() {
    if (ok_) {
        set(old_);
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

}  // namespace tesvel::test
