// The dialogs that the trace commands run through CmdDoModal, as plain settings.
//
// The trace core makes no window: a command asks the dialog factory for the dialog by name, fills the
// settings below and runs it on the UI thread, where the tracing dialogs' library (traceui) shows the
// window and copies the user's choice back. Without that library the plain dialog answers Cancel.
#pragma once

#include "engine/CommandDialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class GxImage;

// The factory names under which traceui registers the windows.
inline constexpr const char* kSetParameterDialog = "CSetParameterDlg";
inline constexpr const char* kSelectLayerBasisDialog = "CSelectLayerBasisDlg";
inline constexpr const char* kTracePreferencesDialog = "CParameterDlg";

inline constexpr int32_t kDialogOk = 1;
inline constexpr int32_t kDialogCancel = 2;

// The Set Parameter dialog: the tracing options of TraceSettings, with a preview of the source image.
class SetParameterDialog : public CommandDialog {
public:
    // The answer of its Run button (run mode 2).
    static constexpr int32_t kRun = 6;

    int32_t DoModal() override { return kDialogCancel; }

    GxImage* sourceImage = nullptr;
    // 1: a background image is there to trace; 2: only the options can be set.
    int32_t rasterMode = 1;
    // 1: OK (labelled "Run") ends the dialog; 2: OK keeps the options and a Run button traces.
    int32_t runMode = 1;
    // The grey histogram of the source image (256 bins, the largest 80).
    std::array<uint8_t, 256> histogram{};
};

// The choice of the width series by which the layers are separated.
class SelectLayerBasisDialog : public CommandDialog {
public:
    int32_t DoModal() override { return kDialogCancel; }

    // The chosen width series.
    std::string name;
};

// The preferences sheet: caption, first page and type.
class TracePreferencesDialog : public CommandDialog {
public:
    int32_t DoModal() override { return kDialogCancel; }

    std::string caption;
    int32_t firstPage = 0;
    int32_t type = 0;
};

// The registered dialog of that name when it is of type T, otherwise the plain T.
template <class T>
std::unique_ptr<T> MakeTraceDialog(const char* name)
{
    std::unique_ptr<CommandDialog> made = MakeCommandDialog(name);
    if (auto* typed = dynamic_cast<T*>(made.get())) {
        made.release();
        return std::unique_ptr<T>(typed);
    }
    return std::make_unique<T>();
}
