/*
 * A popup calendar for the property grid. A click on a day, or Return, Enter or Execute pressed in
 * the calendar or in any child it has when constructed, sends WM_CAD_PROPGRID_DATEPICK to the
 * grid. Escape closes the popup.
 */
#include "controls/CPropertyGridMonthCalCtrl.h"

#include "controls/CPropertyGrid.h"

#include <QKeyEvent>

CPropertyGridMonthCalCtrl::CPropertyGridMonthCalCtrl(CPropertyGrid* grid)
    : QCalendarWidget(grid), grid_(grid)
{
    setWindowFlags(Qt::Popup);
    connect(this, &QCalendarWidget::clicked, this, [this] { Report(); });
    // The keys reach the calendar's inner view first.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);
}

bool CPropertyGridMonthCalCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Execute) {
            Report();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void CPropertyGridMonthCalCtrl::Report()
{
    // grid_ is a QPointer, so it reads null once the grid is deleted and no message is sent.
    if (grid_)
        grid_->Send(WM_CAD_PROPGRID_DATEPICK, 0, 0);
}
