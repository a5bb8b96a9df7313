// The tracing dialogs as the trace commands ask for them: plain settings made on the command thread,
// the window made and run on the UI thread by DoModal.
#pragma once

#include "trace/TraceDialogs.h"

class SetParameterDialogRunner : public SetParameterDialog {
public:
    int32_t DoModal() override;
};

class SelectLayerBasisDialogRunner : public SelectLayerBasisDialog {
public:
    int32_t DoModal() override;
};

class TracePreferencesDialogRunner : public TracePreferencesDialog {
public:
    int32_t DoModal() override;
};

// Registers the tracing dialogs' windows with the command dialog factory; the program calls it at start.
void RegisterTraceDialogs();
