// The tracing progress dialog as the trace run asks for it: made on the command thread as plain
// settings, the window itself (CTraceProgressDlg) made and run on the UI thread by DoModal.
#pragma once

#include "trace/TraceProgressDialog.h"

class TraceProgressDialogRunner : public TraceProgressDialog {
public:
    int32_t DoModal() override;
};

// Makes the trace run use the progress window; the program calls it at start.
void RegisterTraceProgressDialog();
