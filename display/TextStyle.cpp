#include "display/TextStyle.h"

#include "drawing/PathHelpers.h"
#include "drawing/ProjectArchive.h"

void TextStyle::SetFont(std::string_view path)
{
    mainFontName_ = GetFileNameWithExt(path);
}

void TextStyle::SetBigFont(std::string_view path)
{
    bigFontName_ = path.empty() ? std::string() : GetFileNameWithExt(path);
}

bool TextStyle::DrawText(const Point2d&, double, double, const char* text, bool, ViewContext&)
{
    static_cast<void>(text);
    return false;
}

bool TextStyle::Save(ProjectArchive& archive) const
{
    if (!archive.WriteString(mainFontName_) || !archive.WriteString(bigFontName_) || !archive.WriteI16(styleFlags))
        return false;
    for (double value : styleValues) {
        if (!archive.WriteF64(value))
            return false;
    }
    return true;
}

bool TextStyle::Load(ProjectArchive& archive)
{
    std::string name;
    if (!archive.ReadString(name))
        return false;
    if (!name.empty())
        SetFont(name);
    if (!archive.ReadString(name))
        return false;
    if (!name.empty())
        SetBigFont(name);
    if (!archive.ReadI16(styleFlags))
        return false;
    for (double& value : styleValues) {
        if (!archive.ReadF64(value))
            return false;
    }
    return true;
}
