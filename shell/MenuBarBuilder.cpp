/*
 * Turns the loaded menu file into the frame's Qt menu bar and toolbars, and ties toolbar state
 * back to the menu file manager. BuildMenuBar first assigns command ids, then builds menus and
 * toolbars whose actions capture those ids. Those actions post the ids to the frame window as
 * WM_COMMAND instead of running commands, and hovering shows the id's help string in status pane
 * 0. Once the toolbars exist, the manager gets a handler for checking buttons and a source for the
 * current layer name. InstallMenuBarHooks makes all this the frame's buildMenus hook.
 */
#include "shell/MenuBarBuilder.h"

#include "controls/CDib.h"
#include "controls/CXPTabCtrl.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "engine/MenuFileManager.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "shell/CMainFrm.h"
#include "shell/CMenuToolBar.h"
#include "shell/CQzTabedReBar.h"
#include "shell/MainFrameHooks.h"
#include "shell/RecentFileList.h"
#include "shell/ShellResources.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QToolButton>

#include <memory>
#include <vector>


namespace {

constexpr QSize kSmallBitmap(16, 15);
// Toolbar images are drawn on this grey, which shows as transparent.
const QColor kMaskColour(192, 192, 192);
constexpr int32_t kRecentFileFirstId = MenuNode::kRecentFileId;

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

void PostCommand(CMainFrm& frame, int32_t id)
{
    // The command is posted to the frame window, not run inside the Qt signal.
    frame.FrameWindow().Post(WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

void ShowHelpText(CMainFrm& frame, int32_t id)
{
    std::string text;
    // An id with no help string clears the pane instead of leaving stale text.
    if (!frame.Engine().MenuFile().GetHelpString(id, text))
        text.clear();
    frame.SetPaneTextFit(0, text);
}

// ---- Recent files ----

void FillRecentFiles(CMainFrm& frame, QMenu* menu, QAction* placeholder)
{
    // Items from the previous fill are found by their kespRecentFile property and removed with
    // deleteLater, since this runs from the menu's own aboutToShow signal.
    for (QAction* action : menu->actions()) {
        if (action->property("kespRecentFile").isValid()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const std::vector<std::string>& files = GetRecentFileList().Files();
    // The disabled placeholder shows only when the list is empty. File items are inserted before
    // it, so they stay in list order.
    placeholder->setVisible(files.empty());
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        // The first file gets "&1 " followed by its path with native separators, so the keys 1, 2,
        // ... pick files.
        auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(ToQt(files[i]))), menu);
        action->setProperty("kespRecentFile", kRecentFileFirstId + i);
        // Only the index is captured. OpenRecentFile reads the list again when the item is
        // triggered and ignores an index past its end.
        QObject::connect(action, &QAction::triggered, menu, [&frame, i] { OpenRecentFile(frame, i); });
        menu->insertAction(placeholder, action);
    }
}

// ---- Menus ----

template <typename Container>
void AddCommandItem(CMainFrm& frame, Container* container, const MenuNode& node)
{
    // Serves both QMenu and QMenuBar, since both offer addAction.
    QAction* action = container->addAction(ToQt(node.Label()));
    const int32_t id = node.CommandId();
    QObject::connect(action, &QAction::triggered, container, [&frame, id] { PostCommand(frame, id); });
    QObject::connect(action, &QAction::hovered, container, [&frame, id] { ShowHelpText(frame, id); });
}

void BuildPopup(CMainFrm& frame, QMenu* menu, const MenuNode& popup)
{
    // Leaving a menu clears the help text that hovering put in pane 0.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [&frame] { frame.SetPaneTextFit(0, {}); });
    for (const auto& child : popup.Children()) {
        switch (child->GetKind()) {
        case MenuNode::kPopup:
            BuildPopup(frame, menu->addMenu(ToQt(child->Label())), *child);
            break;
        case MenuNode::kSeparator:
            menu->addSeparator();
            break;
        case MenuNode::kRecentFiles: {
            QAction* placeholder = menu->addAction(ToQt(child->Label()));
            placeholder->setEnabled(false);
            QObject::connect(menu, &QMenu::aboutToShow, menu,
                             [&frame, menu, placeholder] { FillRecentFiles(frame, menu, placeholder); });
            // Filled once now and again on each aboutToShow, so the menu follows changes to the
            // list.
            FillRecentFiles(frame, menu, placeholder);
            break;
        }
        case MenuNode::kCommand:
            AddCommandItem(frame, menu, *child);
            break;
        }
    }
}

void BuildMenus(CMainFrm& frame, const MenuNode& root)
{
    QMenuBar* bar = frame.menuBar();
    // Cleared first, so calling this again replaces the old menus instead of adding to them.
    bar->clear();
    // Top-level separators and recent-file nodes are skipped; only popups and commands appear on
    // the bar.
    for (const auto& pullDown : root.Children()) {
        if (pullDown->GetKind() == MenuNode::kPopup)
            BuildPopup(frame, bar->addMenu(ToQt(pullDown->Label())), *pullDown);
        else if (pullDown->GetKind() == MenuNode::kCommand)
            AddCommandItem(frame, bar, *pullDown);  // a pull-down without items is a plain command
    }
}

// ---- Toolbars ----

// A resource name, or a file path when the name holds a "."; brought to the button bitmap size with
// its pixels picked, not blended. A file the menu file names that is not a sound bitmap is refused with
// a message in the text window.
QPixmap LoadButtonBitmap(CMainFrm& frame, const std::string& name)
{
    const bool isFile = name.find('.') != std::string::npos;
    // For example, "open" loads the resource :/kespcad/icons/open.bmp, while "tb.bmp" is read as a
    // file path.
    const QString path = isFile ? ToQt(name) : ":/kespcad/icons/" + ToQt(name) + ".bmp";
    CDib bitmap;
    if (!bitmap.LoadFile(path)) {
        // Only a missing or bad file is reported; a missing resource just leaves the button
        // without an image of its own.
        if (isFile)
            frame.PrintMessage("Toolbar image " + name + ": " + bitmap.LastError());
        return {};
    }
    if (!bitmap.Resize(kSmallBitmap.width(), kSmallBitmap.height()))
        return {};
    QPixmap pixmap = QPixmap::fromImage(bitmap.GetBitmap());
    // Pixels of exactly RGB 192,192,192 become transparent through the mask.
    pixmap.setMask(pixmap.createMaskFromColor(kMaskColour, Qt::MaskInColor));
    return pixmap;
}

Qt::ToolBarArea AreaOf(ToolbarDef::DockSide side)
{
    switch (side) {
    case ToolbarDef::kLeft:
        return Qt::LeftToolBarArea;
    case ToolbarDef::kRight:
        return Qt::RightToolBarArea;
    case ToolbarDef::kBottom:
        return Qt::BottomToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

void AddButtons(CMainFrm& frame, CMenuToolBar* toolbar, const ToolbarDef& def, bool withText)
{
    QIcon firstImage;
    for (const ToolbarButtonDef& button : def.buttons) {
        if (button.kind == ToolbarButtonDef::kSeparator) {
            toolbar->addSeparator();
            continue;
        }
        const int32_t id = button.commandId;
        if (button.kind == ToolbarButtonDef::kLayerList) {
            auto* combo = new QComboBox(toolbar);
            combo->setFixedWidth(200);
            combo->setToolTip(ToQt(GetLangString("CurrentLayer", "当前图层", false)));  // the parser's tip
            toolbar->addWidget(combo);
            // Only the first layer list on a toolbar becomes its LayerList and posts
            // WM_CAD_LAYERCOMBO_CHANGED; any later one is shown but not connected.
            if (!toolbar->LayerList()) {
                toolbar->SetLayerList(combo, [&frame] { frame.FrameWindow().Post(WM_CAD_LAYERCOMBO_CHANGED, 0, 0); });
            }
            continue;
        }
        QIcon icon(LoadButtonBitmap(frame, button.smallIcon));
        // A button whose image fails takes the first image loaded earlier on this toolbar. Buttons
        // before any loaded image get an empty icon.
        if (icon.isNull())
            icon = firstImage;
        else if (firstImage.isNull())
            firstImage = icon;
        // Tabbed toolbars (withText) show the label beside the icon when there is one. Otherwise
        // the tip becomes the action's text and only the icon shows.
        QAction* action = toolbar->addAction(icon, ToQt(withText && !button.label.empty() ? button.label : button.tip));
        action->setToolTip(ToQt(button.tip));
        QObject::connect(action, &QAction::triggered, toolbar, [&frame, id] { PostCommand(frame, id); });
        if (auto* toolButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) {
            toolButton->setToolButtonStyle(withText && !button.label.empty() ? Qt::ToolButtonTextBesideIcon
                                                                             : Qt::ToolButtonIconOnly);
        }
        toolbar->AddCommandAction(id, action);
    }
}

std::vector<QPointer<CMenuToolBar>> BuildToolbars(CMainFrm& frame, const MenuFileManager& menuFile)
{
    // QPointer entries turn null if a toolbar is deleted later, and the engine handlers check for
    // that.
    std::vector<QPointer<CMenuToolBar>> made;
    // One tabbed rebar holds every tabbed toolbar. It is added at the top even when empty, and
    // then hidden.
    auto* tabbedBar = new CQzTabedReBar(&frame);
    for (const auto& def : menuFile.Toolbars()) {
        if (def->buttons.empty())
            continue;  // no window
        const bool tabbed = def->placement == ToolbarDef::kTabbed;
        auto* toolbar = new CMenuToolBar(ToQt(def->caption), tabbed ? tabbedBar : static_cast<QWidget*>(&frame));
        toolbar->setIconSize(kSmallBitmap);
        toolbar->SetStatusHandlers(
            [&menuFile](int32_t id, std::string& text) { return menuFile.GetHelpString(id, text); },
            [&frame](const std::string& text) { frame.SetPaneTextFit(0, text); });
        AddButtons(frame, toolbar, *def, tabbed);
        made.emplace_back(toolbar);
        if (tabbed) {
            toolbar->setMovable(false);
            tabbedBar->AddBar(toolbar, def->caption);
        } else if (def->placement >= 1) {
            frame.addToolBar(AreaOf(def->dockSide), toolbar);
            toolbar->setVisible(def->show);
        } else {
            toolbar->hide();  // made, not docked
        }
    }
    frame.addToolBar(Qt::TopToolBarArea, tabbedBar);
    if (tabbedBar->Tabs().count() == 0)
        tabbedBar->hide();
    return made;
}

void ConnectToolbarsToEngine(CMainFrm& frame, std::vector<QPointer<CMenuToolBar>> toolbars)
{
    // Shared, so the check handler and its queued copies use one list without copying it.
    auto shared = std::make_shared<std::vector<QPointer<CMenuToolBar>>>(std::move(toolbars));
    MenuFileManager& menuFile = frame.Engine().MenuFile();
    menuFile.SetButtonCheckHandler([shared](int32_t id, bool checked) {
        auto check = [shared, id, checked] {
            for (const QPointer<CMenuToolBar>& toolbar : *shared) {
                if (toolbar && toolbar->SetButtonChecked(id, checked))
                    return;
            }
        };
        // The manager may call this from another thread. In that case widgets are touched only in
        // a call queued to the application's thread.
        if (QThread::currentThread() == qApp->thread())
            check();
        else
            QMetaObject::invokeMethod(qApp, check, Qt::QueuedConnection);
    });
    // The first toolbar with a layer list supplies the layer text; without one, no source is set.
    QPointer<QComboBox> layerList;
    for (const QPointer<CMenuToolBar>& toolbar : *shared) {
        if (toolbar && toolbar->LayerList()) {
            layerList = toolbar->LayerList();
            break;
        }
    }
    if (!layerList)
        return;
    menuFile.SetLayerTextSource([layerList](std::string& text) {
        // False when the combo is gone or has no selection (index -1).
        if (!layerList || layerList->currentIndex() < 0)
            return false;
        text = layerList->currentText().toStdString();
        return true;
    });
}

}  // namespace

bool LoadMenuFile(CommandEngine& engine, const std::string& path)
{
    InitShellResources();
    return engine.MenuFile().Load(path);
}

void BuildMenuBar(CMainFrm& frame)
{
    MenuFileManager& menuFile = frame.Engine().MenuFile();
    // Ids are assigned before anything is built, because every menu and toolbar action captures
    // its id when it is created.
    menuFile.AssignCommandIds(MenuFileManager::kFirstCommandId);
    BuildMenus(frame, menuFile.Root());
    ConnectToolbarsToEngine(frame, BuildToolbars(frame, menuFile));
}

void OpenRecentFile(CMainFrm& frame, int index)
{
    const std::vector<std::string>& files = GetRecentFileList().Files();
    if (index < 0 || index >= static_cast<int>(files.size()))
        return;
    // The path is handed over whole, never pasted into a command line: quotes, "^C" or blanks in a
    // file name cannot become commands.
    const std::string path = files[static_cast<size_t>(index)];
    frame.Engine().RunCommandWithArgument("open", path);
}

void InstallMenuBarHooks()
{
    // Loading and building happen together, in this order, each time the frame calls the hook.
    GetMainFrameHooks().buildMenus = [](CMainFrm& frame) {
        LoadMenuFile(frame.Engine());
        BuildMenuBar(frame);
    };
}
