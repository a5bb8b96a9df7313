// Replaces a user's file without ever leaving it half written.
//
// The new content goes to a new file beside the target (same folder, a hidden name of its own). Commit
// puts it in place only once it is complete: every byte written, flushed to the disk (fsync), closed,
// then renamed over the target, and the folder's entry synced. Until then the target stays as it was,
// byte for byte; a failed or abandoned write removes the new file, so nothing stray is left. A file
// saved over keeps its permission bits; a new file gets the usual ones (0666 less the umask).
//
// Every writer of a user file (project, scan image, settings, expression tables, ...) goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class SafeFileWriter {
public:
    SafeFileWriter() = default;
    // Abandons an uncommitted file.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the new file beside `target` (an open one is abandoned first); false when it cannot, when
    // something other than a regular file (a folder, a device, a pipe) is at `target`, or when the file's
    // permission bits do not let the user write it. A symbolic link is saved through: its target is
    // replaced and the link kept. New files that saves into the folder left behind when their process
    // died are removed first.
    bool Open(const std::string& target);
    // Appends the bytes; false when they could not all be written, and from then on Commit fails.
    bool Write(const void* data, size_t size);
    // Cuts the new file back to its first `size` bytes and forgets a failed write, so that a writer can
    // end the file after its last whole record (a write that failed midway leaves part of one); false,
    // with errno saying why, when that fails.
    bool TruncateTo(uint64_t size);
    // Flushes, closes and renames the new file over the target. False, with the new file removed and
    // the target untouched, when any write, the flush, the close or the rename failed.
    bool Commit();
    // Closes and removes the new file; the target stays as it was.
    void Abandon();
    // Flushes and closes the new file and gives it, in the target's folder, the first of the names
    // `nameFor(1)`, `nameFor(2)`, ... (up to `attempts`) that no file has yet: nothing is ever replaced,
    // and the target stays as it was. The path given, or empty (with the new file removed) on failure.
    std::string CommitUnderFreeName(const std::function<std::string(int)>& nameFor, int attempts);

    bool IsOpen() const { return file_ >= 0; }
    const std::string& TargetPath() const { return targetPath_; }

    // The whole content of the file at `target`, written as above.
    static bool WriteFile(const std::string& target, std::string_view bytes);

private:
    int file_ = -1;
    bool failed_ = false;
    std::string newPath_;
    std::string targetPath_;
};
