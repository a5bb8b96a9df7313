/*
 * Wraps a CCameraDevice for a dialog. Open marks it opened before init runs, so a failed open is
 * still closed once by Close, and Place sizes the placeholder and the view.
 */
#include "scanplugin/LiveViewFrame.h"

#include "scanplugin/CCameraDevice.h"

#include <QFrame>

bool LiveViewFrame::Open(QWidget* dialog, int displayWidth, int displayHeight)
{
    opened_ = true;
    return view_.init(dialog, displayWidth, displayHeight);
}

void LiveViewFrame::Close()
{
    if (!opened_)
        return;
    opened_ = false;
    view_.Close();
}

void LiveViewFrame::Place(int width, int height)
{
    if (width < 100 || height < 100 || !placeholder_)
        return;
    const QPoint corner = placeholder_->geometry().topLeft();
    // Two extra pixels leave a one-pixel border on each side around the view.
    placeholder_->setGeometry(QRect(corner, QSize(width + 2, height + 2)));
    view_.setGeometry(QRect(corner + QPoint(1, 1), QSize(width, height)));
    placeholder_->show();
    view_.raise();
    if (QWidget* dialog = placeholder_->parentWidget())
        dialog->repaint();
}

std::string LiveViewFrame::FailureText(const std::string& headline) const
{
    const std::string& reason = view_.GetOpenError();
    return reason.empty() ? headline : headline + "\n" + reason;
}
