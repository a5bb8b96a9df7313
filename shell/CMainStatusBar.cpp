/*
 * Builds the bar's six panes as child widgets and turns clicks on them into messages sent to the
 * main window. Pane 0 is added with stretch 1 and fills the free width; panes 1 to 5 sit at the
 * right as permanent widgets. Each pane paints a framed single-line text, unless it is owner-drawn
 * and a main window is set, in which case the main window paints it through WM_CAD_DRAW_PANE.
 * Simple mode hides all panes behind one label, and hit-testing then finds nothing.
 */
#include "shell/CMainStatusBar.h"

#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

class CMainStatusBar::Pane : public QWidget {
public:
    Pane(CMainStatusBar& bar, int index) : QWidget(&bar), bar_(bar), index_(index)
    {
        // The bar hit-tests the clicks itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Four pixels more than the font's line height leave room for the frame; a 16-pixel font
        // gives a 20-pixel pane.
        setMinimumHeight(fontMetrics().height() + 4);
    }

    QString text;
    bool raised = true;
    bool ownerDrawn = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (ownerDrawn && bar_.MainWindow()) {
            PaneDrawing drawing{index_, &painter, rect()};
            // The PaneDrawing and the painter live only in this call, so the handler must do all
            // its drawing while Send runs and must not keep the pointer.
            bar_.MainWindow()->Send(WM_CAD_DRAW_PANE, 0, reinterpret_cast<intptr_t>(&drawing));
            return;
        }
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = 1;
        // The raised flag only picks the frame's look; the text is drawn the same way either way.
        frame.state |= raised ? QStyle::State_Raised : QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        // The 2-pixel inset on each side keeps the text off the frame line.
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

private:
    CMainStatusBar& bar_;
    int index_;
};

CMainStatusBar::CMainStatusBar(QWidget* parent, MessageTarget* mainWindow) : QStatusBar(parent), mainWindow_(mainWindow)
{
    setObjectName("StatusBar");
    setSizeGripEnabled(true);
    for (int i = 0; i < kPaneCount; ++i) {
        // Each pane has the bar as its Qt parent, so the panes are deleted with the bar.
        panes_[i] = new Pane(*this, i);
        if (i == 0)
            addWidget(panes_[i], 1);
        else
            addPermanentWidget(panes_[i]);
    }
    panes_[0]->raised = false;  // the text pane has no pop-out look
    simpleLabel_ = new QLabel(this);
    simpleLabel_->hide();
}

void CMainStatusBar::SetPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= kPaneCount)
        return;
    panes_[pane]->text = text;
    panes_[pane]->update();
}

QString CMainStatusBar::PaneText(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? panes_[pane]->text : QString();
}

void CMainStatusBar::SetPaneWidth(int pane, int width)
{
    if (pane >= 0 && pane < kPaneCount)
        panes_[pane]->setFixedWidth(width);
}

int CMainStatusBar::PaneWidth(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? panes_[pane]->width() : 0;
}

void CMainStatusBar::SetPaneRaised(int pane, bool raised)
{
    if (pane < 0 || pane >= kPaneCount)
        return;
    panes_[pane]->raised = raised;
    panes_[pane]->update();
}

bool CMainStatusBar::IsPaneRaised(int pane) const
{
    return pane >= 0 && pane < kPaneCount && panes_[pane]->raised;
}

void CMainStatusBar::SetPaneOwnerDrawn(int pane, bool ownerDrawn)
{
    if (pane >= 0 && pane < kPaneCount)
        panes_[pane]->ownerDrawn = ownerDrawn;
}

QRect CMainStatusBar::PaneRect(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? panes_[pane]->geometry() : QRect();
}

int CMainStatusBar::HitTest(const QPoint& point) const
{
    if (simple_)
        return -1;
    // Starting at 1 means a click on pane 0 never yields a pane, so it sends no message.
    for (int i = 1; i < kPaneCount; ++i) {
        if (panes_[i]->isVisible() && panes_[i]->geometry().contains(point))
            return i;
    }
    return -1;
}

void CMainStatusBar::SetSimple(bool simple)
{
    simple_ = simple;
    for (Pane* pane : panes_)
        pane->setVisible(!simple);
    simpleLabel_->setVisible(simple);
    if (simple)
        simpleLabel_->setGeometry(2, 0, width() - 4, height());
}

void CMainStatusBar::SetSimpleText(const QString& text)
{
    simpleLabel_->setText(text);
}

QString CMainStatusBar::SimpleText() const
{
    return simpleLabel_->text();
}

void CMainStatusBar::mousePressEvent(QMouseEvent* event)
{
    const int pane = HitTest(event->position().toPoint());
    // The event is accepted even when no pane is hit, so the press does not pass on to the parent.
    event->accept();
    if (pane < 0 || !mainWindow_)
        return;
    if (event->button() == Qt::LeftButton) {
        mainWindow_->Send(WM_CAD_TOGGLE_MODE, static_cast<uintptr_t>(pane), 0);
    } else if (event->button() == Qt::RightButton) {
        // The screen point is a local, so the pane-menu handler must read it during Send.
        QPoint screen = mapToGlobal(event->position().toPoint());
        mainWindow_->Send(WM_CAD_PANE_MENU, static_cast<uintptr_t>(pane), reinterpret_cast<intptr_t>(&screen));
    }
}

void CMainStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int pane = HitTest(event->position().toPoint());
    event->accept();
    if (pane >= 0 && mainWindow_ && event->button() == Qt::LeftButton)
        mainWindow_->Send(WM_CAD_PANE_DBLCLK, static_cast<uintptr_t>(pane), 0);
}
