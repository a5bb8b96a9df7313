// The picture button of every plug-in dialog: it shows face 0 of its strip normally, face 1 while
// the mouse is over it, face 2 while pressed (or while checked in two-state mode) and face 3 as a
// disabled look, and takes the size of one face. A button disabled as a window keeps face 0; only
// SetDisabledFace shows face 3, and then the button ignores clicks while staying enabled.
#pragma once

#include "scanplugin/CKbcBmp.h"

#include <QAbstractButton>
#include <QCursor>

#include <cstdint>

class CPicButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CPicButton(QWidget* parent = nullptr);

    // Loads the strip and keeps the colour; the button keeps its top-left corner and takes the size of
    // one face (nothing when the strip could not be loaded).
    bool LoadPicture(int id, const QString& type, uint32_t transparent);
    bool LoadPictureFromFile(const QString& path, uint32_t transparent);
    // Push mode (the default) or two-state mode, in which the button shows its checked state.
    void SetPushMode(bool push) { twoState_ = !push; }
    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }
    void SetDisabledFace();
    void ClearDisabledFace();
    bool HasDisabledFace() const { return disabledFace_; }
    // By default a button with its disabled face ignores clicks; a clickable one only looks disabled
    // and still runs its handler (which then checks and explains what is missing).
    void SetDisabledFaceClickable(bool clickable) { disabledFaceClickable_ = clickable; }
    void SetOwnCursor(const QCursor& cursor);
    // Hint texts are accepted and not shown.
    void SetTooltipText(const QString&) {}

    // The face shown now.
    int CurrentFace() const;
    QSize sizeHint() const override { return QSize(faces_.GetFrameWidth(), faces_.GetHeight()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TakeFaceSize();
    bool IgnoresClicks() const { return disabledFace_ && !disabledFaceClickable_; }

    CKbcBmp faces_;
    uint32_t transparent_ = 0;
    bool disabledFace_ = false;
    bool disabledFaceClickable_ = false;
    bool hover_ = false;
    bool twoState_ = false;
    bool checked_ = false;
};
