/*
 * Keeps a packed DIB as the master copy and rebuilds from it a palette and a section for drawing.
 * Every create, load, resize and copy path builds a DibBlock and goes through Attach, which checks
 * the block, frees the old state and calls Rebuild. The draw methods paint the section into a
 * caller's painter and restore that painter's state afterwards. BeginDraw and EndDraw paint into
 * the section, or into a 32-bit copy of it, and EndDraw turns the result back into a packed DIB
 * through CreateFromSection. The pixel getters read the packed bytes directly.
 */
#include "controls/CDib.h"

#include <QFile>
#include <QPixmap>

namespace {


}  // namespace

CDib::CDib() = default;
CDib::~CDib() = default;

void CDib::Free()
{
    // The painter goes first because it paints on canvas_ or on the section's image, which are
    // dropped after it.
    painter_.reset();
    canvas_ = QImage();
    dib_.clear();
    // shrink_to_fit gives the block's memory back, not just its length.
    dib_.shrink_to_fit();
    section_ = DibSection();
    palette_.clear();
}

void CDib::RebuildPalette() { palette_ = DibMakePalette(dib_); }

int CDib::RebuildBitmap()
{
    section_ = DibMakeSection(dib_);
    // 1 when a section was made; the palette is kept either way.
    return section_.IsNull() ? 0 : 1;
}

int CDib::Rebuild()
{
    RebuildPalette();
    // The palette is built before the section.
    return RebuildBitmap();
}

int CDib::Attach(DibBlock dib)
{
    // The check comes before Free, so a refused block leaves the old image in place and sets
    // lastError_.
    if (!DibCheck(dib, &lastError_))
        return 0;
    Free();
    dib_ = std::move(dib);
    return Rebuild();
}

DibBlock CDib::Detach()
{
    // The block is moved out before Free, so Free clears only the emptied member.
    DibBlock dib = std::move(dib_);
    Free();
    return dib;
}

int CDib::CreateBlank(int width, int height, int bitCount)
{
    // The bit count is clamped before narrowing, so -1 becomes 0 and 70000 becomes 65535 rather
    // than wrapping.
    DibBlock dib = DibAllocate(width, height, uint16_t(std::clamp(bitCount, 0, 0xFFFF)));
    return dib.empty() ? 0 : Attach(std::move(dib));
}

int CDib::CreateFromBitmap(const QImage& bitmap)
{
    DibBlock dib = DibFromBitmap(bitmap);
    return dib.empty() ? 0 : Attach(std::move(dib));
}

int CDib::CreateFromSection(const DibSection& section)
{
    DibBlock dib = DibFromSection(section);
    return dib.empty() ? 0 : Attach(std::move(dib));
}

int CDib::CreateFromPackedDib(const uint8_t* dib, size_t size)
{
    if (!dib || !DibCheck(dib, size, false, &lastError_))
        return 0;
    DibBlock copy(dib, dib + size);
    DibTotalBytes(copy.data());  // fills in an image size of 0
    // The copy is set to the total length its header gives.
    copy.resize(DibTotalBytes(copy.data()));
    return Attach(std::move(copy));
}

int CDib::CreateScreenBlank(int width, int height)
{
    DibBlock dib = DibAllocateForScreen(width, height);
    return dib.empty() ? 0 : Attach(std::move(dib));
}

int CDib::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // LoadFile and LoadResourceBitmap record their own open failures; SaveFile sets no error.
        lastError_ = "cannot open " + path.toStdString();
        return 0;
    }
    return Read(file);
}

int CDib::SaveFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) ? Write(file) : 0;
}

int CDib::Read(QIODevice& file)
{
    DibBlock dib = DibReadHandle(file, &lastError_);
    return dib.empty() ? 0 : Attach(std::move(dib));
}

int CDib::Write(QIODevice& file)
{
    if (dib_.empty())
        return 0;
    // Called for its side effect: it fills in the header's image size before the block is written.
    DibTotalBytes(dib_.data());
    return DibWriteHandle(dib_, file) ? 1 : 0;
}

int CDib::LoadResourceBitmap(const QString& resourceName, const QString&)
{
    // The resource type is not used; the name is opened as a path.
    QFile file(resourceName);
    if (!file.open(QIODevice::ReadOnly)) {
        lastError_ = "cannot open " + resourceName.toStdString();
        return 0;
    }
    return Read(file);
}

int CDib::Draw(QPainter& dc, int x, int y, QPainter::CompositionMode mode) const
{
    if (section_.IsNull())
        return 0;
    // save and restore keep the composition mode from leaking into the caller's painter.
    dc.save();
    dc.setCompositionMode(mode);
    dc.drawImage(x, y, section_.image);
    dc.restore();
    return 1;
}

