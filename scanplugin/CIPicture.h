// A compressed picture (PNG, GIF or any format Qt's image reader knows) loaded from the plug-in's
// resources, a file or memory, and drawn stretched into a rectangle.
//
// Resources are Qt resources ":/kesptools/<type>/<id>", for instance ":/kesptools/PIC/11000" for the
// picture strip 11000. Load failures tell the user in a "CIPicture Error" box, as the loader's own
// messages say; a picture the reader cannot decode gives no message and leaves the picture empty.
#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QRect;

// The Qt resource path of a plug-in resource.
QString PluginResourcePath(int id, const QString& type);

class CIPicture {
public:
    CIPicture() = default;
    virtual ~CIPicture() = default;

    bool LoadFromResource(int id, const QString& type);
    bool LoadFromFile(const QString& path);
    bool LoadFromBuffer(const QByteArray& data);
    // Draws the whole picture, upright, stretched into `rect`; false without a painter or picture.
    bool Render(QPainter* dc, const QRect& rect) const;
    void Free();

    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // Bytes the picture was loaded from.
    int GetSize() const { return size_; }

private:
    QImage picture_;
    int height_ = 0;
    int size_ = 0;
    int width_ = 0;
};
