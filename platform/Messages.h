// Numbers of the messages that pass between threads and windows. Every message number of the
// program is named here, once.
#pragma once

#include <cstdint>

// Standard message numbers that the program's own queues and filters use.
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// Application messages of kespcad.
constexpr uint32_t WM_CAD_RUN_COMMAND = 0x8002;       // to the command thread: run the pending command name
constexpr uint32_t WM_CAD_STATUS_TEXT = 0x8004;       // to the frame: wParam pane, lParam text
constexpr uint32_t WM_CAD_COMMAND_DONE = 0x8005;      // to the view: wParam the command's result
constexpr uint32_t WM_CAD_INPUT_REQUEST = 0x8006;     // to the frame: wParam 1 begins, 0 ends the input request
constexpr uint32_t WM_CAD_PROGRESS_BEGIN = 0x8007;
constexpr uint32_t WM_CAD_PROGRESS_POS = 0x8008;
constexpr uint32_t WM_CAD_PROGRESS_END = 0x8009;
constexpr uint32_t WM_CAD_TREEBAR_CLICK = 0x800A;
constexpr uint32_t WM_CAD_REFRESH_DISPLAY = 0x800B;
constexpr uint32_t WM_CAD_TOGGLE_CTRL_BAR = 0x800D;
constexpr uint32_t WM_CAD_DO_MODAL = 0x800E;          // lParam the dialog; answers its result
constexpr uint32_t WM_CAD_CALL_ON_UI = 0x8010;        // wParam argument, lParam function; answers its result
constexpr uint32_t WM_CAD_TOGGLE_MODE = 0x8011;       // wParam 2 ortho, 3 object snap, 4 hover highlight
constexpr uint32_t WM_CAD_INIT_PANES = 0x8015;
constexpr uint32_t WM_CAD_LAYERCOMBO_CHANGED = 0x8016;
constexpr uint32_t WM_CAD_SET_CMDLINE_ROWS = 0x8017;
constexpr uint32_t WM_CAD_TREEBAR_CHANGED = 0x8018;
constexpr uint32_t WM_CAD_UPDATE_TITLE = 0x8019;
constexpr uint32_t WM_CAD_REGEN = 0x801A;        // to the redraw thread: render the background picture, then repaint
constexpr uint32_t WM_CAD_REGEN_QUIET = 0x801B;  // the same without asking for a repaint
constexpr uint32_t WM_CAD_SCANNER = 0x801C;           // wParam 0 select the TWAIN source, 1 acquire
constexpr uint32_t WM_CAD_DYNINPUT_NEXT = 0x801D;
constexpr uint32_t WM_CAD_DYNINPUT_ANGLE = 0x801E;
constexpr uint32_t WM_CAD_KEYWORD_MENU = 0x801F;
constexpr uint32_t WM_CAD_TREELIST_ENDEDIT = 0x8020;  // lParam the TreeListEditInfo; non-zero accepts the text
constexpr uint32_t WM_CAD_TREELIST_DBLCLK = 0x8021;   // lParam the TreeListEditInfo with the cell's text
constexpr uint32_t WM_CAD_LAYER_STATE_CHANGED = 0x8022;  // lParam the TreeListEditInfo; non-zero accepts
constexpr uint32_t WM_CAD_COMVIEW_ENDEDIT = 0x8023;
constexpr uint32_t WM_CAD_COMVIEW_DBLCLK = 0x8024;
constexpr uint32_t WM_CAD_NOTIFY_OBSERVERS = 0x8026;  // wParam the event (4 selection, 5 started, 6 ended)
constexpr uint32_t WM_CAD_PROCESS_RESULT = 0x8064;
constexpr uint32_t WM_CAD_STEP_PROGRESS = 0x80AF;
constexpr uint32_t WM_CAD_PREVIEW_DBLCLK = 0x8384;  // preview control to its parent: a left double click without a callback

// Result codes carried by WM_CAD_PROCESS_RESULT's wParam.
constexpr uintptr_t PROCESS_RESULT_OK = 0;
constexpr uintptr_t PROCESS_RESULT_NO_MEMORY = 2;
constexpr uintptr_t PROCESS_RESULT_CANCELLED = 10;
constexpr uintptr_t PROCESS_RESULT_EXCEPTION = 20;

// A Send() to a thread's message target, carried through that thread's queue; the platform layer
// handles it itself, handlers never see it.
constexpr uint32_t WM_PLATFORM_SEND = 0x7FFF;

// Application messages of the kesptools scan plug-in.
constexpr uint32_t WM_CAM_VIDEO_SIZE = 0x800A;  // camera view to its parent: wParam display width, lParam height
constexpr uint32_t WM_SCAN_STATUS = 0x8064;     // scan thread to the scanning dialog: wParam ScanStatus, lParam picture
