/*
 * Writes a value to the kernel's protected_symlinks setting for an object's lifetime and writes
 * the old one back at the end, but only if reading the file confirmed the first write.
 */
#include "tests/support/LinkProtection.h"

#include <fstream>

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

LinkProtection::LinkProtection(const std::string& value) {
    std::ifstream current(Setting);
    if (current >> old_) {
        ok_ = set(value);
    }
}

LinkProtection::~LinkProtection() {
    if (ok_) {
        set(old_);
    }
}

}  // namespace tesvel::test
