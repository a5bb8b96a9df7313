/*
 * Splits "/"-separated paths into directory, base name and extension, and reads lines and
 * zero-terminated strings byte by byte from a QIODevice. It also tests, creates, searches and
 * deletes files and directories through std::filesystem's error-code calls, so file-system
 * failures come back as false rather than as exceptions. Each path getter goes through SplitPath
 * and copies the slices it returns. CreateDirectoryPath creates each prefix in turn through
 * CreateMissingDirectory, and FindFileInDirs tests each candidate with FileExists.
 */
#include "drawing/PathHelpers.h"

#include "drawing/StringHelpers.h"
#include "platform/UiServices.h"

#include <QFileDevice>
#include <QIODevice>

#include <climits>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct PathParts {
    std::string_view directory;  // with its trailing "/"
    std::string_view baseName;
    std::string_view extension;  // with its dot
};

// The directory runs through the last "/", and the extension starts at the last "." after it:
// "a/b.c.txt" gives "a/", "b.c" and ".txt". A name without a dot has an empty extension, and
// ".cfg" has an empty base name. The parts are views into path.
PathParts SplitPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = path.substr(nameStart);
    const size_t dot = name.rfind('.');
    PathParts parts;
    parts.directory = path.substr(0, nameStart);
    parts.baseName = dot == std::string_view::npos ? name : name.substr(0, dot);
    parts.extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    return parts;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Only a QFileDevice can report an error here; for any other device, running out of data counts as
// a clean end.
bool HasReadError(const QIODevice& file)
{
    const auto* fileDevice = qobject_cast<const QFileDevice*>(&file);
    return fileDevice && fileDevice->error() != QFileDevice::NoError;
}

bool CreateMissingDirectory(const std::string& path)
{
    // std::filesystem::create_directory returns false for a directory that already exists, so an
    // existing one is reported as success before trying.
    if (DirectoryExists(path))
        return true;
    std::error_code error;
    return fs::create_directory(path, error);
}

// Directories longer than this cannot be opened anyway.
constexpr size_t kMaxPathLength = PATH_MAX;
// The directory list is cut at this many characters before it is split, so directories beyond the
// cut are never searched.
constexpr size_t kMaxDirectoryListLength = 4095;

}  // namespace

bool ReadTextLine(QIODevice& file, std::string& line)
{
    line.clear();
    char c = 0;
    // Line-end bytes left over from the previous line, and blank lines, are consumed here; running
    // out of data before any other byte returns false with line empty.
    do {
        if (!file.getChar(&c))
            return false;
    } while (IsLineEnd(c));
    do {
        line += c;
        // The byte that ends the line is consumed and dropped. Running out of data ends the last
        // line, which still counts unless the file device reports an error.
        if (!file.getChar(&c))
            return !HasReadError(file);
    } while (!IsLineEnd(c));
    return true;
}

std::string ReadZeroTerminatedString(QIODevice& file)
{
    std::string text;
    char c = 0;
    while (file.getChar(&c) && c != '\0')
        text += c;
    return text;
}

// There are no drive letters, so GetFileDirectory and GetFileDir both return the plain directory.
std::string GetFileDrive(std::string_view)
{
    return {};
}

std::string GetFileDirectory(std::string_view path)
{
    return std::string(SplitPath(path).directory);
}

std::string GetFileDir(std::string_view path)
{
    return std::string(SplitPath(path).directory);
}

std::string GetFileNameWithExt(std::string_view path)
{
    const PathParts parts = SplitPath(path);
    return std::string(parts.baseName) + std::string(parts.extension);
}

std::string GetFileBaseName(std::string_view path)
{
    return std::string(SplitPath(path).baseName);
}

std::string GetFileExt(std::string_view path)
{
    return std::string(SplitPath(path).extension);
}

std::string ReplaceFileExt(std::string_view path, std::string_view newExt)
{
    const PathParts parts = SplitPath(path);
    return std::string(parts.directory) + std::string(parts.baseName) + std::string(newExt);
}

void AppendFileNameSuffix(std::string& path, std::string_view suffix)
{
    const PathParts parts = SplitPath(path);
    path = std::string(parts.directory) + std::string(parts.baseName) + "-" + std::string(suffix) +
           std::string(parts.extension);
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // status follows symbolic links, so a link to a file counts as a file and a broken link as
    // missing.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool DirectoryExists(const std::string& path)
{
    std::string trimmed = path;
    // The size > 1 test keeps "/" itself as the root instead of trimming it to an empty path.
    if (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    std::error_code error;
    return !trimmed.empty() && fs::is_directory(trimmed, error);
}

bool CreateDirectoryPath(const std::string& path)
{
    if (path.size() >= kMaxPathLength)
        return false;
    // Each "/" after the first character ends a prefix that is created in turn: "a/b/c" creates
    // "a", then "a/b", and "a/b/c" is created below. Starting at 1 skips the empty prefix of a
    // leading "/".
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/' && !CreateMissingDirectory(path.substr(0, i)))
            return false;
    }
    // With a trailing "/", the loop has already created the last directory.
    if (!path.empty() && path.back() == '/')
        return true;
    return CreateMissingDirectory(path);
}

bool DeleteDirectoryTree(const std::string& path)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return false;
    fs::directory_iterator entry(path, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path child = entry->path();
        // The first removal that fails stops the walk with false; whatever was already deleted
        // stays deleted.
        if (fs::is_directory(fs::symlink_status(child, error))) {
            if (!DeleteDirectoryTree(child.string()))
                return false;
        } else if (!fs::remove(child, error)) {
            return false;
        }
    }
    // The directory itself is removed last, once it is empty; an iteration error also ends here
    // with false.
    return !error && fs::remove(path, error);
}

bool FindFileInDirs(std::string_view fileName, std::string_view directoryList, std::string& out)
{
    if (fileName.empty() || directoryList.empty())
        return false;
    const std::string_view list = directoryList.substr(0, kMaxDirectoryListLength);
    size_t position = 0;
    for (;;) {
        const std::string_view directory = NextToken(list, position, ",;");
        if (directory.empty())
            return false;
        out.assign(directory);
        // The token is non-empty here, so back() is valid; a "/" is added only when the directory
        // lacks one.
        if (out.back() != '/')
            out += '/';
        out += fileName;
        if (FileExists(out))
            return true;
    }
}

bool BrowseForFolder(const std::string& title, std::string& path)
{
    std::string chosen = DirectoryExists(path) ? path : std::string();
    // A cancelled dialog or an empty choice leaves path as it was.
    if (!GetUiServices().BrowseForFolder(title, chosen) || chosen.empty())
        return false;
    path = chosen;
    return true;
}
