/*
 * Supplies the default hooks for a main frame that has no other windows installed: quick save,
 * opening a project or a background image, and a snap dialog that always cancels.
 * GetMainFrameHooks builds them once into a function-local static, whose fields installers later
 * overwrite one by one.
 */
#include "shell/MainFrameHooks.h"

#include "drawing/FileErrorText.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "platform/Messages.h"
#include "raster/BackgroundImageCommands.h"
#include "shell/CMainFrm.h"

#include <QFileDialog>

namespace {

void DefaultQuickSave(CMainFrm& frame)
{
    DrawingDatabase& database = frame.Engine().Database();
    std::string path = database.Path();
    if (path.empty()) {
        path = QFileDialog::getSaveFileName(&frame, QString(), QString(), "KESP CAD (*.ksp)").toStdString();
        // A cancelled dialog gives an empty path, and then nothing is saved.
        if (path.empty())
            return;
    }
    // SaveProjectFile returns 0 on success. On failure the database's own error text is preferred,
    // with the last file-write error text as the fallback.
    if (database.SaveProjectFile(path) == 0)
        frame.FrameWindow().Post(WM_CAD_UPDATE_TITLE);
    else
        frame.ShowMessageBox(GetLangString("SaveFileFail", "保存文件失败", true) + ": " + path + "\n"
                                 + (database.SaveError().empty() ? FileWriteErrorText(LastProjectSaveError())
                                                                 : database.SaveError()),
                             MB_OK, 0);
}

int DefaultOpenProject(CMainFrm& frame, const std::string& path)
{
    CommandEngine& engine = frame.Engine();
    DrawingDatabase& database = engine.Database();
    const int code = database.LoadProjectFile(path);
    // A partial load keeps what was read and shows the database's message. Any other failure first
    // replaces the drawing with a new one.
    if (code == kProjectPartial) {
        frame.ShowMessageBox(database.LoadError() + "\n" + path, MB_OK, 0);
    } else if (code != kProjectOk) {
        database.New();
        frame.ShowMessageBox(GetLangString("OpenFileFail", "打开文件失败", true) + ": " + path, MB_OK, 0);
    }
    frame.FrameWindow().Post(WM_CAD_UPDATE_TITLE);  // the opened file's name, or none after a failure
    // Runs after every outcome, so the view matches whatever drawing the database now holds.
    database.RegenerateDrawing();
    engine.RefreshView(true);
    return code;
}

bool DefaultOpenBackgroundImage(CMainFrm& frame, const std::string& path)
{
    const bool loaded = OpenBackgroundImageFile(path) == CMD_OK;
    frame.Engine().RefreshView(true);
    return loaded;
}

MainFrameHooks MakeDefaults()
{
    MainFrameHooks hooks;
    hooks.quickSave = DefaultQuickSave;
    hooks.openProject = DefaultOpenProject;
    hooks.openBackgroundImage = DefaultOpenBackgroundImage;
    hooks.snapDialog = [](CMainFrm&) { return IDCANCEL; };
    return hooks;
}

}  // namespace

MainFrameHooks& GetMainFrameHooks()
{
    static MainFrameHooks hooks = MakeDefaults();
    return hooks;
}
