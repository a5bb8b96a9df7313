/*
 * A picture button that chooses one of four strip faces from its hover, pressed, checked and
 * disabled-look flags, and repaints whenever one of them changes. Loading a strip fixes the
 * widget's size to one face. The mouse and key overrides swallow clicks while the disabled look is
 * on and not made clickable, so the button can look disabled while staying enabled as a window.
 */
#include "scanplugin/CPicButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CPicButton::CPicButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

bool CPicButton::LoadPicture(int id, const QString& type, uint32_t transparent)
{
    const bool loaded = faces_.LoadFromResource(id, type);
    transparent_ = transparent;
    TakeFaceSize();
    return loaded;
}

bool CPicButton::LoadPictureFromFile(const QString& path, uint32_t transparent)
{
    const bool loaded = faces_.LoadFromFile(path);
    transparent_ = transparent;
    TakeFaceSize();
    return loaded;
}

void CPicButton::TakeFaceSize()
{
    // A fixed size, not only a hint, keeps layouts from giving the button any size other than one
    // face.
    setFixedSize(faces_.GetFrameWidth(), faces_.GetHeight());
    update();
}

void CPicButton::SetCheck(bool checked)
{
    checked_ = checked;
    update();
}

void CPicButton::SetDisabledFace()
{
    disabledFace_ = true;
    // Clears a press in progress, because while clicks are ignored the release that follows is
    // swallowed and the button would stay down.
    setDown(false);
    update();
}

void CPicButton::ClearDisabledFace()
{
    disabledFace_ = false;
    update();
}

void CPicButton::SetOwnCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

int CPicButton::CurrentFace() const
{
    // The checks run in priority order: the disabled look wins over press and check, and those win
    // over hover. Hover counts only while the button is enabled, so a window-disabled button keeps
    // face 0.
    if (disabledFace_)
        return 3;
    if (isDown() || (twoState_ && checked_))
        return 2;
    if (hover_ && isEnabled())
        return 1;
    return 0;
}

void CPicButton::paintEvent(QPaintEvent*)
{
    // The background is never erased: the strip's transparent pixels show the dialog behind.
    QPainter painter(this);
    faces_.DrawState(painter, CurrentFace(), 0, 0, transparent_);
}

void CPicButton::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CPicButton::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CPicButton::mousePressEvent(QMouseEvent* event)
{
    if (IgnoresClicks()) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CPicButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (IgnoresClicks()) {
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CPicButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (IgnoresClicks()) {
        event->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void CPicButton::keyPressEvent(QKeyEvent* event)
{
    // Only Space and Select are swallowed, since those are the keys that click a focused button;
    // other keys still reach the base class.
    if (IgnoresClicks() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
