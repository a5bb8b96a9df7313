#include "drawing/TextEncoding.h"

#include <QString>

std::u16string Utf8ToWide(std::string_view text)
{
    const QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(wide.utf16()), size_t(wide.size()));
}

std::u16string AnsiToWide(std::string_view text)
{
    return Utf8ToWide(text);
}

std::string WideToUtf8(std::u16string_view text)
{
    const QByteArray bytes = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())).toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string WideToAnsi(std::u16string_view text)
{
    return WideToUtf8(text);
}
