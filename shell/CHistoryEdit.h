// The read-only history of the command box and of the text window: everything printed and typed,
// one line per entry, the newest at the bottom. It never keeps the keyboard focus.
#pragma once

#include <QPlainTextEdit>

#include <string>

class CHistoryEdit : public QPlainTextEdit {
public:
    // Above this many characters the oldest kHistoryCut characters go before a line is added.
    static constexpr int kHistoryLimit = 28000;
    static constexpr int kHistoryCut = 14000;

    explicit CHistoryEdit(QWidget* parent = nullptr);

    // Adds the line at the end (the first line gets no line break in front) and scrolls to it.
    void AppendLine(const std::string& line);
    void ScrollToEnd();
    // The system font at normal weight; the history's colours from the preference.
    void SetDefaultFont();
    // The history as plain text, lines separated by "\n".
    std::string Text() const { return toPlainText().toStdString(); }
};
