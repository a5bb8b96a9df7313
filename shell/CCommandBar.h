// The command box: the bar docked at the bottom of the main frame with the read-only history of
// everything printed and typed and, below it, the one-line input line with the prompt and the typed
// text. The keyboard focus never stays in it: a click in the bar gives the focus back to the drawing
// view. The text window (CTextWindowDlg) holds a second copy and gets every operation too.
#pragma once

#include <QDockWidget>

#include <cstdint>
#include <string>

class CEditStatic;
class CHistoryEdit;

class CCommandBar : public QDockWidget {
public:
    static constexpr int kMinRows = 1;
    static constexpr int kMaxRows = 100;
    static constexpr int kMinFloatingWidth = 200;

    // Rows from the preference CmdLineNumber; the focus goes to `focusTarget` after a click.
    explicit CCommandBar(QWidget* parent, QWidget* focusTarget = nullptr);

    // ---- The engine's operations (UI thread) ----
    void SetPrompt(const std::string& text);
    void ShowPrompt(const std::string& text) { SetPrompt(text); }
    void PrintMessage(const std::string& text);
    void FlushLine();
    void SubmitText(std::string& text);
    void CancelLine();
    void AcceptLine(std::string& text);
    // 1 to 100 rows; other values change nothing.
    void SetRows(int rows);
    int Rows() const { return rows_; }
    void ShowCaret();
    void RemoveCaret();

    CEditStatic& InputLine() { return *input_; }
    CHistoryEdit& History() { return *history_; }
    void SetFocusTarget(QWidget* target) { focusTarget_ = target; }

    // Text-metric height + 2 of the history's font.
    int LineHeight() const;
    // The bar's height for its rows: line height + 8 for one row, line height x rows + 9 for more.
    int RowHeight() const;

    // The client lays out the history and the input line; a click there focuses the view.
    class Client;

private:
    void ApplyHeight();

    CHistoryEdit* history_ = nullptr;
    CEditStatic* input_ = nullptr;
    QWidget* focusTarget_ = nullptr;
    int rows_ = 3;
};

// The operations both command lines share: the history and the input line of one of them.
namespace CommandLineOps {
void PrintMessage(CHistoryEdit& history, CEditStatic& input, const std::string& text);
void FlushLine(CHistoryEdit& history, CEditStatic& input);
void SubmitText(CHistoryEdit& history, CEditStatic& input, std::string& text);
void CancelLine(CHistoryEdit& history, CEditStatic& input);
void AcceptLine(CHistoryEdit& history, CEditStatic& input, std::string& text);
}  // namespace CommandLineOps
