/*
 * Persistent settings backed by the settings text file. The Impl keeps an in-memory tree behind a
 * mutex. Reads consult only that cache, so changes made by other processes show up only after
 * Reload or this store's next write. Every change goes through WriteThrough, which takes a
 * cross-process flock on a sibling ".lock" file, rereads the file, applies the change, saves it
 * through SafeFileWriter and then adopts the result as the cache. User() gives one process-wide
 * store at the XDG config location.
 */
#include "platform/SettingsStore.h"

#include "platform/SettingsFileFormat.h"
#include "platform/SettingsKey.h"
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, XDG_CONFIG_HOME="/x" gives "/x/kesp/settings.reg"; otherwise the file goes under
// $HOME/.config.
std::string DefaultUserFilePath()
{
    // XDG says a relative XDG_CONFIG_HOME is invalid and must be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base = (configHome && configHome[0] == '/') ? std::string(configHome)
                                                             : QDir::homePath().toStdString() + "/.config";
    return base + "/kesp/settings.reg";
}

// The lock that every writer of one settings file holds while it reads, changes and replaces the
// file. A kernel lock on an open lock file: waiters sleep in the kernel's queue and wake the moment
// it is free (no polling interval for another writer to slip through), and a writer that dies frees
// it with its file. The lock file itself stays: removing it would let two writers lock two files.
class SettingsFileLock {
public:
    explicit SettingsFileLock(const std::string& lockPath)
    {
        // O_NOFOLLOW refuses a symbolic link at the lock path, and O_CLOEXEC keeps child processes
        // from inheriting the descriptor and holding the lock. The mode 0600 applies only when the
        // file is created.
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return;
        int result;
        // Retries when a signal interrupts the wait.
        do {
            result = ::flock(fd_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        locked_ = result == 0;
    }
    ~SettingsFileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // releases the lock
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    bool IsLocked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace

SettingValue SettingValue::FromDword(uint32_t v)
{
    SettingValue value;
    value.type = SettingType::Dword;
    value.dword = v;
    return value;
}

SettingValue SettingValue::FromString(std::string s)
{
    SettingValue value;
    value.type = SettingType::String;
    value.text = std::move(s);
    return value;
}

SettingValue SettingValue::FromBinary(std::vector<uint8_t> b)
{
    SettingValue value;
    value.type = SettingType::Binary;
    value.bytes = std::move(b);
    return value;
}

struct SettingsStore::Impl {
    std::string path;
    mutable std::mutex mutex;
    SettingsKey root;

    // False when the file exists but cannot be read: writing then would wipe what others stored.
    bool ReadFile(SettingsKey& out) const
    {
        QFile file(ToQString(path));
        if (!file.exists()) {
            out = SettingsKey();
            return true;
        }
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // The error check makes a short read fail instead of passing for the whole file.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        int badLines = 0;
        out = SettingsFileFormat::Read(std::string_view(bytes.constData(), bytes.size()), &badLines);
        if (badLines > 0)
            qWarning("settings: %d unreadable line(s) in %s were ignored", badLines, path.c_str());
        return true;
    }

    bool WriteFile(const SettingsKey& tree) const
    {
        return SafeFileWriter::WriteFile(path, SettingsFileFormat::Write(tree));
    }

    // Applies one change to the file as it is on disk now, under the lock that all writers take,
    // so changes that other processes made since our last read are kept. 'change' returns whether
    // it altered the tree. On success the store shows the file as written.
    template <class Change>
    bool WriteThrough(Change change)
    {
        // The mutex keeps threads of this process from interleaving, and the flock does the same
        // for processes. The folder is created first because the lock file lives in it.
        std::lock_guard guard(mutex);
        const QString filePath = ToQString(path);
        if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
            return false;
        SettingsFileLock lock(path + ".lock");
        if (!lock.IsLocked()) {
            qWarning("settings: cannot lock %s", path.c_str());
            return false;
        }
        SettingsKey disk;
        if (!ReadFile(disk))
            return false;
        // When change reports nothing altered, no write happens, but the cache is still refreshed
        // from disk.
        if (change(disk) && !WriteFile(disk)) {
            qWarning("settings: cannot write %s", path.c_str());
            return false;
        }
        // Only reached on success, so a failed write leaves the previous cache in place.
        root = std::move(disk);
        return true;
    }
};

SettingsStore& SettingsStore::User()
{
    // Built on first call; the initialization of a function-local static is thread safe, and that
    // first call reads the file.
    static SettingsStore store(DefaultUserFilePath());
    return store;
}

SettingsStore::SettingsStore(std::string filePath) : impl_(std::make_unique<Impl>())
{
    impl_->path = std::move(filePath);
    Reload();
}

SettingsStore::~SettingsStore() = default;

const std::string& SettingsStore::FilePath() const
{
    return impl_->path;
}

// A failed read keeps the previous tree instead of clearing it.
void SettingsStore::Reload()
{
    std::lock_guard guard(impl_->mutex);
    SettingsKey tree;
    if (impl_->ReadFile(tree))
        impl_->root = std::move(tree);
}

bool SettingsStore::KeyExists(const std::string& key) const
{
    std::lock_guard guard(impl_->mutex);
    return impl_->root.Find(SettingsKey::SplitPath(key)) != nullptr;
}

bool SettingsStore::CreateKey(const std::string& key)
{
    const auto path = SettingsKey::SplitPath(key);
    // Returns true when the key already existed too, since WriteThrough succeeds without writing.
    return impl_->WriteThrough([&](SettingsKey& root) {
        bool created;
        root.Create(path, created);
        return created;
    });
}

bool SettingsStore::DeleteKey(const std::string& key)
{
    const auto path = SettingsKey::SplitPath(key);
    bool removed = false;
    // removed is captured by reference because WriteThrough reports only success. True requires
    // both an actual removal and a successful write.
    const bool written = impl_->WriteThrough([&](SettingsKey& root) { return removed = root.Remove(path); });
    return written && removed;
}

std::vector<std::string> SettingsStore::SubKeys(const std::string& key) const
{
    std::lock_guard guard(impl_->mutex);
    const SettingsKey* found = impl_->root.Find(SettingsKey::SplitPath(key));
    return found ? found->SubKeyNames() : std::vector<std::string>();
}

std::vector<std::string> SettingsStore::ValueNames(const std::string& key) const
{
    std::lock_guard guard(impl_->mutex);
    const SettingsKey* found = impl_->root.Find(SettingsKey::SplitPath(key));
    return found ? found->ValueNames() : std::vector<std::string>();
}

std::optional<SettingValue> SettingsStore::Get(const std::string& key, const std::string& name) const
{
    std::lock_guard guard(impl_->mutex);
    const SettingsKey* found = impl_->root.Find(SettingsKey::SplitPath(key));
    const SettingsKey::NamedValue* named = found ? found->FindValue(name) : nullptr;
    if (!named)
        return std::nullopt;
    // Returns a copy, taken while the mutex is held.
    return named->value;
}

bool SettingsStore::Set(const std::string& key, const std::string& name, const SettingValue& value)
{
    const auto path = SettingsKey::SplitPath(key);
    // Missing keys along the path are created. The file is written only when something was created
    // or changed, yet an unchanged value still returns true.
    return impl_->WriteThrough([&](SettingsKey& root) {
        bool created;
        const bool changed = root.Create(path, created).SetValue(name, value);
        return created || changed;
    });
}

bool SettingsStore::DeleteValue(const std::string& key, const std::string& name)
{
    const auto path = SettingsKey::SplitPath(key);
    bool removed = false;
    const bool written = impl_->WriteThrough([&](SettingsKey& root) {
        SettingsKey* found = root.Find(path);
        // A missing key or value means no write and a false result.
        return removed = found && found->RemoveValue(name);
    });
    return written && removed;
}

std::optional<uint32_t> SettingsStore::GetDword(const std::string& key, const std::string& name) const
{
    auto value = Get(key, name);
    // A type mismatch also gives nullopt: GetDword on a string value returns nothing.
    if (!value || value->type != SettingType::Dword)
        return std::nullopt;
    return value->dword;
}

std::optional<std::string> SettingsStore::GetString(const std::string& key, const std::string& name) const
{
    auto value = Get(key, name);
    if (!value || value->type != SettingType::String)
        return std::nullopt;
    // Moves out of the local copy that Get returned.
    return std::move(value->text);
}

std::optional<std::vector<uint8_t>> SettingsStore::GetBinary(const std::string& key, const std::string& name) const
{
    auto value = Get(key, name);
    if (!value || value->type != SettingType::Binary)
        return std::nullopt;
    return std::move(value->bytes);
}

bool SettingsStore::SetDword(const std::string& key, const std::string& name, uint32_t value)
{
    return Set(key, name, SettingValue::FromDword(value));
}

bool SettingsStore::SetString(const std::string& key, const std::string& name, const std::string& value)
{
    return Set(key, name, SettingValue::FromString(value));
}

bool SettingsStore::SetBinary(const std::string& key, const std::string& name, const std::vector<uint8_t>& value)
{
    return Set(key, name, SettingValue::FromBinary(value));
}
