#include "trace/TraceCommands.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "engine/CommandApi.h"
#include "engine/CommandCatalog.h"
#include "engine/SessionContext.h"
#include "trace/SeparateLayersByWidth.h"
#include "trace/TraceDialogs.h"
#include "trace/TraceRun.h"
#include "trace/TraceText.h"

namespace {

// The background image when it holds a picture to trace; a new drawing has an empty one.
GxImage* BackgroundRaster(GxImage* image)
{
    return image && image->HasRaster() ? image : nullptr;
}

// The dialog set up for the background image of the database, which BeginModify has handed over.
std::unique_ptr<SetParameterDialog> MakeParameterDialog(GxImage* image)
{
    std::unique_ptr<SetParameterDialog> dialog = MakeTraceDialog<SetParameterDialog>(kSetParameterDialog);
    dialog->sourceImage = image;
    if (image) {
        image->Raster().GetHistogram(dialog->histogram.data(), nullptr);
        dialog->rasterMode = 1;
    } else {
        dialog->rasterMode = 2;
    }
    return dialog;
}

// Says that there is nothing to trace, ends the modification and fails the command.
CommandResult NoBackgroundToTrace(DrawingDatabase& database)
{
    database.EndModify(true);
    CmdPrint(TraceText("TraceNoImageMsg", "There is no background image to trace; insert one with insertimage."));
    return kTraceRunFailed;
}

} // namespace

CommandResult TraceCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return kTraceRunFailed;
    GxImage* image = BackgroundRaster(database->BeginModify());
    if (!image)
        return NoBackgroundToTrace(*database);
    std::unique_ptr<SetParameterDialog> dialog = MakeParameterDialog(image);
    dialog->runMode = 1;
    if (CmdDoModal(*dialog) == kDialogOk)
        return RunTrace(*database, *image);  // RunTrace ends the modification
    database->EndModify(true);
    return kTraceRunFailed;
}

CommandResult TraceSetCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return kTraceRunFailed;
    GxImage* image = BackgroundRaster(database->BeginModify());
    if (!image)
        return NoBackgroundToTrace(*database);
    std::unique_ptr<SetParameterDialog> dialog = MakeParameterDialog(image);
    CmdDoModal(*dialog);
    database->EndModify(true);
    return CMD_OK;
}

CommandResult TraceParamCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return kTraceRunFailed;
    GxImage* image = BackgroundRaster(database->BeginModify());
    std::unique_ptr<SetParameterDialog> dialog = MakeParameterDialog(image);
    dialog->runMode = 2;
    if (CmdDoModal(*dialog) == SetParameterDialog::kRun && dialog->rasterMode == 1 && image)
        return RunTrace(*database, *image);
    database->EndModify(true);
    return kTraceRunFailed;
}

CommandResult TracePerfCommand()
{
    // Widgets live on the UI thread only, so the sheet runs there too, while the command waits.
    std::unique_ptr<TracePreferencesDialog> sheet = MakeTraceDialog<TracePreferencesDialog>(kTracePreferencesDialog);
    sheet->caption = TraceText("PreferDlgCap", "Preferences");
    CmdDoModal(*sheet);
    return CMD_OK;
}

void RegisterTraceCommands(CommandCatalog& catalog)
{
    catalog.Add("trace", &TraceCommand);
    catalog.Add("traceset", &TraceSetCommand);
    catalog.Add("traceparam", &TraceParamCommand);
    catalog.Add("traceperf", &TracePerfCommand);
    catalog.Add("seperatelayers", &SeparateLayersCommand);
}
