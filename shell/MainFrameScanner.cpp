#include "shell/MainFrameScanner.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxImage.h"
#include "drawing/ImageUndoRecord.h"
#include "drawing/LanguageTable.h"
#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"
#include "raster/OsVersion.h"
#include "raster/RasterImage.h"
#include "shell/CMainFrm.h"
#include "shell/MainFrameHooks.h"

#include <memory>

MainFrameScanner::MainFrameScanner(CommandEngine& engine, MessageTarget& frameWindow) : engine_(engine)
{
    parentWindow = &frameWindow;
}

MainFrameScanner::~MainFrameScanner()
{
    EndScannerThread();
}

void MainFrameScanner::StartScannerThread()
{
    if (theOsVersion.kind == OsVersion::kWindows95 || theOsVersion.kind == OsVersion::kWindows98OrMe) {
        TwainThreadProc(this);
        return;
    }
    if (!scannerThread_.joinable())
        scannerThread_ = std::thread([this] { TwainThreadProc(this); });
}

void MainFrameScanner::EndScannerThread()
{
    // A thread cannot be stopped from outside without leaving the manager half open, so a start-up
    // still finding scanners is waited for: it only opens the manager and asks for the default source.
    if (scannerThread_.joinable())
        scannerThread_.join();
}

intptr_t MainFrameScanner::OnScanner(uintptr_t request)
{
    const std::string waiting = GetLangString("INIT_SCAN", "扫描仪正在初始化", true) + "...";
    if (request == 0) {
        if (!IsReady()) {
            CmdBeepPrint(waiting.c_str());
            return 0;
        }
        CmdPrint(GetLangString("SEL_SCAN", "选择扫描仪", true));
        if (!SelectSource() && !AnySource())
            CmdBeepPrint((GetLangString("NoScannerFound", "没有找到扫描仪", true) + " !").c_str());
    } else if (request == 1) {
        if (!IsReady()) {
            CmdBeepPrint(waiting.c_str());
        } else if (!HasSource()) {
            CmdBeepPrint(GetLangString("NoScannerChosen", "没有选择扫描仪，请先选择扫描仪 !", false).c_str());
        } else {
            CmdPrint(GetLangString("ScanImage", "扫描图象", false));
            if (!Acquire(-1))
                CmdBeepPrint(GetLangString("NoSuchScanner", "该扫描仪不存在 !", false).c_str());
        }
    }
    return 0;
}

bool MainFrameScanner::AnySource()
{
    TW_IDENTITY first{};
    return CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &first);
}

bool MainFrameScanner::PreTranslateMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return ProcessMessage(TwainMessage{msg, wParam, lParam});
}

int MainFrameScanner::ShouldTransfer(const TW_IMAGEINFO&)
{
    return kTransfer;
}

void MainFrameScanner::ImageReceived(TW_HANDLE dib, const TW_IMAGEINFO&)
{
    RasterImage scanned;
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return;
    const auto* bytes = static_cast<const uint8_t*>(TwainLock(dib));
    const bool loaded = scanned.LoadFromHDIB(bytes, TwainSize(dib));
    TwainUnlock(dib);
    if (!loaded)
        return;  // LoadFromHDIB has told the user
    GxImage* image = database->BeginModify();
    if (!image) {
        database->EndModify(false);
        return;
    }
    CmdPrint(GetLangString("SaveUndo", "保存Undo数据", true) + "...");
    auto record = std::make_unique<ImageUndoRecord>();
    // Without the old picture's undo state the scan does not replace it.
    if (!record->Capture(*image, ImageUndoRecord::kImageChanged, true) || !scanned.MoveTo(&image->Raster())) {
        database->EndModify(false);
        return;
    }
    database->PushUndo(record.release());
    image->ForgetSource();  // the Property tab shows no file or scan of the picture replaced
    if (image->Raster().IsColor())
        image->Raster().ConvertToGray();
    // A page that carries its scanner's resolution lands at its true size in the drawing's unit; one
    // without keeps one drawing unit a pixel.
    if (image->HasRaster() && image->Raster().GetXPelsPerMeter() / 100.0 * 2.54 > 1.0)
        image->ScaleToResolution();
    else if (image->HasRaster())
        image->SetPixelSize(1.0, 1.0);
    database->EndModify(true);
    engine_.RefreshView(true);
}

namespace {

// The scanner part of the one main frame of the program.
std::unique_ptr<MainFrameScanner>& FrameScanner()
{
    static std::unique_ptr<MainFrameScanner> scanner;
    return scanner;
}

} // namespace

void InstallScannerBridge()
{
    MainFrameHooks& hooks = GetMainFrameHooks();
    hooks.startScanner = [](CMainFrm& frame) {
        FrameScanner() = std::make_unique<MainFrameScanner>(frame.Engine(), frame.FrameWindow());
        FrameScanner()->StartScannerThread();
    };
    hooks.endScanner = [](CMainFrm&) { FrameScanner().reset(); };
    hooks.scanner = [](CMainFrm&, uintptr_t request) -> intptr_t {
        return FrameScanner() ? FrameScanner()->OnScanner(request) : 0;
    };
    hooks.scannerMessage = [](CMainFrm&, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return FrameScanner() && FrameScanner()->PreTranslateMessage(msg, wParam, lParam);
    };
}
