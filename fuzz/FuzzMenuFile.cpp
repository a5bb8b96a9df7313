// Menu files from the fuzzer's bytes, parsed with their language section, then numbered as the
// program numbers them.
#include "FuzzInput.h"

#include "engine/MenuFileManager.h"

#include <QBuffer>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MenuFileManager menus;
    menus.Parse(buffer);
    menus.AssignCommandIds();
    return 0;
}
