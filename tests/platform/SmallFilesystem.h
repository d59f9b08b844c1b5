#pragma once
// A real small file system for tests of a full or read-only disk: a tmpfs of a few pages mounted on
// a fresh folder, unmounted at the end. Mounting needs the right to (root, in most containers not):
// mounted() says whether it worked, so that a test can skip.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/platform/TempFolder.h"

class SmallFilesystem {
public:
    SmallFilesystem() {
        mounted_ = !folder_.path().empty() && ::mount("tmpfs", folder_.path().c_str(), "tmpfs",
                                                      MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
    }
    ~SmallFilesystem() {
        if (mounted_) {
            ::umount2(folder_.path().c_str(), MNT_DETACH);
        }
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return folder_.path(); }

    // Takes every free byte into one file; emptyAgain() gives them back.
    void fill() {
        int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // The last partial page, byte by byte.
        while (fd >= 0 && ::write(fd, "x", 1) > 0) {
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    void emptyAgain() { ::unlink(filler().c_str()); }

    // Nothing can be written any more, not even by root.
    bool makeReadOnly() {
        return ::mount(nullptr, folder_.path().c_str(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

    bool makeWritable() {
        return ::mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }

private:
    std::filesystem::path filler() const { return folder_.path() / ".filler"; }

    TempFolder folder_;
    bool mounted_ = false;
};
