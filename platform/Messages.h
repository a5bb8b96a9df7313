// Numbers of the messages that pass between threads and windows. Every message number of the
// program is named here, once.
#pragma once

#include <cstdint>

// Standard message numbers that the program's own queues and filters use.
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// Application messages of kespcad.
constexpr uint32_t WM_CAD_PROGRESS_BEGIN = 0x8007;
constexpr uint32_t WM_CAD_PROGRESS_POS = 0x8008;
constexpr uint32_t WM_CAD_PROGRESS_END = 0x8009;
constexpr uint32_t WM_CAD_REGEN = 0x801A;        // to the redraw thread: render the background picture, then repaint
constexpr uint32_t WM_CAD_REGEN_QUIET = 0x801B;  // the same without asking for a repaint
constexpr uint32_t WM_CAD_PROCESS_RESULT = 0x8064;
constexpr uint32_t WM_CAD_STEP_PROGRESS = 0x80AF;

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
