/*
 * Hosts a tab control inside a toolbar that neither moves nor floats, and makes each added child a
 * tab. currentTab_ tracks the enabled child, so switching tabs disables the old child and enables
 * the new one.
 */
#include "shell/CQzTabedReBar.h"

#include "controls/CXPTabCtrl.h"
#include "drawing/LanguageTable.h"

CQzTabedReBar::CQzTabedReBar(QWidget* parent) : QToolBar(parent)
{
    const QString title = QString::fromStdString(GetLangString("Toolbar", "工具条", true));
    setWindowTitle(title);
    setObjectName("Toolbar");
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    tabs_ = new CXPTabCtrl(this);
    tabs_->setDocumentMode(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    addWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnSelChange(index); });
}

bool CQzTabedReBar::AddBar(QWidget* child, const std::string& caption)
{
    const bool first = tabs_->count() == 0;
    // Only the first child starts enabled; later children stay disabled until their tab is chosen.
    child->setEnabled(first);
    tabs_->addTab(child, QString::fromStdString(caption));
    if (first)
        currentTab_ = 0;
    return true;
}

void CQzTabedReBar::OnSelChange(int index)
{
    // Ignores -1 from an empty tab control and a reselection of the current tab.
    if (index < 0 || index == currentTab_)
        return;
    if (QWidget* previous = tabs_->widget(currentTab_))
        previous->setEnabled(false);
    if (QWidget* chosen = tabs_->widget(index))
        chosen->setEnabled(true);
    currentTab_ = index;
}
