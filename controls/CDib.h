// The bitmap object of the user interface: a packed DIB (controls/DibFunctions.h) as the master copy
// of the picture, with a section made from it for drawing and painting into, and the palette of its
// colour table. The controls keep their back buffers in one, the print preview and the raster area
// dialog draw their pictures through one, and the toolbars load their button images into one.
//
// After every successful create, attach, load or resize the palette and the section are rebuilt from
// the packed DIB (palette first, then section). Between BeginDraw and EndDraw the section is the newer
// copy; EndDraw makes a new packed DIB from it. A failed create leaves the object as it was.
//
// GUI thread (painting through QPainter); the object itself holds no shared state.
#pragma once

#include "controls/DibFunctions.h"
#include "drawing/ColorRef.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>
#include <string>

class QIODevice;

class CDib {
public:
    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    void Free();

    // A zero-filled (black) image; the bit count is rounded as DibAllocate does. 0 keeps the old image.
    int CreateBlank(int width, int height, int bitCount);
    int CreateFromBitmap(const QImage& bitmap);
    int CreateFromSection(const DibSection& section);
    // A copy of a packed DIB in memory; 0 when the bytes do not hold a whole DIB.
    int CreateFromPackedDib(const uint8_t* dib, size_t size);
    // Takes the block over; 0 (and the block is dropped) when it does not hold a whole DIB.
    int Attach(DibBlock dib);
    // Hands the block over and leaves the object empty.
    DibBlock Detach();

    int LoadFile(const QString& path);
    int SaveFile(const QString& path);
    // A .bmp file: "BM", a 40-byte header, colour table and pixels, every field checked against the
    // bytes that arrive. On 0 the image is unchanged and LastError says why.
    int Read(QIODevice& file);
    int Write(QIODevice& file);
    // A BMP from the program's resources (a Qt resource or file path); 0 unless it begins with "BM".
    int LoadResourceBitmap(const QString& resourceName, const QString& resourceType = QStringLiteral("BITMAP"));
    // Why the last Read, LoadFile or LoadResourceBitmap refused its file.
    const std::string& LastError() const { return lastError_; }

    // The whole image unscaled at (x, y); 0 for an empty image.
    int Draw(QPainter& dc, int x, int y,
             QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;
    // A source rectangle of the image into a destination rectangle; 0 for an empty image.
    int StretchDraw(QPainter& dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;
    int DrawPart(QPainter& dc, int x, int y, int width, int height, int sourceX, int sourceY,
                 QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;
    int StretchDrawRect(QPainter& dc, const QRect& destination, const QRect& source,
                        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;
    // Draws the image, then a frame into the image itself: mode 1 a dotted focus rectangle, mode 2 a
    // two-line raised frame whose second line is one pixel further in.
    int DrawFramed(QPainter& dc, int x, int y, int frameMode, const QRect& frame);
    void DrawTransparent(QPainter& dc, int x, int y, COLORREF transparent) const;
    bool PaintPalette(QPainter& dc, QRect& rect) const;
    // A screen-depth image with every pixel byte 255.
    int CreateScreenBlank(int width, int height);

    // A painter on the section until EndDraw; null for an empty image.
    QPainter* BeginDraw();
    // Takes what was drawn into the packed DIB (also without an open painter).
    int EndDraw();

    // Already that size: 1 at once; otherwise the pixels are picked into the new size.
    int Resize(int width, int height);

    bool IsEmpty() const { return dib_.empty(); }
    int GetWidth() const;
    int GetHeight() const;
    uint16_t GetBitCount() const;
    int GetRowBytes() const;
    const DibBlock& GetHandle() const { return dib_; }
    const DibPalette& GetPalette() const { return palette_; }
    // The section: the picture as it is drawn.
    const QImage& GetBitmap() const { return section_.image; }
    uint16_t GetColorCount() const;
    uint16_t GetColorTableBytes() const;
    const uint8_t* GetBits() const;
    // Byte offset of pixel (x, y), y counted from the top row.
    int GetPixelOffset(int x, int y) const;
    // Colour of pixel (x, y), y from the top: 1-bit pixels are white when set, black otherwise.
    COLORREF GetPixel(int x, int y) const;
    // For 1, 4 and 8 bits writes up to 2, 16 or 256 entries; other bit counts change nothing.
    int SetColorTable(const COLORREF* colors, int count);
    std::unique_ptr<CDib> Clone() const;
    void CopyFrom(const CDib& other);

private:
    int Rebuild();
    void RebuildPalette();
    int RebuildBitmap();

    DibBlock dib_;
    DibSection section_;
    DibPalette palette_;
    QImage canvas_;  // an indexed section is painted through a 32-bit copy
    std::unique_ptr<QPainter> painter_;
    std::string lastError_;
};
