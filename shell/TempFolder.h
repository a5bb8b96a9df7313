// The temporary folder of this copy of the program, where undo records keep bulky data in files.
//
// One object per process (GetTempFolder). The folders of all copies lie under one root inside the
// per-user temporary root (TempRoot, mode 0700): "<user root>/~~QorvTraceTempPath/<id>", the id being
// the copy's instance id (its process id, InstanceTable.h). The main frame creates its folder at
// start and deletes it when it closes; each of those first sweeps away the folders that copies no
// longer running left behind. Only folders of dead owners (and folders whose name is no id) are
// swept: a running copy keeps its folder even when it found no slot in the instance table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class TempFolder {
public:
    static constexpr int kMaxFileNumber = 2000;

    // The root under the per-user temporary root; nothing is created yet.
    TempFolder();

    const std::string& InstanceFolder() const { return instanceFolder_; }
    void SetInstanceFolder(std::string folder) { instanceFolder_ = std::move(folder); }
    const std::string& Root() const { return root_; }
    // Another root (tests); it must lie in a private folder of the user.
    void SetRoot(std::string root) { root_ = std::move(root); }

    // Deletes every sub-folder of the root whose name is not a decimal id or whose owner process no
    // longer exists. Files in the root and symbolic links are left alone; nothing outside the root
    // is touched.
    void RemoveStaleFolders() const;
    // Sweeps, then makes "<root>/<id>" this copy's folder, empty (old content of a folder of that
    // name is deleted); false when it cannot be created.
    bool CreateInstanceFolder(int64_t id);
    // Sweeps, then deletes "<root>/<id>" with its content; false when there was none.
    bool DeleteInstanceFolder(int64_t id);

    // The first path "<instance folder>/<n>.<extension>", n = 0 ... 1999, under which nothing exists
    // yet (a dangling link counts as existing). False when all 2000 exist; the path then holds the
    // last name tried.
    bool GetFreeFileName(std::string_view extension, std::string& path) const;

private:
    std::string FolderOf(int64_t id) const { return root_ + "/" + std::to_string(id); }
    // The root exists as a real directory inside a safe per-user root.
    bool PrepareRoot() const;

    std::string root_;
    std::string instanceFolder_;
};

// The process's temporary folder.
TempFolder& GetTempFolder();
