/*
 * Mounts a size-limited tmpfs over a folder and remembers whether that worked, so that only its
 * own mount is undone.
 */
#include "tests/support/TinyDisk.h"

#include <sys/mount.h>

namespace tesvel::test {

TinyDisk::TinyDisk(std::string folder, int kilobytes) : folder_(std::move(folder)) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TinyDisk::~TinyDisk() {
    if (mounted_) {
        // MNT_DETACH succeeds even while files there are open.
        umount2(folder_.c_str(), MNT_DETACH);
    }
}

}  // namespace tesvel::test
