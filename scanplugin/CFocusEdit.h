// The plug-in's edit whose background is light green while it has the focus and white otherwise. It
// tells its parent when it gains or loses the focus: WM_SCAN_STATUS posted to the parent (when that is
// a message target) with wParam 1 or 0 and lParam the edit's control id. Read-only edits keep the
// system colours.
#pragma once

#include <QLineEdit>

#include <cstdint>

// The plug-in's two focus-edit backgrounds, made once for all edits.
// The plug-in has its own, smaller class of this name; the namespace keeps it apart from kespcad's.
namespace kesptools {

struct FocusBrushes {
    uint32_t normal = 0xFFFFFF;
    uint32_t focus = 0xD2FFD2;  // RGB(210, 255, 210)
};
const FocusBrushes& GetFocusBrushes();

class CFocusEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFocusEdit(QWidget* parent = nullptr, int controlId = 0);
    int ControlId() const { return controlId_; }
    uint32_t CurrentBackColour() const { return current_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UseBackground(uint32_t colour);
    void TellParent(bool gained);

    int controlId_;
    uint32_t current_;
};

}  // namespace kesptools
