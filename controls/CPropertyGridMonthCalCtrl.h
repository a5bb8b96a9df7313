// The property grid's drop-down calendar: picking a day, Enter or VK_EXECUTE hands the date to the
// grid; Escape and a click elsewhere close it without a choice. GUI thread only.
#pragma once

#include <QCalendarWidget>
#include <QPointer>

class CPropertyGrid;

class CPropertyGridMonthCalCtrl : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CPropertyGridMonthCalCtrl(CPropertyGrid* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Report();

    QPointer<CPropertyGrid> grid_;
};
