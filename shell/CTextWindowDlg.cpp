/*
 * Runs a separate command-line window with a history pane above a one-line input. Key presses
 * become WM_CHAR messages sent through target_, whose handler WindowProc passes them to the
 * engine's input filter. The line operations go straight to CommandLineOps with this window's
 * history and input.
 */
#include "shell/CTextWindowDlg.h"

#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "platform/Messages.h"
#include "platform/QtMessageTarget.h"
#include "shell/CCommandBar.h"
#include "shell/CEditStatic.h"
#include "shell/CHistoryEdit.h"
#include "shell/VirtualKeyMap.h"

#include <QCloseEvent>
#include <QKeyEvent>

CTextWindowDlg::CTextWindowDlg() : QDialog(nullptr, Qt::Window)
{
    setObjectName("TextWindow");
    setWindowTitle(QString::fromStdString(GetLangString("TextWindow", "文本窗口", true)));
    setSizeGripEnabled(true);
    history_ = new CHistoryEdit(this);
    history_->SetDefaultFont();
    input_ = new CEditStatic(this);
    input_->setFont(history_->font());
    // One text line plus two pixels; resizeEvent uses it to size the input and to decide whether
    // the history fits.
    lineHeight_ = QFontMetrics(history_->font()).height() + 2;
    target_ = std::make_unique<QtMessageTarget>(
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { return WindowProc(msg, wParam, lParam); });
    resize(520, 380);
}

CTextWindowDlg::~CTextWindowDlg() = default;

void CTextWindowDlg::SetEngine(CommandEngine* engine)
{
    engine_ = engine;
    input_->SetEngine(engine);
}

intptr_t CTextWindowDlg::WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    // Only characters reach the engine, and only once an engine is set; otherwise the result stays
    // 0.
    if (msg == WM_CHAR && engine_)
        engine_->Input().FilterMessage(target_.get(), msg, wParam, lParam, result);
    return result;
}

void CTextWindowDlg::keyPressEvent(QKeyEvent* event)
{
    // F2 toggles the text window here as in the main window: from here it hides it.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && engine_) {
        engine_->ToggleTextWindow();
        event->accept();
        return;
    }
    // Enter and Esc act as in the main window: they reach the engine as characters 13 and 27.
    for (const char c : CharactersOf(*event))
        target_->Send(WM_CHAR, static_cast<uint8_t>(c), 0);
    // Accepted, so QDialog's own key handling never sees Enter or Esc.
    event->accept();
}

// Esc is a character for the engine, not the dialog's cancel.
void CTextWindowDlg::reject() {}

// The close box only hides the window, through the engine, so the frame takes the focus back.
void CTextWindowDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (engine_)
        engine_->ToggleTextWindow();
    else
        hide();
}

void CTextWindowDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int bottom = height() - 1;
    // The input is lineHeight_ + 4 pixels tall at the bottom. With lineHeight_ 18 and a height of
    // 40, bottom is 39 and the input starts at 17.
    const int inputTop = bottom - lineHeight_ - 4;
    input_->setGeometry(0, inputTop, width(), bottom - inputTop);
    input_->update();
    // The history is hidden when less than one line fits above the input; in the example 16 < 18
    // hides it.
    if (inputTop - 1 < lineHeight_) {
        history_->hide();
    } else {
        history_->setGeometry(0, 0, width(), inputTop - 1);
        history_->show();
    }
    // The caret is rebuilt for the input's new geometry.
    input_->RecreateCaret();
}

void CTextWindowDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Scrolls to the latest output each time the window appears.
    history_->ScrollToEnd();
}

void CTextWindowDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // The input shows a caret only while this window is active.
        if (isActiveWindow())
            input_->RecreateCaret();
        else
            input_->RemoveCaret();
    }
    QDialog::changeEvent(event);
}

void CTextWindowDlg::SetPrompt(const std::string& text)
{
    input_->SetPrompt(text);
}

void CTextWindowDlg::PrintMessage(const std::string& text)
{
    CommandLineOps::PrintMessage(*history_, *input_, text);
}

void CTextWindowDlg::FlushLine()
{
    CommandLineOps::FlushLine(*history_, *input_);
}

void CTextWindowDlg::SubmitText(std::string& text)
{
    CommandLineOps::SubmitText(*history_, *input_, text);
}

void CTextWindowDlg::CancelLine()
{
    CommandLineOps::CancelLine(*history_, *input_);
}

void CTextWindowDlg::AcceptLine(std::string& text)
{
    CommandLineOps::AcceptLine(*history_, *input_, text);
}
