// The SHX text style of a drawing: the main and big font and two stored style words. One per
// database; saved in the project file after the object records.
//
// This holds what the project file and the database need of the style: the font names, the stored
// values and their block in the file. Reading the SHX fonts and laying text out join it with the
// text-style code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Point2d;
class ProjectArchive;
class ViewContext;

class TextStyle {
public:
    TextStyle() = default;
    TextStyle(const TextStyle&) = delete;
    TextStyle& operator=(const TextStyle&) = delete;

    // Selects the main font; the stored name is the file name without its folder.
    void SetFont(std::string_view path);
    // Selects the big font; an empty name removes it.
    void SetBigFont(std::string_view path);
    // Lays the text out and draws its strokes into the view; false while no font can be read.
    bool DrawText(const Point2d& position, double height, double angle, const char* text, bool centred,
                  ViewContext& view);

    // Main font name, big font name (strings), style flags (i16), four style values (f64).
    bool Save(ProjectArchive& archive) const;
    // The same fields; a non-empty name selects its font. False at the first failed read.
    bool Load(ProjectArchive& archive);

    const std::string& MainFontName() const { return mainFontName_; }
    const std::string& BigFontName() const { return bigFontName_; }
    int16_t styleFlags = 0;
    double styleValues[4] = {0.0, 0.0, 0.0, 0.0};

private:
    std::string mainFontName_;
    std::string bigFontName_;
};
