// Why a file could not be written, in the user's words: a failed save names its cause (disk full,
// read-only file or folder, missing folder, ...) instead of a bare "save error".
#pragma once

#include <string>

// The language text of the cause behind the system's error number: the disk is full, the file or
// its folder may not be written, the folder does not exist, a folder or device has the file's name;
// for any other number the system's own description of it. Empty for 0.
std::string FileWriteErrorText(int error);

// The error number behind the calling thread's last project save (DrawingDatabase::SaveProjectFile):
// ENOSPC, EACCES, ENOENT, ...; 0 after a save that succeeded. The project archive records it where
// its file fails, on the thread that saves, so the command that saved reads its own save's cause.
int LastProjectSaveError();
void SetLastProjectSaveError(int error);
