#include "shell/CLayerView.h"

#include "controls/DialogControls.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "platform/Messages.h"
#include "shell/CMainFrm.h"
#include "shell/MainFrameHooks.h"

#include <QFrame>
#include <QThread>

namespace {

QString ColumnTitle(const char* key, const char* builtIn)
{
    return QString::fromStdString(GetLangString(key, builtIn, true));
}

}  // namespace

CLayerView::CLayerView(MessageTarget& mainWindow, QWidget* parent)
    : QWidget(parent), mainWindow_(mainWindow), list_(this)
{
    setObjectName("CLayerView");
    SetDlgCtrlID(&list_, CTreeListCtrl::kControlIdLayers);
    list_.setFrameShape(QFrame::NoFrame);
    list_.SetGridLines(true);
    list_.InsertColumn(0, ColumnTitle("LayerName", "层名称"), kNameWidth);
    list_.InsertColumn(1, ColumnTitle("Show", "显示"), kShowWidth);
    list_.InsertColumn(2, ColumnTitle("Locked", "锁定"), kLockedWidth);
    list_.setGeometry(rect());
}

void CLayerView::InsertRootItem(std::unique_ptr<TreeListRowData> rowData)
{
    list_.InsertRootItem(std::move(rowData));
}

bool CLayerView::IsTargetThread() const
{
    return QThread::currentThread() == thread();
}

void CLayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_.setGeometry(rect());
}

intptr_t CLayerView::DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // The edit's TreeListEditInfo lives during this call only: the main window answers at once.
    if (msg == WM_CAD_TREELIST_ENDEDIT)
        return mainWindow_.Send(WM_CAD_LAYER_STATE_CHANGED, wParam, lParam);
    return 0;
}

bool CLayerView::DoPost(uint32_t, uintptr_t, intptr_t)
{
    return true;  // nothing else of the list is handled here
}

void InstallLayerViewHook()
{
    GetMainFrameHooks().createLayerView = [](CMainFrm& frame) -> QWidget* {
        auto* view = new CLayerView(frame.FrameWindow());
        frame.Engine().SetLayerTreeList(view);
        return view;
    };
}
