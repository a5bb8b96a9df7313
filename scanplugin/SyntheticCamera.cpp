/*
 * Makes camera frames by sampling a picture of the table instead of reading hardware. ParseRig
 * turns "key=value;..." text into a rig, drawing a test table when no file is named. Connect
 * checks the rig and keeps a 32-bit copy of the table, and StartPreview must follow Connect before
 * ReadFrame returns frames. Each ReadFrame asks the rig's position callback for the camera centre
 * and renders the turned, scaled view into a bottom-up BGR buffer whose rows are padded to four
 * bytes. SampleTable reads the same table at one table point, with the same y-up rule as Render.
 */
#include "scanplugin/SyntheticCamera.h"

#include "platform/NumberText.h"

#include <QFont>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// Bounds both the parsed size and Connect's check, so a frame never exceeds 8192 pixels on a side.
constexpr int kMaxFrameSide = 8192;

size_t FrameStride(int width)
{
    // Bytes in one frame row: three per pixel, rounded up to a multiple of four, e.g. width 641
    // gives 1923 + 3 = 1926, masked down to 1924.
    return (size_t(width) * 3 + 3) & ~size_t(3);
}

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs count as blanks; an all-blank item comes back empty, and ParseRig then
    // skips it.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool PositiveNumber(const std::string& text, double& out)
{
    // Zero and negative values are refused, and `out` keeps its old value on failure.
    const std::optional<double> value = NumberText::ParseDouble(text);
    if (!value || *value <= 0.0)
        return false;
    out = *value;
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x or X, so "640x480" gives 640 and 480; each side must lie in
    // 2..kMaxFrameSide.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const std::optional<int32_t> w = NumberText::ParseInt32(text.substr(0, x));
    const std::optional<int32_t> h = NumberText::ParseInt32(text.substr(x + 1));
    if (!w || !h || *w < 2 || *h < 2 || *w > kMaxFrameSide || *h > kMaxFrameSide)
        return false;
    width = *w;
    height = *h;
    return true;
}

}  // namespace

SyntheticCamera::SyntheticCamera(SyntheticCameraRig rig) : rig_(std::move(rig)) {}

