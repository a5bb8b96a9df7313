// The places where the shell's other windows and services join the main frame. Each installs its
// function when the shell starts (the menu builder, the Property and Layers views, the scanner bridge);
// a frame built without them, as in tests, uses the small default named below.
//
// - buildMenus: the menu file, the menu bar, the toolbars and the accelerators, built once the commands
//   are registered (default: none).
// - createPropertyView, createLayerView: the Property and Layers tabs of the Ctrl bar; a Property view
//   that is also an EngineObserver becomes the engine's observer once the first drawing exists.
//   Default: an empty page.
// - startScanner, endScanner, scanner, scannerMessage: the scanner bridge (started with the frame, ended
//   when it closes; WM_CAD_SCANNER, and every message of the frame window first, so the TWAIN source's
//   events arrive; true consumes the message). Default: none.
// - quickSave: the quick-save command run when the user answers Yes at close. Default: saves to the
//   project path, or asks for one with a file dialog.
// - openProject, openBackgroundImage: the file named on the command line (timer 7). Default: loads the
//   project (a failure leaves a new drawing and says so) or the background image.
// - snapDialog: the object-snap dialog, modal; IDOK or IDCANCEL. Default: none (IDCANCEL).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CMainFrm;
class QWidget;

struct MainFrameHooks {
    std::function<void(CMainFrm&)> buildMenus;
    std::function<QWidget*(CMainFrm&)> createPropertyView;
    std::function<QWidget*(CMainFrm&)> createLayerView;
    std::function<void(CMainFrm&)> startScanner;
    std::function<void(CMainFrm&)> endScanner;
    std::function<intptr_t(CMainFrm&, uintptr_t request)> scanner;
    std::function<bool(CMainFrm&, uint32_t msg, uintptr_t wParam, intptr_t lParam)> scannerMessage;
    std::function<void(CMainFrm&)> quickSave;
    std::function<int(CMainFrm&, const std::string& path)> openProject;
    std::function<bool(CMainFrm&, const std::string& path)> openBackgroundImage;
    std::function<int32_t(CMainFrm&)> snapDialog;
};

// The process's hooks, with the defaults filled in.
MainFrameHooks& GetMainFrameHooks();
