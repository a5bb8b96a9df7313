/*
 * Keeps the recent-file list in memory and copies it to and from the settings store, one string
 * value per slot under kKey.
 */
#include "shell/RecentFileList.h"

#include "platform/SettingsStore.h"

#include <algorithm>

namespace {

std::string ValueName(int index)
{
    // Slot 0 is stored as File1 and slot 4 as File5.
    return "File" + std::to_string(index + 1);
}

}  // namespace

RecentFileList::RecentFileList(SettingsStore& store) : store_(store) {}

void RecentFileList::Load()
{
    files_.clear();
    for (int i = 0; i < kSize; ++i) {
        const std::optional<std::string> path = store_.GetString(kKey, ValueName(i));
        // Missing or empty values are skipped, so later entries move up to close the gaps.
        if (path && !path->empty())
            files_.push_back(*path);
    }
}

void RecentFileList::Save() const
{
    for (int i = 0; i < kSize; ++i) {
        if (i < static_cast<int>(files_.size()))
            store_.SetString(kKey, ValueName(i), files_[i]);
        else
            store_.DeleteValue(kKey, ValueName(i));
    }
}

void RecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
    files_.insert(files_.begin(), path);
    if (files_.size() > static_cast<size_t>(kSize))
        files_.resize(kSize);
}

RecentFileList& GetRecentFileList()
{
    static RecentFileList list(SettingsStore::User());
    return list;
}
