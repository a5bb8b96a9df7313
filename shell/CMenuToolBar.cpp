/*
 * Keeps a map from command ids to the toolbar's actions and watches their buttons. While the left
 * mouse button is held on a button, that button's help text shows in the status pane. The frame
 * supplies the help lookup and status display through SetStatusHandlers. statusSet_ records that a
 * text is shown: a release clears it, an Enter over another button replaces it, and a Leave clears
 * it only when the left button is up.
 */
#include "shell/CMenuToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QToolButton>

CMenuToolBar::CMenuToolBar(const QString& caption, QWidget* parent) : QToolBar(caption, parent)
{
    setObjectName(caption);
}

void CMenuToolBar::SetStatusHandlers(HelpLookup lookup, StatusTextHandler show)
{
    helpLookup_ = std::move(lookup);
    showStatus_ = std::move(show);
}

void CMenuToolBar::AddCommandAction(int32_t id, QAction* action)
{
    actions_[id] = action;
    if (QWidget* button = widgetForAction(action)) {
        button->installEventFilter(this);
        button->setMouseTracking(true);
    }
}

QAction* CMenuToolBar::ActionOf(int32_t id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

bool CMenuToolBar::SetButtonChecked(int32_t id, bool checked)
{
    QAction* action = ActionOf(id);
    if (!action)
        return false;
    // The action is checkable only while it is checked, so a click never toggles an unchecked
    // button. Checking leaves it checkable; unchecking clears the check and then the flag.
    action->setCheckable(checked || action->isChecked());
    action->setChecked(checked);
    if (!checked)
        action->setCheckable(false);
    return true;
}

void CMenuToolBar::SetLayerList(QComboBox* combo, std::function<void()> onChange)
{
    layerList_ = combo;
    // Every notification of the box counts: the frame then reads the selected text.
    connect(combo, &QComboBox::currentIndexChanged, this, [onChange] { onChange(); });
    connect(combo, &QComboBox::activated, this, [onChange] { onChange(); });
}

int32_t CMenuToolBar::CommandIdOf(QObject* button) const
{
    for (const auto& [id, action] : actions_) {
        if (widgetForAction(action) == button)
            return id;
    }
    return -1;
}

void CMenuToolBar::ShowStatus(int32_t id)
{
    std::string text;
    // A failed lookup shows an empty text, which clears the pane.
    if (helpLookup_ && !helpLookup_(id, text))
        text.clear();
    if (showStatus_)
        showStatus_(text);
    statusSet_ = true;
}

void CMenuToolBar::ClearStatus()
{
    if (statusSet_ && showStatus_)
        showStatus_({});
    statusSet_ = false;
}

bool CMenuToolBar::eventFilter(QObject* watched, QEvent* event)
{
    const int32_t id = CommandIdOf(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (id >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ShowStatus(id);
        break;
    case QEvent::MouseButtonRelease:
        ClearStatus();
        break;
    case QEvent::Enter:
        // While a text is shown it follows the mouse from button to button.
        if (id >= 0 && statusSet_)
            ShowStatus(id);
        break;
    case QEvent::Leave:
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            ClearStatus();
        break;
    default:
        break;
    }
    return QToolBar::eventFilter(watched, event);
}
