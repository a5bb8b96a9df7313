// The command engine: owner of one drawing database, its progress sink and its redraw thread.
//
// This is the engine as far as the drawing and the display need it: the database, the session context
// that names this engine, the redraw thread that renders the display's exact background picture, the
// progress reporting, the prompt and the view refresh. The command thread, the command registry,
// input requests and the main frame join it later; until a main frame exists every call that would
// reach it does nothing.
#pragma once

#include "drawing/DrawingDatabase.h"
#include "engine/RedrawThread.h"
#include "engine/SessionContext.h"
#include "shell/ProgressSink.h"

#include <cstdint>
#include <string>

class CommandEngine : public ProgressSink {
public:
    // Gives the database's view a display device that halts this engine's redraw thread around every
    // change of its display list. The redraw thread is started by the main frame.
    CommandEngine();
    // Stops the redraw thread, then stops being the current engine of the process and of the
    // destroying thread.
    ~CommandEngine() override;
    CommandEngine(const CommandEngine&) = delete;
    CommandEngine& operator=(const CommandEngine&) = delete;

    DrawingDatabase& Database() { return database_; }
    const DrawingDatabase& Database() const { return database_; }
    // The context that makes this engine (and its database) current for a thread.
    SessionContext& Context() { return context_; }
    RedrawThread& GetRedrawThread() { return redrawThread_; }

    // Shows the text as the prompt of the command line.
    void ShowPrompt(const std::string& text);
    const std::string& Prompt() const { return prompt_; }
    // Echoes the prompt and the typed text into the command history and clears both.
    void FlushCommandLine();
    // Arms a timer of the main frame (the display arms timer 6, the background pass, with 50 ms).
    void SetFrameTimer(int32_t timerId, int32_t milliseconds);
    // Marks the view's background incomplete when asked to, repaints the view and, when grips or the
    // drawing changed, tells the observers; the drawing-changed flag is cleared in every case.
    void RefreshView(bool redraw);

    // Set by DrawingDatabase::PushUndo, cleared by RefreshView.
    uint8_t drawingChanged = 0;

    // ---- The engine as progress sink: the status bar's progress bar ----
    void BeginProgress(const char* label, int32_t range);
    void EndProgress();
    bool IsCancelled() override { return false; }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t, uintptr_t, intptr_t) override {}
    void PostMsg(uint32_t, uintptr_t, intptr_t) override {}
    void BeginStep(const char* text, int32_t range) override { BeginProgress(text, range); }
    void StepTo(const char*, int32_t) override {}
    void SetPos(int32_t) override {}
    void StepIt(int32_t) override;
    void EndStep(const char*) override { EndProgress(); }
    int32_t ProgressRange() const { return progressRange_; }
    int32_t ProgressSteps() const { return progressSteps_; }

private:
    // Declared first: it outlives the database, whose clearing halts it.
    RedrawThread redrawThread_;
    SessionContext context_;
    DrawingDatabase database_;
    std::string prompt_;
    int32_t progressRange_ = 0;
    int32_t progressSteps_ = 0;
};
