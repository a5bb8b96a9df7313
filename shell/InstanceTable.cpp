/*
 * Keeps the per-user table of running copies in a POSIX shared-memory object of 100 int32 slots.
 * Every operation builds a LockedTable, which opens or creates the object, takes an exclusive
 * flock, checks the owner and size, and maps it. The lock and the mapping last until the end of
 * the call. The object's name sits behind a mutex, so tests can change it between calls.
 */
#include "shell/InstanceTable.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSlotCount = 100;
using Slots = std::array<int32_t, kSlotCount>;

std::mutex& NameMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& TableName()
{
    // Built once per process from the user id, so each user of the machine gets a different
    // object.
    static std::string name = "/kesp-QorvTrac-" + std::to_string(getuid());
    return name;
}

// The opened, locked table for the lifetime of the object; Valid() false when it cannot be used.
class LockedTable {
public:
    LockedTable()
    {
        fd_ = shm_open(InstanceTableName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return;
        // Any failure here leaves slots_ null, so Valid() is false and callers give up without
        // touching memory.
        if (flock(fd_, LOCK_EX) != 0 || !IsOurs() || !HasSize())
            return;
        void* memory = mmap(nullptr, sizeof(Slots), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (memory != MAP_FAILED)
            slots_ = static_cast<Slots*>(memory);
    }
    ~LockedTable()
    {
        if (slots_)
            munmap(slots_, sizeof(Slots));
        if (fd_ >= 0)
            close(fd_);  // releases the lock
    }
    LockedTable(const LockedTable&) = delete;
    LockedTable& operator=(const LockedTable&) = delete;

    bool Valid() const { return slots_ != nullptr; }
    Slots& Entries() { return *slots_; }

private:
    // Another user's object of our name is not our table.
    bool IsOurs() const
    {
        struct stat status {};
        // Accepted only when this user owns it and it has no group or other permission bits: mode
        // 0600 passes, 0644 does not.
        return fstat(fd_, &status) == 0 && status.st_uid == getuid() && (status.st_mode & 077) == 0;
    }
    // A new object is empty: it grows to the table's size, all zeros.
    bool HasSize() const
    {
        struct stat status {};
        if (fstat(fd_, &status) != 0)
            return false;
        if (status.st_size == static_cast<off_t>(sizeof(Slots)))
            return true;
        // Only a fresh, zero-length object is grown; ftruncate fills it with zeros, which reads as
        // every slot free. Any other size is refused.
        return status.st_size == 0 && ftruncate(fd_, sizeof(Slots)) == 0;
    }

    int fd_ = -1;
    Slots* slots_ = nullptr;
};

}  // namespace

std::string InstanceTableName()
{
    std::lock_guard lock(NameMutex());
    return TableName();
}

void SetInstanceTableName(const std::string& name)
{
    std::lock_guard lock(NameMutex());
    TableName() = name;
}

bool IsLiveInstance(int64_t id)
{
    if (id <= 0 || id > INT32_MAX)
        return false;
    // Signal 0 only tests whether the process exists. Success or EPERM (it exists but belongs to
    // someone else) means alive; any other error means gone.
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

int64_t CurrentInstanceId()
{
    return static_cast<int64_t>(getpid());
}

bool RegisterInstanceWindow(int64_t id, bool add)
{
    if (id <= 0 || id > INT32_MAX)
        return false;
    LockedTable table;
    if (!table.Valid())
        return false;
    for (int32_t& slot : table.Entries()) {
        // Adding does not look for the id first, so an id that is already present takes a second
        // slot.
        if (add ? (slot == 0 || !IsLiveInstance(slot)) : slot == id) {
            slot = add ? static_cast<int32_t>(id) : 0;
            return true;
        }
    }
    return false;
}

bool IsInstanceWindow(int64_t id)
{
    LockedTable table;
    if (!table.Valid() || id <= 0)
        return false;
    for (const int32_t slot : table.Entries()) {
        if (slot == id)
            return true;
    }
    return false;
}
