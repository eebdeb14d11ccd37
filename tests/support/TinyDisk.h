#pragma once

#include <string>

namespace tesvel::test {

// A tmpfs of a few kilobytes mounted over a folder while alive: a real file system that fills
// up. Mounting needs root; mounted() says whether it worked.
class TinyDisk {
public:
    TinyDisk(std::string folder, int kilobytes);
    ~TinyDisk();
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace tesvel::test
