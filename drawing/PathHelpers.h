// Line reading from files, path splitting and directory maintenance.
//
// Paths use "/". A path splits into drive (always empty here: there are no drive letters),
// directory (with its trailing "/"), file name and extension (from the last "." of the name, with
// the dot).
#pragma once

#include <string>
#include <string_view>

class QIODevice;

// One line: leading CR, LF and zero bytes are skipped; the line ends before the next one or at the
// end of the file. False when the file ends before a line starts, or on a read error.
bool ReadTextLine(QIODevice& file, std::string& line);
// The bytes up to a zero byte (which is consumed) or the end of the file.
std::string ReadZeroTerminatedString(QIODevice& file);

std::string GetFileDrive(std::string_view path);
std::string GetFileDirectory(std::string_view path);  // drive and directory
std::string GetFileDir(std::string_view path);        // directory without the drive
std::string GetFileNameWithExt(std::string_view path);
std::string GetFileBaseName(std::string_view path);
std::string GetFileExt(std::string_view path);
// The path with its extension replaced by newExt (which carries its own dot).
std::string ReplaceFileExt(std::string_view path, std::string_view newExt);
// "dir/name.ext" becomes "dir/name-suffix.ext".
void AppendFileNameSuffix(std::string& path, std::string_view suffix);

// True for an existing entry that is not a directory.
bool FileExists(const std::string& path);
// True for an existing directory; one trailing "/" is ignored.
bool DirectoryExists(const std::string& path);
// Creates every missing directory along the path; true when the whole path exists afterwards.
bool CreateDirectoryPath(const std::string& path);
// Deletes the directory with all its files and sub-directories. Symbolic links inside are removed,
// never followed; a path that is itself a link is not a directory (false, nothing deleted).
bool DeleteDirectoryTree(const std::string& path);
// Looks for the file in each directory of a list separated by "," or ";", up to its first empty
// entry; out is the path found, or the last one tried.
bool FindFileInDirs(std::string_view fileName, std::string_view directoryList, std::string& out);
// The desktop's folder chooser (through the installed UI services), starting at path when it is a
// directory; on OK path becomes the chosen folder.
bool BrowseForFolder(const std::string& title, std::string& path);