int CDib::StretchDraw(QPainter& dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight, QPainter::CompositionMode mode) const
{
    return StretchDrawRect(dc, QRect(x, y, width, height), QRect(sourceX, sourceY, sourceWidth, sourceHeight), mode);
}

int CDib::DrawPart(QPainter& dc, int x, int y, int width, int height, int sourceX, int sourceY,
                   QPainter::CompositionMode mode) const
{
    if (section_.IsNull())
        return 0;
    dc.save();
    dc.setCompositionMode(mode);
    // Copies a width by height part from (sourceX, sourceY) without scaling.
    dc.drawImage(QPoint(x, y), section_.image, QRect(sourceX, sourceY, width, height));
    dc.restore();
    return 1;
}

int CDib::StretchDrawRect(QPainter& dc, const QRect& destination, const QRect& source,
                          QPainter::CompositionMode mode) const
{
    if (section_.IsNull())
        return 0;
    dc.save();
    dc.setCompositionMode(mode);
    // With smoothing off, a scaled pixel is repeated instead of blended.
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc.drawImage(destination, section_.image, source);
    dc.restore();
    return 1;
}

int CDib::DrawFramed(QPainter& dc, int x, int y, int frameMode, const QRect& frame)
{
    const int drawn = Draw(dc, x, y);
    if (!drawn || (frameMode != 1 && frameMode != 2))
        return drawn;
    // The frame goes into the stored picture after it has been drawn, so dc shows it on a later
    // Draw.
    if (QPainter* image = BeginDraw()) {
        if (frameMode == 1) {
            image->setPen(QPen(Qt::black, 1, Qt::DotLine));
            // Shrunk by one on the right and bottom, because a 1-pixel outline covers one extra
            // pixel there: a 10x10 frame at 0,0 covers pixels 0 to 9.
            image->drawRect(frame.adjusted(0, 0, -1, -1));
        } else {
            const QRect inner = frame.adjusted(1, 1, -1, -1);
            // For the outer and the inner rectangle alike: light top and left edges, dark bottom
            // and right edges.
            for (const QRect& line : {frame, inner}) {
                image->setPen(QColor(255, 255, 255));
                image->drawLine(line.topLeft(), line.topRight());
                image->drawLine(line.topLeft(), line.bottomLeft());
                image->setPen(QColor(128, 128, 128));
                image->drawLine(line.bottomLeft(), line.bottomRight());
                image->drawLine(line.topRight(), line.bottomRight());
            }
        }
        EndDraw();
    }
    return drawn;
}

void CDib::DrawTransparent(QPainter& dc, int x, int y, COLORREF transparent) const
{
    if (!section_.IsNull())
        BlitBitmapTransparent(dc, QPixmap::fromImage(section_.image), x, y, transparent);
}

bool CDib::PaintPalette(QPainter& dc, QRect& rect) const { return PaintPaletteGrid(dc, rect, palette_); }

QPainter* CDib::BeginDraw()
{
    if (section_.IsNull())
        return nullptr;
    painter_.reset();
    // QPainter cannot paint on an 8-bit indexed image, so such a section is painted through an
    // RGB32 copy. Resetting first ends any painter still open.
    if (section_.image.format() == QImage::Format_Indexed8) {
        canvas_ = section_.image.convertToFormat(QImage::Format_RGB32);
        painter_ = std::make_unique<QPainter>(&canvas_);
    } else {
        painter_ = std::make_unique<QPainter>(&section_.image);
    }
    return painter_.get();
}

int CDib::EndDraw()
{
    painter_.reset();
    if (section_.IsNull())
        return 0;
    DibSection drawn = section_;
    if (!canvas_.isNull()) {
        // An indexed section keeps the index of every pixel that was not drawn over; a drawn pixel takes
        // the nearest colour of the table, as drawing into an indexed bitmap does.
        const QList<QRgb> colors = section_.image.colorTable();
        const DibPalette table(colors.begin(), colors.end());
        for (int y = 0; y < canvas_.height(); ++y) {
            const auto* painted = reinterpret_cast<const QRgb*>(canvas_.constScanLine(y));
            uchar* line = drawn.image.scanLine(y);
            for (int x = 0; x < canvas_.width(); ++x) {
                // Indices past the table count as black. Colours are compared without alpha.
                const QRgb before = line[x] < table.size() ? table[line[x]] : qRgb(0, 0, 0);
                if ((painted[x] & 0xFFFFFF) != (before & 0xFFFFFF))
                    line[x] = uchar(NearestPaletteEntry(table, painted[x]));
            }
        }
        // Cleared so that a later EndDraw without BeginDraw takes the section as it is.
        canvas_ = QImage();
    }
    // The section copy becomes the new packed DIB, and palette and section are rebuilt from it.
    return CreateFromSection(drawn);
}

