// The input line of the command box and of the text window: the current prompt followed by the text
// typed so far, on one line. It is no edit control and never keeps the keyboard focus: the command
// engine feeds it character by character (CMainFrm::PutCommandChar) and sets its prompt.
//
// Text is UTF-8. Backspace removes one whole character; a line too wide for the window loses whole
// characters at its front on the screen only, so the end, where the typing happens, stays visible.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

class CommandEngine;

class CEditStatic : public QWidget {
public:
    static constexpr const char* kDefaultPrompt = "Command: ";
    // The prompt buffer's capacity: a longer prompt is cut (at a character boundary).
    static constexpr size_t kMaxPromptBytes = 1023;

    explicit CEditStatic(QWidget* parent = nullptr);

    // Replaces the prompt and redraws.
    void SetPrompt(const std::string& text);
    const std::string& Prompt() const { return prompt_; }
    // Backspace (8) removes the last character; any other character byte is appended.
    void AddChar(int32_t c);
    const std::string& TypedText() const { return typed_; }
    void ClearTypedText() { typed_.clear(); }
    void AppendTyped(const std::string& text) { typed_ += text; }
    void ClearPrompt() { prompt_.clear(); }
    // The engine's active mark; clearing it empties the prompt.
    void SetActiveMark(bool active);
    bool ActiveMark() const { return active_; }
    // The prompt when a command asks or a prompt is set, else "Command: ".
    std::string ShownPrompt() const;
    // The shown prompt followed by the typed text: what goes into the history.
    std::string GetEchoLine() const { return ShownPrompt() + typed_; }

    void SetEngine(CommandEngine* engine) { engine_ = engine; }
    CommandEngine* Engine() const { return engine_; }

    // The caret after the text: shown (again) or hidden.
    void RecreateCaret();
    void RemoveCaret();
    void HideCaret();
    bool IsCaretShown() const { return caretShown_; }
    // The part of the line that fits the window (what is drawn).
    QString VisibleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::string prompt_;
    std::string typed_;
    bool active_ = false;
    bool caretShown_ = false;
    CommandEngine* engine_ = nullptr;
};

// Removes the last UTF-8 character of the text (all its bytes).
void RemoveLastCharacter(std::string& text);
