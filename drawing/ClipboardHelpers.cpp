/*
 * Reads and writes the system clipboard for callers on any thread. Each transfer is handed to the
 * GUI application's thread through CallOnThreadOf and runs under one shared mutex. Data travels
 * through an in-memory QBuffer, and text is read under the text format and cut at the first NUL
 * byte.
 */
#include "drawing/ClipboardHelpers.h"

#include "platform/GuiThreadCall.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace {

QGuiApplication* GuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// Runs the transfer on the GUI thread and returns its result.
template <typename Result, typename Transfer>
Result OnGuiThread(Result failure, Transfer transfer)
{
    QGuiApplication* app = GuiApplication();
    // Without a GUI application there is no clipboard, so the failure value is returned.
    if (!app)
        return failure;
    Result result = failure;
    // The lambda captures result by reference, so result keeps the failure value unless the
    // transfer's assignment runs.
    CallOnThreadOf(app, [&] { result = transfer(); });
    return result;
}

QByteArray ClipboardBytes(const QMimeData& data, const QString& format)
{
    // Text may arrive under another text type (a charset parameter, a platform name); Qt decodes it.
    if (format == QLatin1String(kClipboardTextFormat))
        return data.hasText() ? data.text().toUtf8() : QByteArray();
    return data.data(format);
}

}  // namespace

std::mutex& ClipboardLock()
{
    // One mutex for the whole process, created on first use.
    static std::mutex lock;
    return lock;
}

bool GetClipboardToFile(const std::string& format, QBuffer& file)
{
    return OnGuiThread(false, [&]() {
        std::lock_guard hold(ClipboardLock());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data)
            return false;
        const QByteArray bytes = ClipboardBytes(*data, QString::fromStdString(format));
        if (bytes.isEmpty())
            return false;
        file.write(bytes);
        // The bytes are written at the buffer's current position, then the buffer is rewound so
        // the caller reads from the start.
        file.seek(0);
        return true;
    });
}

void SetClipboardFromFile(const std::string& format, QBuffer& file)
{
    OnGuiThread(false, [&]() {
        std::lock_guard hold(ClipboardLock());
        auto* data = new QMimeData;
        // The buffer's whole contents are set, whatever its current position.
        data->setData(QString::fromStdString(format), file.data());
        QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it now
        return true;
    });
}

bool GetClipboardText(std::string& text)
{
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    if (!GetClipboardToFile(kClipboardTextFormat, file))
        return false;
    const QByteArray& bytes = file.data();
    // Text ends at the first NUL byte: the bytes a, b, NUL, c give "ab".
    const qsizetype end = bytes.indexOf('\0');
    const qsizetype length = end < 0 ? bytes.size() : end;
    if (bytes.isEmpty())
        return false;
    text.assign(bytes.constData(), size_t(length));
    return true;
}
