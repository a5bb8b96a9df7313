/*
 * Keeps the installed chooser in an atomic pointer; DoModal returns 1 only when a chooser exists
 * and accepts, otherwise 2.
 */
#include "commands/FileChooserDialog.h"

#include <atomic>

namespace {

std::atomic<FileChooser> installedChooser{nullptr};

}  // namespace

int32_t FileChooserDialog::DoModal()
{
    const FileChooser chooser = installedChooser.load();
    return chooser && chooser(*this) ? 1 : 2;
}

void InstallFileChooser(FileChooser chooser)
{
    installedChooser.store(chooser);
}
