/*
 * Implements a dockable command bar: a history pane above a one-line input, both inside a client
 * widget that places them on each resize. CommandLineOps holds the line operations shared by both
 * command lines. Each writes a line into the history and clears the typed text, and some also
 * clear the prompt. The bar's height follows a row count taken from the preferences and clamped to
 * its limits, and is set again whenever the bar docks or floats.
 */
#include "shell/CCommandBar.h"

#include "drawing/Preference.h"
#include "shell/CEditStatic.h"
#include "shell/CHistoryEdit.h"

#include <QMouseEvent>

#include <algorithm>

// ---- The operations of both command lines ----

void CommandLineOps::PrintMessage(CHistoryEdit& history, CEditStatic& input, const std::string& text)
{
    std::string line = text;
    // With text typed, the message goes after the echo line so that the typed text is kept in the
    // history, and the typed text is then cleared. With nothing typed, the message stands alone.
    if (!input.TypedText().empty()) {
        line = input.GetEchoLine() + text;
        input.ClearTypedText();
        input.update();
    }
    history.AppendLine(line);
}

void CommandLineOps::FlushLine(CHistoryEdit& history, CEditStatic& input)
{
    history.AppendLine(input.GetEchoLine());
    input.ClearTypedText();
    input.ClearPrompt();
    input.repaint();
}

void CommandLineOps::SubmitText(CHistoryEdit& history, CEditStatic& input, std::string& text)
{
    // The text is appended to what was already typed, and the whole typed text is handed back. The
    // prompt stays, unlike in AcceptLine and FlushLine, so it asks again for the next input.
    input.AppendTyped(text);
    text = input.TypedText();
    history.AppendLine(input.GetEchoLine());
    input.ClearTypedText();
    input.repaint();
}

void CommandLineOps::CancelLine(CHistoryEdit& history, CEditStatic& input)
{
    std::string line = input.GetEchoLine();
    // "*Cancel*" is added only when something was typed or a mark is active, so cancelling at a
    // bare prompt records just the echo line.
    if (!input.TypedText().empty() || input.ActiveMark())
        line += " *Cancel*";
    history.AppendLine(line);
    input.ClearTypedText();
    input.ClearPrompt();
    input.repaint();
}

void CommandLineOps::AcceptLine(CHistoryEdit& history, CEditStatic& input, std::string& text)
{
    // The typed text is taken before the input is cleared; reading it after ClearTypedText would
    // return nothing.
    text = input.TypedText();
    history.AppendLine(input.GetEchoLine());
    input.ClearTypedText();
    input.ClearPrompt();
    input.repaint();
}

// ---- The bar's client ----

class CCommandBar::Client : public QWidget {
public:
    Client(CCommandBar& bar) : QWidget(&bar), bar_(bar)
    {
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int lineHeight = bar_.LineHeight();
        const int bottom = height() - 1;
        // The input takes the bottom line height plus 4 pixels, and the history fills from y 3 to
        // one pixel above the input. Example: with a line of 16 and a height of 60, the input
        // starts at 39 and the history is 35 high. When less than one line would fit, the history
        // is hidden.
        const int inputTop = bottom - lineHeight - 4;
        bar_.input_->setGeometry(0, inputTop, width(), bottom - inputTop);
        bar_.input_->update();
        if (inputTop - 4 < lineHeight) {
            bar_.history_->hide();
        } else {
            bar_.history_->setGeometry(0, 3, width(), inputTop - 1 - 3);
            bar_.history_->show();
        }
    }
    // A click in the bar never starts a drag: the focus goes back to the drawing view.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (bar_.focusTarget_)
            bar_.focusTarget_->setFocus();
        event->accept();
    }
    // Double clicks are accepted too, so they are not passed on to the parent.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    CCommandBar& bar_;
};

CCommandBar::CCommandBar(QWidget* parent, QWidget* focusTarget)
    : QDockWidget("command box", parent), focusTarget_(focusTarget)
{
    setObjectName("command box");
    setFocusPolicy(Qt::NoFocus);
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setTitleBarWidget(new QWidget(this));  // a plain bar, as a command line is
    auto* client = new Client(*this);
    history_ = new CHistoryEdit(client);
    history_->SetDefaultFont();
    input_ = new CEditStatic(client);
    input_->setFont(history_->font());
    setWidget(client);
    // A stored row count outside kMinRows..kMaxRows is clamped here, whereas SetRows ignores such
    // a value.
    rows_ = std::clamp<int>(GetPreference().CmdLineNumber, kMinRows, kMaxRows);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // Floating, the bar keeps a minimum width; docked, it has none of its own. The height is
        // set again in either case.
        setMinimumWidth(floating ? kMinFloatingWidth : 0);
        ApplyHeight();
    });
    ApplyHeight();
}

int CCommandBar::LineHeight() const
{
    // Each line is the font height plus 2 pixels.
    return QFontMetrics(history_->font()).height() + 2;
}

int CCommandBar::RowHeight() const
{
    const int lineHeight = LineHeight();
    // One row takes a line plus 8 pixels; more rows take a line each plus 9. Example: a line of 16
    // and 3 rows give 57.
    return rows_ == 1 ? lineHeight + 8 : lineHeight * rows_ + 9;
}

void CCommandBar::ApplyHeight()
{
    // The height is fixed on the client widget, so the dock area cannot stretch the bar taller or
    // shorter.
    widget()->setFixedHeight(RowHeight());
}

void CCommandBar::SetRows(int rows)
{
    if (rows < kMinRows || rows > kMaxRows)
        return;
    rows_ = rows;
    ApplyHeight();
}

void CCommandBar::SetPrompt(const std::string& text)
{
    input_->SetPrompt(text);
}

void CCommandBar::PrintMessage(const std::string& text)
{
    CommandLineOps::PrintMessage(*history_, *input_, text);
}

void CCommandBar::FlushLine()
{
    CommandLineOps::FlushLine(*history_, *input_);
}

void CCommandBar::SubmitText(std::string& text)
{
    CommandLineOps::SubmitText(*history_, *input_, text);
}

void CCommandBar::CancelLine()
{
    CommandLineOps::CancelLine(*history_, *input_);
    // Cancelling also repaints the bar itself, which the other line operations do not.
    update();
}

void CCommandBar::AcceptLine(std::string& text)
{
    CommandLineOps::AcceptLine(*history_, *input_, text);
}

void CCommandBar::ShowCaret()
{
    input_->RecreateCaret();
}

void CCommandBar::RemoveCaret()
{
    input_->RemoveCaret();
}
