/*
 * Keeps the command history as a read-only plain-text widget in the preference colours, with no
 * document margin. AppendLine trims the oldest text once the history has grown past the limit,
 * adds the new line at the end and scrolls down so that the newest line is visible.
 */
#include "shell/CHistoryEdit.h"

#include "drawing/Preference.h"
#include "shell/ShellColors.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

CHistoryEdit::CHistoryEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::StyledPanel);
    // The command box gives the history whole lines and a few pixels: a margin would hide one of
    // its rows.
    document()->setDocumentMargin(0);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setObjectName("History");
    const Preference& preference = GetPreference();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ToQColor(preference.CmdLineBgColor));
    colours.setColor(QPalette::Text, ToQColor(preference.CmdLineFgColor));
    setPalette(colours);
}

void CHistoryEdit::AppendLine(const std::string& line)
{
    QString text = toPlainText();
    // The trim runs only when the text is already over kHistoryLimit, and it happens before the
    // new line is added. Example: at 28001 characters the first 14000 go, leaving 14001.
    if (text.size() > kHistoryLimit) {
        text.remove(0, kHistoryCut);
        setPlainText(text);
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QString added = QString::fromStdString(line);
    // The line break is written before each new line, so the first line gets none and the text
    // never ends with a break.
    cursor.insertText(document()->isEmpty() ? added : "\n" + added);
    ScrollToEnd();
}

void CHistoryEdit::ScrollToEnd()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CHistoryEdit::SetDefaultFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Normal);
    setFont(font);
}
