/*
 * Registers the raster processing commands. Each one opens the processing dialog on a fresh
 * parameter object and, after OK with an effect, processes the current database's raster under an
 * undo record. RunPage opens the modify session with BeginModify, and every later path closes it
 * with EndModify, which is true only when processing succeeded and the undo record was pushed.
 * ProcessWithUndo restores the captured picture when processing fails or is cancelled.
 */
#include "raster/RasterProcessCommands.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/ImageUndoRecord.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandApi.h"
#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandFrame.h"
#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "raster/RasterProcess.h"
#include "raster/RasterProcessDialogs.h"

#include <memory>

namespace {

struct PageCommand {
    const char* captionKey;
    const char* caption;
    uint32_t templateId;
    // Set only for fill holes here. RunPage refuses a non-empty picture of any other depth before
    // it opens the dialog.
    bool blackAndWhiteOnly = false;  // works on the ink of a 1-bit picture
};

// Processes the whole raster after capturing it. The old picture comes back when the processing
// fails, so that the raster holds what it held before; false then.
bool ProcessWithUndo(DrawingDatabase& database, GxImage& image, RasterProcess& process)
{
    CmdPrint(GetLangString("SaveUndo", "保存Undo数据", true) + "...");
    auto record = std::make_unique<ImageUndoRecord>();
    // If the picture cannot be captured nothing is processed, because the change could not be
    // undone.
    if (!record->Capture(image, ImageUndoRecord::kImageChanged, true)) {
        CmdBeep();
        database.EndModify(false);
        return false;
    }
    CommandEngine* engine = GetCommandEngine();
    // The command engine is passed as the progress sink, so processing the whole picture reports
    // progress and polls for cancellation through it.
    if (process.Process(&image.Raster(), nullptr, nullptr, engine)) {
        // The undo stack takes the record only on success; on failure the record restores the
        // picture through Undo and is destroyed when the function returns.
        database.PushUndo(record.release());
        database.EndModify(true);
        if (engine)
            engine->RefreshView(true);
        return true;
    }
    // Several operations change the raster before they can fail (or be cancelled).
    database.EndModify(false);
    record->Undo(database);
    if (engine)
        engine->RefreshView(true);
    return false;
}

CommandResult RunPage(const PageCommand& command, std::unique_ptr<RasterProcess> process)
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    GxImage* image = database->BeginModify();
    RasterImage& raster = image->Raster();
    // An empty picture passes this check and still opens the dialog.
    if (command.blackAndWhiteOnly && !raster.IsEmpty() && raster.BitsPerPixel() != 1) {
        // Its preview and its result would be nothing: say what the picture needs instead.
        database->EndModify(false);
        CmdBeepPrint(GetLangString("FillHolesNeedsBW", "填充孔洞只用于黑白图像，请先二值化(rasthreshold)", true).c_str());
        return CMD_OK;
    }
    if (!raster.IsEmpty() && raster.BitsPerPixel() > 1) {
        uint8_t histogram[256];
        raster.GetHistogram(histogram, nullptr);
    }
    auto dialog = MakeCommandDialogAs<RasterProcessDialog>(kRasterProcessDialog);
    dialog->raster = &raster;
    dialog->caption = GetLangString(command.captionKey, command.caption, false);
    dialog->templateId = command.templateId;
    dialog->process = process.get();
    // Cancelling, or confirming without an effect, leaves the picture untouched. Examples are
    // brightness and contrast both 0, or the fill-holes text "0".
    if (CmdDoModal(*dialog) != IDOK || !process->HasEffect()) {
        database->EndModify(false);
        return CMD_OK;
    }
    // The command returns CMD_OK whether processing succeeded or not.
    ProcessWithUndo(*database, *image, *process);
    return CMD_OK;
}

} // namespace

CommandResult RasThresholdCommand()
{
    return RunPage({"ThresholdDlgCaption", "Thresholding", kThresholdPageId}, std::make_unique<ThresholdProcess>());
}

CommandResult DynamicThresholdCommand()
{
    return RunPage({"RasterSmartThreshold", "&Dynamic Threshold...", kDynamicThresholdPageId},
                   std::make_unique<DynamicThresholdProcess>());
}

CommandResult RasterBrightCommand()
{
    return RunPage({"AdjustBrightnessContrast", "Adjust brightness and contrast", kBrightContrastPageId},
                   std::make_unique<BrightContrastProcess>());
}

CommandResult RasterColorReplaceCommand()
{
    return RunPage({"ColorRep", "Color replace", kColorReplacePageId}, std::make_unique<ColorReplaceProcess>());
}

CommandResult RasFillCommand()
{
    // The only command marked black-and-white only.
    return RunPage({"MainActFillHolesHint", "Fill Holes", kFillHolesPageId, true}, std::make_unique<FillHolesProcess>());
}

CommandResult RasFilFastCommand()
{
    return RunPage({"MainActFilterFastHint", "Median filter", kMedianFilterPageId},
                   std::make_unique<MedianFilterProcess>());
}

CommandResult RasFilterTmpCommand()
{
    return RunPage({"Filter", "Filter", kFilterTemplatePageId}, std::make_unique<TemplateProcess>());
}

void RegisterRasterProcessCommands(CommandCatalog& catalog)
{
    // These are the command-line names; rasthreshold is also the command that the fill-holes
    // refusal message suggests.
    catalog.Add("rasthreshold", &RasThresholdCommand);
    catalog.Add("dynamicthreshold", &DynamicThresholdCommand);
    catalog.Add("rasterbright", &RasterBrightCommand);
    catalog.Add("rastercolorreplace", &RasterColorReplaceCommand);
    catalog.Add("rasfill", &RasFillCommand);
    catalog.Add("rasfilfast", &RasFilFastCommand);
    catalog.Add("rasfiltertmp", &RasFilterTmpCommand);
}
