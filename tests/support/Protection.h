#pragma once

#include <string>

namespace tesvel::test {

// Sets fs.protected_symlinks for its lifetime and puts the old value back. Only root may, and
// only where /proc/sys can be written. Tests that run at once, in other processes too, take
// turns: each holds a lock on the setting meanwhile.
class LinkProtection {
public:
    explicit LinkProtection(const std::string& value);
    ~LinkProtection();
    LinkProtection(const LinkProtection&) = delete;
    LinkProtection& operator=(const LinkProtection&) = delete;

    // False where the setting could not be set; nothing is then put back.
    bool ok() const { return ok_; }

private:
    int lock_ = -1;
    std::string old_;
    bool ok_ = false;
};

}  // namespace tesvel::test
