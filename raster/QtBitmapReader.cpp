#include "raster/QtBitmapReader.h"

#include <FreeImage.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Mono pictures keep one bit a pixel, palette pictures eight; the rest are read as 24-bit colour.
QImage ToStoredFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
        return image;
    case QImage::Format_MonoLSB:
        return image.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Indexed8:
        return image;
    default:
        return image.convertToFormat(QImage::Format_RGB888);
    }
}

int BitsPerPixel(const QImage& image)
{
    return image.format() == QImage::Format_Mono ? 1 : image.format() == QImage::Format_Indexed8 ? 8 : 24;
}

void CopyPalette(const QImage& image, FIBITMAP* bitmap)
{
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    if (!palette)
        return;
    const QList<QRgb> colors = image.colorTable();
    const unsigned count = FreeImage_GetColorsUsed(bitmap);
    for (unsigned i = 0; i < count; ++i) {
        const QRgb color = i < static_cast<unsigned>(colors.size()) ? colors[static_cast<int>(i)] : qRgb(0, 0, 0);
        palette[i].rgbRed = static_cast<BYTE>(qRed(color));
        palette[i].rgbGreen = static_cast<BYTE>(qGreen(color));
        palette[i].rgbBlue = static_cast<BYTE>(qBlue(color));
        palette[i].rgbReserved = 0;
    }
}

// One row of the picture into the bitmap's row: FreeImage keeps 24-bit pixels as blue, green, red.
void CopyRow(const QImage& image, int y, BYTE* row)
{
    const uchar* source = image.constScanLine(y);
    if (image.format() != QImage::Format_RGB888) {
        std::memcpy(row, source, static_cast<size_t>((image.width() * BitsPerPixel(image) + 7) / 8));
        return;
    }
    for (int x = 0; x < image.width(); ++x) {
        row[3 * x + FI_RGBA_RED] = source[3 * x];
        row[3 * x + FI_RGBA_GREEN] = source[3 * x + 1];
        row[3 * x + FI_RGBA_BLUE] = source[3 * x + 2];
    }
}

// The resolution the file's info header stores, in pixels per metre (0 when it stores none). Qt's
// reader gives a picture without one the screen's 96 dpi; every reader here keeps the header's value,
// so such a picture counts as 200 dpi whatever its header size.
bool ReadStoredResolution(const std::string& path, int32_t& x, int32_t& y)
{
    std::ifstream file(path, std::ios::binary);
    uint8_t header[46];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    const auto le32 = [&header](int at) {
        return static_cast<int32_t>(uint32_t(header[at]) | uint32_t(header[at + 1]) << 8
                                    | uint32_t(header[at + 2]) << 16 | uint32_t(header[at + 3]) << 24);
    };
    x = le32(38);
    y = le32(42);
    return true;
}

}  // namespace

FIBITMAP* QtBitmapReader::Read(const std::string& path, std::string& error)
{
    QImageReader reader(QString::fromStdString(path), "bmp");
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        error = reader.errorString().toStdString();
        return nullptr;
    }
    int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    if (!ReadStoredResolution(path, xPelsPerMeter, yPelsPerMeter)) {
        error = "the header cannot be read";
        return nullptr;
    }
    const QImage image = ToStoredFormat(decoded);
    FIBITMAP* bitmap = FreeImage_Allocate(image.width(), image.height(), BitsPerPixel(image));
    if (!bitmap) {
        error = "not enough memory";
        return nullptr;
    }
    CopyPalette(image, bitmap);
    // FreeImage's rows run bottom-up.
    for (int y = 0; y < image.height(); ++y)
        CopyRow(image, y, FreeImage_GetScanLine(bitmap, image.height() - 1 - y));
    FreeImage_SetDotsPerMeterX(bitmap, static_cast<unsigned>(std::max(0, xPelsPerMeter)));
    FreeImage_SetDotsPerMeterY(bitmap, static_cast<unsigned>(std::max(0, yPelsPerMeter)));
    return bitmap;
}
