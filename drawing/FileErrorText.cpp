/*
 * Keeps each thread's last project-save error number and turns an error number into text for the
 * user. Related system errors share one language string, which has a built-in default; any other
 * number gets the system's own description.
 */
#include "drawing/FileErrorText.h"

#include "drawing/LanguageTable.h"

#include <cerrno>
#include <system_error>

namespace {
// One value per thread, so a save on another thread cannot overwrite the number a command reads
// back.
thread_local int lastProjectSaveError = 0;
}

int LastProjectSaveError()
{
    return lastProjectSaveError;
}

void SetLastProjectSaveError(int error)
{
    lastProjectSaveError = error;
}

std::string FileWriteErrorText(int error)
{
    switch (error) {
    case 0:
        return std::string();
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return GetLangString("FileErrDiskFull", "磁盘已满，文件无法写完。", false);
    case EACCES:
    case EPERM:
    case EROFS:
        return GetLangString("FileErrReadOnly", "文件或其所在文件夹是只读的。", false);
    case ENOENT:
    case ENOTDIR:
        return GetLangString("FileErrNoFolder", "文件夹不存在。", false);
    case EISDIR:
    case EINVAL:
        return GetLangString("FileErrNotAFile", "该名称已被文件夹或设备占用。", false);
    default:
        return std::generic_category().message(error) + ".";
    }
}
