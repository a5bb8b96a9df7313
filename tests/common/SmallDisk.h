// A small file system of its own (tmpfs) mounted on a scratch folder while alive, for the tests of a
// full disk (ENOSPC) and of a read-only one (EROFS), which no file size limit gives. Mounting needs
// root (CAP_SYS_ADMIN): a test skips when Mounted() is false.
#pragma once

#include <sys/mount.h>

#include <cstddef>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes, bool readOnly = false) : folder_(folder)
    {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
