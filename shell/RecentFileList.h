// The list of the most recently opened files, newest first, as the File menu's History entry shows
// it. It is kept per user in the settings store under "Software\KESP\CAD\kespcad\Recent File List"
// as the values "File1" to "File5".
#pragma once

#include <string>
#include <vector>

class SettingsStore;

class RecentFileList {
public:
    static constexpr int kSize = 5;
    static constexpr const char* kKey = "Software\\KESP\\CAD\\kespcad\\Recent File List";

    explicit RecentFileList(SettingsStore& store);

    void Load();
    void Save() const;
    // Puts the path first (once: an entry naming the same path goes) and keeps the newest kSize.
    void Add(const std::string& path);
    const std::vector<std::string>& Files() const { return files_; }

private:
    SettingsStore& store_;
    std::vector<std::string> files_;
};

// The program's list, in the user's settings store.
RecentFileList& GetRecentFileList();
