// Bitmaps (BMP files) from the fuzzer's bytes read by the bitmap class; every corner pixel and a few
// inner ones of a bitmap that loads are read back.
#include "FuzzInput.h"

#include "controls/CDib.h"

#include <QBuffer>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CDib dib;
    if (!dib.Read(buffer) || dib.IsEmpty())
        return 0;
    const int w = dib.GetWidth(), h = dib.GetHeight();
    for (const int x : {0, w / 2, w - 1}) {
        for (const int y : {0, h / 2, h - 1})
            dib.GetPixel(x, y);
    }
    return 0;
}
