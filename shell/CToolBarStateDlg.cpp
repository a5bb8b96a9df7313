/*
 * Builds the toolbar visibility dialog and fills it once, on DoModal or on the first show,
 * whichever comes first; the initialised_ flag keeps the second call from adding the rows again.
 * ListedToolbars is the one source of rows: it pairs each toolbar record of the engine's menu file
 * that has a placement of 1 or more with the frame's QToolBar whose window title equals the
 * record's caption. accept calls it again and reads the list's rows by index, so each row is sent
 * back to the toolbar it was built for.
 */
#include "shell/CToolBarStateDlg.h"

#include "controls/CPropertyListBox.h"
#include "controls/DialogControls.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "shell/CMainFrm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* fallback, bool capitalise)
{
    return QString::fromStdString(GetLangString(key, fallback, capitalise));
}

// Listing and accept both take this text, so a row's value matches it exactly when the visible
// choice is selected.
QString VisibleText() { return Text("DLG_TB_VISIBLE", "可见", true); }

// The frame whose engine this is: the toolbars are its windows.
CMainFrm* FrameOf(const CommandEngine& engine)
{
    // Only a frame whose engine is this very object counts; with none, ListedToolbars returns an
    // empty list and the dialog shows no rows.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* frame = dynamic_cast<CMainFrm*>(widget); frame && &frame->Engine() == &engine)
            return frame;
    }
    return nullptr;
}

}  // namespace

CToolBarStateDlg::CToolBarStateDlg(QWidget* parent)
    : QDialog(parent), list_(new CPropertyListBox(this)), ok_(new QPushButton(this)), cancel_(new QPushButton(this))
{
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    SetDlgCtrlID(list_, kListId);
    SetDlgCtrlID(ok_, 1);
    SetDlgCtrlID(cancel_, 2);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(300, 220);
    connect(ok_, &QPushButton::clicked, this, &CToolBarStateDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

CToolBarStateDlg::~CToolBarStateDlg() = default;

std::vector<CToolBarStateDlg::ListedToolbar> CToolBarStateDlg::ListedToolbars(CommandEngine& engine)
{
    std::vector<ListedToolbar> listed;
    CMainFrm* frame = FrameOf(engine);
    if (!frame)
        return listed;
    const QList<QToolBar*> windows = frame->findChildren<QToolBar*>();
    for (const auto& def : engine.MenuFile().Toolbars()) {
        if (def->placement < 1)
            continue;
        // The frame's toolbar window of the record carries the record's caption as its title; the
        // caption ("Standard") also names the row.
        const QString caption = QString::fromStdString(def->caption);
        // The first window with a matching title wins; a record with no matching window gets no
        // row.
        for (QToolBar* window : windows) {
            if (window->windowTitle() == caption) {
                listed.push_back({caption, window});
                break;
            }
        }
    }
    return listed;
}

int CToolBarStateDlg::DoModal()
{
    // The showEvent during exec calls OnInitDialog again, which then returns at once.
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CToolBarStateDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CToolBarStateDlg::OnInitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    list_->setFrameShadow(QFrame::Sunken);
    // SetSplit needs the list's final width: a contents width of 280 puts the divider at 140.
    layout()->activate();  // the list has its size before the divider goes to its middle
    list_->SetSplit(list_->contentsRect().width() / 2);
    listFont_ = list_->font();
    listFont_.setPixelSize(9);
    list_->setFont(listFont_);
    const QString visible = VisibleText();
    const QString hidden = Text("DLG_TB_HIDE", "隐藏", true);
    // Both choices joined with '|', each followed by one, give the row's drop-down list.
    const QString options = visible + "|" + hidden + "|";
    if (CommandEngine* engine = GetCommandEngine()) {
        for (const ListedToolbar& toolbar : ListedToolbars(*engine)) {
            const bool shown = !toolbar.window->isHidden();
            list_->AddProperty(toolbar.name, shown ? visible : hidden, 0, options);
        }
    }
    setWindowTitle(Text("DLG_TB_SET", "工具条显示状态", true));
    // No fallback and no capitalising for these two keys.
    ok_->setText(Text("Ok", "", false));
    cancel_->setText(Text("Cancel", "", false));
}

void CToolBarStateDlg::accept()
{
    const QString visible = VisibleText();
    if (CommandEngine* engine = GetCommandEngine()) {
        // Listing again in the same order lets row i stand for listed[i].
        const std::vector<ListedToolbar> listed = ListedToolbars(*engine);
        for (size_t row = 0; row < listed.size(); ++row) {
            QString value;
            // A row whose value cannot be read leaves its toolbar as it is.
            if (!list_->GetPropertyValue(int(row), value))
                continue;
            // Any value other than the visible text, the hidden one included, hides the toolbar.
            const bool show = value.compare(visible, Qt::CaseInsensitive) == 0;
            // The show flag goes as wParam and the toolbar window as lParam.
            engine->SendToFrame(WM_CAD_SHOW_BAR, show ? 1 : 0, reinterpret_cast<intptr_t>(listed[row].window));
        }
    }
    QDialog::accept();
}
