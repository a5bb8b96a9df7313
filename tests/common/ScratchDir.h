// A temporary folder for one test, removed when the test ends.
#pragma once

#include <QTemporaryDir>
#include <string>

class ScratchDir {
public:
    ScratchDir() : dir_(QDir::tempPath() + "/scratch-XXXXXX") {}
    std::string Path() const { return dir_.path().toStdString(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
    QTemporaryDir dir_;
};
