/*
 * Gives a QTabWidget numbered sides, a picture list cut from one image strip, and a memory of the
 * previous selection. SetSide maps the four Side values onto Qt tab positions, and GetSide maps
 * them back. InitImageList has to run before SetTabPicture can show anything. The currentChanged
 * handler keeps the last two indices, so PreviousSelection lags one change behind.
 */
#include "controls/CXPTabCtrl.h"

#include <QBitmap>
#include <QPixmap>

CXPTabCtrl::CXPTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    setTabPosition(QTabWidget::North);
    setUsesScrollButtons(true);
    // Shifts the remembered index on each change, so after selections 0 then 2, the previous
    // selection is 0.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        previousSelection_ = currentSelection_;
        currentSelection_ = index;
    });
}

int CXPTabCtrl::GetSide() const
{
    switch (tabPosition()) {
    case QTabWidget::South: return kBottom;
    case QTabWidget::West: return kLeft;
    case QTabWidget::East: return kRight;
    default: return kTop;
    }
}

void CXPTabCtrl::SetSide(int side)
{
    // Indexed by Side, so the array order must follow the enum values 0 to 3; any other side value
    // leaves the position unchanged.
    static constexpr QTabWidget::TabPosition kPositions[] = {QTabWidget::North, QTabWidget::South,
                                                             QTabWidget::West, QTabWidget::East};
    if (side >= kTop && side <= kRight)
        setTabPosition(kPositions[side]);
}

bool CXPTabCtrl::InitImageList(const QImage& strip)
{
    if (!pictures_.empty() || strip.isNull() || strip.width() < kPictureWidth)
        return false;
    const QImage rgb = strip.convertToFormat(QImage::Format_RGB32);
    // Cuts whole 16-pixel columns only: a 40-pixel strip gives 2 pictures, and its last 8 columns
    // are dropped.
    for (int x = 0; x + kPictureWidth <= rgb.width(); x += kPictureWidth) {
        QPixmap picture = QPixmap::fromImage(rgb.copy(x, 0, kPictureWidth, rgb.height()));
        picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255)));
        pictures_.push_back(picture);
    }
    setIconSize(QSize(kPictureWidth, rgb.height()));
    return true;
}

void CXPTabCtrl::SetTabPicture(int tab, int picture)
{
    if (tab < 0 || tab >= count())
        return;
    // A picture index outside the list, such as -1, clears the tab's icon.
    setTabIcon(tab, picture >= 0 && picture < PictureCount() ? QIcon(pictures_[size_t(picture)]) : QIcon());
}
