// The text window: a second, larger view of the command line in a window of its own, with its own
// history and input line that get every prompt, message and echo the command box gets. It starts
// hidden; F2 (through the engine) shows and hides it, and its close box only hides it. While it is
// active, characters typed in it go to the command engine as if typed in the main window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class CEditStatic;
class CHistoryEdit;
class CommandEngine;
class MessageTarget;

class CTextWindowDlg : public QDialog {
public:
    // A top-level window (no parent), hidden.
    CTextWindowDlg();
    ~CTextWindowDlg() override;

    // The engine that typed characters go to; the input line is linked to it too.
    void SetEngine(CommandEngine* engine);

    // The twins of the command box's operations.
    void SetPrompt(const std::string& text);
    void ShowPrompt(const std::string& text) { SetPrompt(text); }
    void PrintMessage(const std::string& text);
    void FlushLine();
    void SubmitText(std::string& text);
    void CancelLine();
    void AcceptLine(std::string& text);

    CEditStatic& InputLine() { return *input_; }
    CHistoryEdit& History() { return *history_; }
    MessageTarget& Target() { return *target_; }
    int LineHeight() const { return lineHeight_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Messages of the window: a character goes to the engine's filter.
    intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);

    CommandEngine* engine_ = nullptr;
    CHistoryEdit* history_ = nullptr;
    CEditStatic* input_ = nullptr;
    int lineHeight_ = 0;
    std::unique_ptr<MessageTarget> target_;
};
