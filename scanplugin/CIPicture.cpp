/*
 * Loads an encoded image from a Qt resource, a file or a byte buffer into a QImage converted to
 * 32-bit RGB, records its width, height and source byte count, and draws it stretched into a
 * rectangle. Resource and file loads free the old picture first and report a missing or unopenable
 * source in a message box before returning false.
 */
#include "scanplugin/CIPicture.h"

#include "scanplugin/ScanMessageBox.h"

#include <QFile>
#include <QPainter>

// The resources build into a static library: registered by hand, once (outside any namespace, as
// Q_INIT_RESOURCE declares the registration function where it stands).
static bool RegisterResources()
{
    Q_INIT_RESOURCE(kesptools);
    return true;
}

namespace {

void InitResources()
{
    // A function-local static, so the registration runs on the first call only.
    static const bool done = RegisterResources();
    (void)done;
}

void PictureError(const std::string& text)
{
    ScanMessageBox(nullptr, text, ScanBoxButtons::Ok, ScanBoxIcon::Stop, "CIPicture Error");
}

}  // namespace

QString PluginResourcePath(int id, const QString& type)
{
    InitResources();
    // For id 11001 and type "PIC" this gives ":/kesptools/PIC/11001".
    return QStringLiteral(":/kesptools/%1/%2").arg(type).arg(id);
}

void CIPicture::Free()
{
    picture_ = QImage();
    height_ = size_ = width_ = 0;
}

bool CIPicture::LoadFromResource(int id, const QString& type)
{
    // Freed first, so any failure below leaves no picture and all sizes zero.
    Free();
    QFile resource(PluginResourcePath(id, type));
    // A missing resource and one that cannot be opened give different messages.
    if (!resource.exists()) {
        PictureError("FindResource() Failed\t");
        return false;
    }
    if (!resource.open(QIODevice::ReadOnly)) {
        PictureError("LoadResource() Failed\t");
        return false;
    }
    const QByteArray bytes = resource.readAll();
    LoadFromBuffer(bytes);
    // size_ is the number of bytes read, even when decoding failed and HasPicture is false.
    size_ = int(bytes.size());
    return HasPicture();
}

bool CIPicture::LoadFromFile(const QString& path)
{
    Free();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PictureError(file.errorString().toStdString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    LoadFromBuffer(bytes);
    size_ = int(bytes.size());
    return HasPicture();
}

bool CIPicture::LoadFromBuffer(const QByteArray& data)
{
    // An undecodable buffer gives a null image, which stays null after conversion, so width and
    // height become 0; the RGB32 conversion drops any alpha.
    picture_ = QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
    width_ = picture_.width();
    height_ = picture_.height();
    size_ = int(data.size());
    return true;  // callers test HasPicture for a picture the reader could not decode
}

bool CIPicture::Render(QPainter* dc, const QRect& rect) const
{
    if (!dc || picture_.isNull())
        return false;
    // Stretched to fill rect exactly, with no aspect ratio kept.
    dc->drawImage(rect, picture_);
    return true;
}
