// Text helpers shared by the menu file's line parsers.
#pragma once

#include <string_view>

// Without leading and trailing blanks, tabs, vertical tabs, form feeds and line ends.
inline std::string_view TrimMenuText(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\v\f\r\n";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

inline std::string_view TrimMenuTextStart(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\v\f\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The text after the bracketed part of a line ("ID [text] tail"): empty when nothing follows.
inline std::string_view MenuLineTail(std::string_view line, size_t position)
{
    return position < line.size() ? TrimMenuText(line.substr(position)) : std::string_view();
}
