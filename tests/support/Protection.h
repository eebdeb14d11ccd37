#pragma once

#include <string>

namespace tesvel::test {

// Sets one of the kernel's protections in shared folders, fs.protected_symlinks,
// fs.protected_fifos or fs.protected_regular, for its lifetime and puts the old value back. Only
// root may, and only where /proc/sys can be written. Tests that run at once, in other processes
// too, take turns: each holds a lock on the setting meanwhile.
class Protection {
public:
    // `setting` is the last part of the name, such as "protected_fifos".
    Protection(const std::string& setting, const std::string& value);
    ~Protection();
    Protection(const Protection&) = delete;
    Protection& operator=(const Protection&) = delete;

    // False where the setting could not be set; nothing is then put back.
    bool ok() const { return ok_; }

private:
    std::string setting_;
    int lock_ = -1;
    std::string old_;
    bool ok_ = false;
};

// fs.protected_symlinks.
class LinkProtection : public Protection {
public:
    explicit LinkProtection(const std::string& value) : Protection("protected_symlinks", value) {}
};

}  // namespace tesvel::test
