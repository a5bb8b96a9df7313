#include "shell/CLayerView.h"

#include "controls/DialogControls.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "platform/Messages.h"
#include "shell/CMainFrm.h"
#include "shell/MainFrameHooks.h"

#include <QTimer>

CLayerView::CLayerView(MessageTarget& mainWindow, QWidget* parent)
    : QWidget(parent), mainWindow_(mainWindow), list_(this)
{
    SetDlgCtrlID(&list_, CTreeListCtrl::kControlIdLayers);
    list_.setFrameShape(QFrame::NoFrame);
    list_.setGeometry(rect());
    struct Column {
        const char* key;
        const char* fallback;
        int width;
    };
    const Column columns[] = {{"LayerName", "层名称", 100}, {"Show", "显示", 50}, {"Locked", "锁定", 50}};
    for (int c = 0; c < 3; ++c) {
        list_.InsertColumn(c, QString::fromStdString(GetLangString(columns[c].key, columns[c].fallback, true)),
                           columns[c].width, TreeListColumnFormat::kLeft);
    }
}

CLayerView::~CLayerView() = default;

void CLayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_.setGeometry(rect());
}

intptr_t CLayerView::DoSend(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // The edit record passes on unchanged; the main window's answer keeps or refuses the new text.
    if (msg == WM_CAD_TREELIST_ENDEDIT)
        return mainWindow_.Send(WM_CAD_LAYER_STATE_CHANGED, wParam, lParam);
    return 0;
}

bool CLayerView::DoPost(uint32_t, uintptr_t, intptr_t)
{
    return false;
}

void InstallLayerViewHook()
{
    GetMainFrameHooks().createLayerView = [](CMainFrm& frame) -> QWidget* {
        auto* view = new CLayerView(frame.FrameWindow());
        // The frame makes its first drawing after the tabs: the rows come once it is there. Later
        // layer changes refill the list through the database.
        QTimer::singleShot(0, view, [&frame, view] { frame.Engine().Database().FillLayerList(view->List()); });
        return view;
    };
}
