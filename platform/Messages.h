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
// Mouse messages: lParam holds the view client pixel (x low, y high, signed 16-bit halves; the
// wheel's is a screen position), wParam the MK_ key state (the wheel's delta in its high half).
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uintptr_t MK_LBUTTON = 0x01;
constexpr uintptr_t MK_RBUTTON = 0x02;
constexpr uintptr_t MK_SHIFT = 0x04;
constexpr uintptr_t MK_CONTROL = 0x08;
constexpr uintptr_t MK_MBUTTON = 0x10;
constexpr int32_t WHEEL_DELTA = 120;

// The lParam of a mouse message for a pixel, and back.
constexpr intptr_t MakeMousePosition(int32_t x, int32_t y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}
constexpr int32_t MouseX(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int32_t MouseY(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
// The wParam of a wheel turn: the delta (a multiple of WHEEL_DELTA, positive away from the user)
// over the key state.
constexpr uintptr_t MakeWheelParam(int32_t delta, uintptr_t keys)
{
    return (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | (keys & 0xFFFF);
}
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
constexpr uint32_t WM_CAD_SHOW_BAR = 0x800C;         // to the frame: wParam show flag, lParam the bar
constexpr uint32_t WM_CAD_TOGGLE_CTRL_BAR = 0x800D;
constexpr uint32_t WM_CAD_DO_MODAL = 0x800E;          // lParam the dialog; answers its result
constexpr uint32_t WM_CAD_CALL_ON_UI = 0x8010;        // wParam argument, lParam function; answers its result
constexpr uint32_t WM_CAD_TOGGLE_MODE = 0x8011;       // wParam 2 ortho, 3 object snap, 4 hover highlight
constexpr uint32_t WM_CAD_PANE_DBLCLK = 0x8012;       // status bar to the frame: wParam pane
constexpr uint32_t WM_CAD_PANE_MENU = 0x8013;         // wParam pane, lParam the click's screen point
constexpr uint32_t WM_CAD_DRAW_PANE = 0x8014;         // lParam what to draw an owner-drawn pane with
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
constexpr uint32_t WM_CAD_NOTIFY_OBSERVERS = 0x8026;
constexpr uint32_t WM_TWAIN_SOURCE_EVENT = 0x8027;   // a TWAIN source to its application's window: wParam the
                                                      // TWAIN message (transfer ready, close request), lParam the source's id  // wParam the event (4 selection, 5 started, 6 ended)
constexpr uint32_t WM_CAD_PROCESS_RESULT = 0x8064;   // wParam the result code below
constexpr uint32_t WM_CAD_DIALOG_START = 0x80A0;     // a progress dialog to itself once shown: start the work
constexpr uint32_t WM_CAD_STEP_TITLE = 0x80AA;       // lParam the step text (const char*)
constexpr uint32_t WM_CAD_STEP_PROGRESS = 0x80AF;    // wParam the position 0..100
constexpr uint32_t WM_CAD_STEP_DONE = 0x80B4;
constexpr uint32_t WM_CAD_PREVIEW_DBLCLK = 0x8384;  // preview control to its parent: a left double click without a callback

// wParam of a WM_CLOSE that a command posts to the frame (quit) after it asked to save: the frame
// closes once that command has ended, and does not ask to save again.
constexpr uintptr_t CLOSE_SAVE_ASKED = 1;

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
