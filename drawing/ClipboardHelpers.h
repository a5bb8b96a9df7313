// Clipboard transfer of raw bytes and of text.
//
// The clipboard belongs to the GUI thread: called from another thread, the transfer runs there and
// the caller waits, so the GUI thread must be running its event loop. Transfers are serialised by
// one process-wide lock. Without a QGuiApplication the clipboard cannot be opened (false).
#pragma once

#include <mutex>
#include <string>

class QBuffer;

// The clipboard format of plain text.
inline constexpr const char* kClipboardTextFormat = "text/plain";

std::mutex& ClipboardLock();

// Writes the clipboard's data of that format (a MIME type) into the file at its position and seeks
// the file to its start; false when the clipboard holds no such data or it is empty.
bool GetClipboardToFile(const std::string& format, QBuffer& file);
// Puts all bytes of the file on the clipboard under that format; the file keeps its bytes.
void SetClipboardFromFile(const std::string& format, QBuffer& file);
// The clipboard's text (UTF-8) up to its first zero byte; false when there is none.
bool GetClipboardText(std::string& text);
