// The temporary folder of this copy of the program, where undo records keep bulky data in files.
//
// One object per process (GetTempFolder). This is the small start of the class: the folder is set by
// the caller for now; creating it under the per-user temporary root, and removing the folders that
// copies no longer running left behind, come with the main frame.
#pragma once

#include <string>
#include <string_view>
#include <utility>

class TempFolder {
public:
    static constexpr int kMaxFileNumber = 2000;

    const std::string& InstanceFolder() const { return instanceFolder_; }
    void SetInstanceFolder(std::string folder) { instanceFolder_ = std::move(folder); }

    // The first path "<instance folder>/<n>.<extension>", n = 0 ... 1999, under which nothing exists
    // yet (a dangling link counts as existing). False when all 2000 exist; the path then holds the
    // last name tried.
    bool GetFreeFileName(std::string_view extension, std::string& path) const;

private:
    std::string instanceFolder_;
};

// The process's temporary folder.
TempFolder& GetTempFolder();