int CDib::Resize(int width, int height)
{
    if (dib_.empty())
        return 0;
    // The same size returns 1 without touching the image.
    if (width == GetWidth() && height == GetHeight())
        return 1;
    DibBlock resized = DibResample(dib_, width, height);
    return resized.empty() ? 0 : Attach(std::move(resized));
}

int CDib::GetWidth() const { return dib_.empty() ? 0 : DibGetWidth(dib_.data()); }
int CDib::GetHeight() const { return dib_.empty() ? 0 : DibGetHeight(dib_.data()); }
uint16_t CDib::GetBitCount() const { return dib_.empty() ? 0 : DibBitCount(dib_.data()); }
int CDib::GetRowBytes() const { return dib_.empty() ? 0 : int(DibRowBytes(dib_.data())); }
uint16_t CDib::GetColorCount() const { return dib_.empty() ? 0 : DibColorCount(dib_.data()); }
uint16_t CDib::GetColorTableBytes() const { return dib_.empty() ? 0 : DibColorTableBytes(dib_.data()); }
const uint8_t* CDib::GetBits() const { return dib_.empty() ? nullptr : DibPixels(dib_.data()); }

int CDib::GetPixelOffset(int x, int y) const
{
    // In 64 bits: a row of a wide bitmap has more bits than an int holds (a bitmap has at most 1 GB).
    return int(int64_t(GetHeight() - y - 1) * GetRowBytes() + int64_t(x) * GetBitCount() / 8);
}

COLORREF CDib::GetPixel(int x, int y) const
{
    if (dib_.empty() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return 0;
    const uint8_t* pixel = GetBits() + GetPixelOffset(x, y);
    auto entry = [this](int index) -> COLORREF {
        if (index >= int(palette_.size()))
            return 0;
        const QRgb color = palette_[size_t(index)];
        return MakeColorRef(uint8_t(qRed(color)), uint8_t(qGreen(color)), uint8_t(qBlue(color)));
    };
    switch (GetBitCount()) {
    // Bit 7 - x%8 of the byte, without the palette: x = 9 reads bit 6.
    case 1: return (*pixel >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    // Even x reads the high nibble and odd x the low one.
    case 4: return entry(x % 2 == 0 ? *pixel >> 4 : *pixel & 0x0F);
    case 8: return entry(*pixel);
    // 24-bit pixels are stored blue, green, red.
    case 24: return MakeColorRef(pixel[2], pixel[1], pixel[0]);
    default: break;
    }
    // 16 and 32 bits: two or four bytes under the bitmap's channel masks.
    uint32_t masks[3];
    DibChannelMasks(dib_.data(), masks);
    // The bytes are assembled little-endian before the masks pick out each channel.
    const uint32_t value = GetBitCount() == 16 ? uint32_t(pixel[0] | (pixel[1] << 8))
                                               : uint32_t(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16)) | (uint32_t(pixel[3]) << 24);
    return MakeColorRef(DibChannel(value, masks[0]), DibChannel(value, masks[1]), DibChannel(value, masks[2]));
}

int CDib::SetColorTable(const COLORREF* colors, int count)
{
    if (dib_.empty())
        return 0;
    const uint16_t bits = GetBitCount();
    if (bits > 8 || !colors)
        return 1;
    // For example, a 4-bit image with 16 colours given 20 entries writes 16.
    const int limit = std::min<int>({count, 1 << bits, int(GetColorCount())});
    // The colour table follows the info header; each entry is blue, green, red and a zero byte.
    uint8_t* entry = dib_.data() + kDibInfoHeaderSize;
    for (int i = 0; i < limit; ++i, entry += 4) {
        entry[0] = BlueOf(colors[i]);
        entry[1] = GreenOf(colors[i]);
        entry[2] = RedOf(colors[i]);
        entry[3] = 0;
    }
    return Rebuild();
}

std::unique_ptr<CDib> CDib::Clone() const
{
    if (dib_.empty())
        return nullptr;
    auto copy = std::make_unique<CDib>();
    // Null for an empty image or when the duplicate is refused.
    return copy->Attach(DibDuplicate(dib_)) ? std::move(copy) : nullptr;
}

void CDib::CopyFrom(const CDib& other)
{
    Free();
    // An empty source leaves this object empty too.
    if (!other.dib_.empty())
        Attach(DibDuplicate(other.dib_));
}