bool SyntheticCamera::ParseRig(const std::string& text, SyntheticCameraRig& rig, std::string& error)
{
    std::string tablePath;
    std::stringstream items(text);
    std::string item;
    // Items are split at ';'. An item without '=' gets an empty value: that fails every numeric
    // key, and for "table" it falls back to the test table.
    while (std::getline(items, item, ';')) {
        item = Trimmed(item);
        if (item.empty())
            continue;
        const size_t eq = item.find('=');
        const std::string key = eq == std::string::npos ? item : Trimmed(item.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Trimmed(item.substr(eq + 1));
        bool ok = true;
        if (key == "table") {
            tablePath = value;
        } else if (key == "ppu") {
            ok = PositiveNumber(value, rig.tablePixelsPerUnit);
        } else if (key == "scale") {
            ok = PositiveNumber(value, rig.scale);
        } else if (key == "angle") {
            // Unlike ppu and scale, the angle may be zero or negative.
            const std::optional<double> degrees = NumberText::ParseDouble(value);
            ok = degrees.has_value();
            if (ok)
                rig.angle = *degrees * kDegreesToRadians;
        } else if (key == "size") {
            ok = ParseSize(value, rig.width, rig.height);
        } else {
            // Parsing stops at once, but the rig keeps any values that earlier items already set.
            error = "Unknown synthetic camera setting \"" + key + "\".";
            return false;
        }
        if (!ok) {
            error = "Bad value \"" + value + "\" for the synthetic camera setting \"" + key + "\".";
            return false;
        }
    }
    if (tablePath.empty()) {
        // Drawn with the ppu as finally parsed, so the default 10 ppu gives a 4000 x 3000 pixel
        // table.
        rig.table = MakeTestTable(400.0, 300.0, rig.tablePixelsPerUnit);
    } else if (!rig.table.load(QString::fromStdString(tablePath))) {
        error = "Cannot read the table picture " + tablePath + ".";
        return false;
    }
    return true;
}

QImage SyntheticCamera::MakeTestTable(double widthUnits, double heightUnits, double pixelsPerUnit)
{
    // Rounded units times ppu, at least 2 pixels on each side.
    const int w = std::max(2, int(std::lround(widthUnits * pixelsPerUnit)));
    const int h = std::max(2, int(std::lround(heightUnits * pixelsPerUnit)));
    QImage table(w, h, QImage::Format_RGB32);
    table.fill(QColor(236, 232, 220));
    QPainter painter(&table);
    // Table units, y up.
    painter.translate(0, h);
    // Flipping y makes table y grow upward from the picture's bottom row, the same convention
    // SampleTable and Render use when they read rows from the bottom.
    painter.scale(pixelsPerUnit, -pixelsPerUnit);
    // A grid line every 10 units; every 50th is darker and thicker. Pen widths are in table units
    // because of the transform.
    for (int x = 0; x <= int(widthUnits); x += 10) {
        painter.setPen(QPen(x % 50 == 0 ? QColor(40, 60, 160) : QColor(150, 170, 220), x % 50 == 0 ? 0.8 : 0.3));
        painter.drawLine(QPointF(x, 0), QPointF(x, heightUnits));
    }
    for (int y = 0; y <= int(heightUnits); y += 10) {
        painter.setPen(QPen(y % 50 == 0 ? QColor(40, 60, 160) : QColor(150, 170, 220), y % 50 == 0 ? 0.8 : 0.3));
        painter.drawLine(QPointF(0, y), QPointF(widthUnits, y));
    }
    // Shapes whose size and shade vary from cell to cell, so no two places look alike.
    unsigned seed = 12345;
    // Linear congruential generator with a fixed seed, so every call draws the same table; it
    // returns the state's higher bits.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    painter.setPen(QPen(Qt::black, 0.6));
    // One shape per 20-unit cell, centred 5 units inside the cell's corner at (x + 5, y + 5).
    for (int y = 5; y < int(heightUnits); y += 20) {
        for (int x = 5; x < int(widthUnits); x += 20) {
            const int shade = int(next() % 200);
            painter.setBrush(QColor(shade, 255 - shade, (shade * 3) % 256));
            const double r = 2.0 + double(next() % 50) / 10.0;
            // Picks a circle of radius r or a rectangle 2r wide and 1.5r high, with r between 2
            // and 6.9 units.
            if (next() % 2)
                painter.drawEllipse(QPointF(x + 5, y + 5), r, r);
            else
                painter.drawRect(QRectF(x + 5 - r, y + 5 - r, 2 * r, 1.5 * r));
        }
    }
    // Coordinates of every 50-unit crossing, drawn upright.
    painter.resetTransform();
    QFont font;
    // 3 units tall but at least 6 pixels. Text is drawn after the transform is reset so it is not
    // mirrored, which is why positions are converted to pixels by hand below.
    font.setPixelSize(std::max(6, int(3.0 * pixelsPerUnit)));
    painter.setFont(font);
    painter.setPen(QColor(120, 20, 20));
    // Labels 0, 50, 100 ... but never the value at the far edge itself, because the comparison is
    // strict.
    for (int y = 0; y < int(heightUnits); y += 50)
        for (int x = 0; x < int(widthUnits); x += 50)
            painter.drawText(QPointF((x + 1) * pixelsPerUnit, h - (y + 1) * pixelsPerUnit),
                             QString("%1,%2").arg(x).arg(y));
    return table;
}

bool SyntheticCamera::Connect(std::string& error)
{
    if (rig_.table.isNull()) {
        error = "The synthetic camera has no table picture.";
        return false;
    }
    // The `!(v > 0)` form also rejects NaN scale and ppu. A missing position callback is refused
    // here because ReadFrame calls it on every frame.
    if (rig_.width < 2 || rig_.height < 2 || rig_.width > kMaxFrameSide || rig_.height > kMaxFrameSide ||
        !(rig_.scale > 0.0) || !(rig_.tablePixelsPerUnit > 0.0) || !rig_.position) {
        error = "The synthetic camera is not set up.";
        return false;
    }
    // Render reads this copy directly as 4 bytes per pixel.
    table_ = rig_.table.convertToFormat(QImage::Format_RGB32);
    connected_ = true;
    return true;
}

void SyntheticCamera::Disconnect()
{
    // Also ends the preview, so ReadFrame returns NoFrame until Connect and StartPreview run
    // again.
    previewing_ = false;
    connected_ = false;
}

VideoFormat SyntheticCamera::GetVideoFormat() const
{
    VideoFormat format;
    format.width = rig_.width;
    format.height = rig_.height;  // bottom-up rows, as a camera driver delivers RGB
    format.bitCount = 24;
    format.compression = kVideoRgb;
    // Padded stride times height, e.g. 640 x 480 gives 1920 x 480 = 921600 bytes.
    format.sizeImage = uint32_t(FrameStride(rig_.width) * size_t(rig_.height));
    return format;
}

bool SyntheticCamera::StartPreview(std::string& error)
{
    if (!connected_) {
        error = "The synthetic camera is not connected.";
        return false;
    }
    previewing_ = true;
    return true;
}

void SyntheticCamera::StopPreview()
{
    previewing_ = false;
}

FrameResult SyntheticCamera::ReadFrame(uint8_t* buffer, size_t capacity, size_t& bytesUsed, std::string& error)
{
    if (!previewing_)
        return FrameResult::NoFrame;
    const size_t size = FrameStride(rig_.width) * size_t(rig_.height);
    // The buffer is left untouched and bytesUsed is not set.
    if (size > capacity)
        return FrameResult::TooLarge;
    // The position is read anew for each frame, so the picture follows wherever the rig's callback
    // says the camera is.
    Render(rig_.position(), buffer);
    bytesUsed = size;
    return FrameResult::Frame;
}

void SyntheticCamera::SampleTable(double x, double y, uint8_t bgr[3]) const
{
    // Before Connect the rig's own table is used.
    const QImage& table = table_.isNull() ? rig_.table : table_;
    const double col = std::floor(x * rig_.tablePixelsPerUnit);
    // The row is counted from the bottom and flipped to a QImage row below; e.g. with ppu 10, y =
    // 0.05 gives row 0, the picture's last line.
    const double rowFromBottom = std::floor(y * rig_.tablePixelsPerUnit);
    if (col < 0 || rowFromBottom < 0 || col >= table.width() || rowFromBottom >= table.height()) {
        bgr[0] = bgr[1] = bgr[2] = rig_.outside;
        return;
    }
    const QRgb rgb = table.pixel(int(col), table.height() - 1 - int(rowFromBottom));
    bgr[0] = uint8_t(qBlue(rgb));
    bgr[1] = uint8_t(qGreen(rgb));
    bgr[2] = uint8_t(qRed(rgb));
}

void SyntheticCamera::Render(const Point2d& centre, uint8_t* frame) const
{
    const int w = rig_.width;
    const int h = rig_.height;
    const size_t stride = FrameStride(w);
    const double s = rig_.scale;
    const double cosA = std::cos(rig_.angle);
    const double sinA = std::sin(rig_.angle);
    const double ppu = rig_.tablePixelsPerUnit;
    const int tableW = table_.width();
    const int tableH = table_.height();
    const uchar* tableBits = table_.constBits();
    const qsizetype tableStride = table_.bytesPerLine();

    // Machine offset of a picture vector (px, py): (cos a px + sin a py, -sin a px + cos a py).
    const double stepX = cosA * s * ppu;   // table pixels per camera column
    const double stepY = -sinA * s * ppu;
    for (int v = 0; v < h; ++v) {
        // Offsets of pixel centres from the frame centre in table units, picture y up: with h =
        // 480 and s = 0.1, row v = 0 gives py = (240 - 0.5) * 0.1 = 23.95.
        const double py = (h / 2.0 - v - 0.5) * s;
        const double px = (0.5 - w / 2.0) * s;
        // Rotates the picture vector into table coordinates and converts to table pixels; each
        // next column then just adds stepX and stepY.
        double tx = (centre.x + cosA * px + sinA * py) * ppu;
        double ty = (centre.y - sinA * px + cosA * py) * ppu;
        // Picture row v (top first) goes to buffer row h - 1 - v, so the buffer starts with the
        // bottom row.
        uint8_t* out = frame + size_t(h - 1 - v) * stride;  // bottom-up storage
        for (int u = 0; u < w; ++u, out += 3, tx += stepX, ty += stepY) {
            const double col = std::floor(tx);
            const double row = std::floor(ty);
            // Before Connect, table_ is empty and every pixel takes the outside grey.
            if (col < 0 || row < 0 || col >= tableW || row >= tableH || table_.isNull()) {
                out[0] = out[1] = out[2] = rig_.outside;
                continue;
            }
            // Table row counted from the bottom, flipped to the image's top-down row order.
            const uchar* p = tableBits + (tableH - 1 - qsizetype(row)) * tableStride + qsizetype(col) * 4;
            out[0] = p[0];  // RGB32 is stored B, G, R, A on little-endian machines
            out[1] = p[1];
            out[2] = p[2];
        }
        // After the loop `out` points just past the last pixel, so this zeroes only the row's
        // padding bytes.
        std::memset(out, 0, stride - size_t(w) * 3);
    }
}
