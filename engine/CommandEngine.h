// The command engine: the editor core that the main frame embeds.
//
// It owns the drawing database, the command thread (which runs one command at a time and is the
// session context), the redraw thread (which renders the display's background picture), the command
// input (input request, aliases, token queue and message filter) and the menu file's macros. It turns
// command texts (typed lines, menu and toolbar macros, accelerators) into runs of registered
// commands, hands each command's result back to the UI thread, refreshes the view, tells the
// observers about selection and command changes, and relays prompts, messages and progress from any
// thread to the command box, the text window and the status bar through messages to the frame. It is
// the program's progress sink: long operations inside commands show their progress in the status bar
// and are cancelled with Esc.
//
// Threads. The frame wires its windows in with AttachFrame and starts the threads with StartThreads;
// until then every operation that would reach a window does nothing (a database used on its own, in
// tests, works without a frame). Operations marked "UI thread" run on the thread of the frame's
// message target; the others may run on any thread and reach the frame only through Send and Post to
// the frame window (a direct call when the caller already is the UI thread).
//
// Ending. The frame refuses to close while a command runs, then calls Shutdown, which ends both
// threads. The destructor ends them too when the frame did not: a command still running is told to
// close (its input requests end as cancelled), so no thread is ever left running.
#pragma once

#include "drawing/DrawingDatabase.h"
#include "engine/CommandInput.h"
#include "engine/CommandResult.h"
#include "engine/CommandThread.h"
#include "engine/MenuFileManager.h"
#include "engine/ProgressThrottle.h"
#include "engine/RedrawThread.h"
#include "engine/SessionContext.h"
#include "shell/ProgressSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CommandCatalog;
class CommandDialog;
class CommandFrame;
class EngineObserver;
class LayerTreeList;
class MessageTarget;

// A function that runs on the UI thread for WM_CAD_CALL_ON_UI: lParam is the function, wParam its
// argument, the answer its result.
using UiFunction = intptr_t (*)(uintptr_t argument);

class CommandEngine : public ProgressSink {
public:
    // Frame timers that the engine's parts use.
    static constexpr int32_t kHoverHighlightTimer = 2;
    static constexpr int32_t kHoverInfoTimer = 3;
    static constexpr int32_t kSnapSearchTimer = 4;
    static constexpr int32_t kRegenTimer = 6;

    // Links the database, the threads and the input to this engine and gives the view a display
    // device that halts the redraw thread around every change of its display list. Nothing starts.
    CommandEngine();
    ~CommandEngine() override;
    CommandEngine(const CommandEngine&) = delete;
    CommandEngine& operator=(const CommandEngine&) = delete;

    // ---- Wiring (UI thread) ----
    // Stores the frame, its window and the drawing view's window (the target of WM_CAD_COMMAND_DONE);
    // the view window becomes the redraw thread's notify window. All null detaches the frame.
    void AttachFrame(CommandFrame* frame, MessageTarget* frameWindow, MessageTarget* viewWindow);
    CommandFrame* Frame() const { return frame_.load(); }
    MessageTarget* FrameWindow() const { return frameWindow_.load(); }
    MessageTarget* ViewWindow() const { return viewWindow_.load(); }
    // The tree list of the frame's Layers tab (null detaches it); the database refills it.
    void SetLayerTreeList(LayerTreeList* tree) { layerTreeList_.store(tree); }
    LayerTreeList* GetLayerTreeList() const { return layerTreeList_.load(); }
    // Starts the command thread and the redraw thread and waits until the redraw thread is idle;
    // false when a thread could not be started.
    bool StartThreads();
    // The frame's close: refused (false) while a command runs; otherwise both threads end.
    bool Shutdown();
    // Ends both threads whatever runs: a running command is told to close first. For a frame that goes
    // away; it must keep answering its messages meanwhile (it must not call this on its UI thread
    // while a command runs).
    void StopThreads();
    // Registers the built-in command table in its order, each name with the catalog's handler (results
    // not checked; a name without a handler is refused by the registry).
    void RegisterCommands(const CommandCatalog& catalog);

    // ---- Parts ----
    DrawingDatabase& Database() { return database_; }
    const DrawingDatabase& Database() const { return database_; }
    // The session context of this engine (its command thread).
    SessionContext& Context() { return commandThread_; }
    CommandThread& GetCommandThread() { return commandThread_; }
    RedrawThread& GetRedrawThread() { return redrawThread_; }
    CommandInput& Input() { return input_; }
    MenuFileManager& MenuFile() { return menuFile_; }
    std::string GetHelpFileName() const { return helpFileName_; }
    // A command is running (the command thread's busy event).
    bool IsCommandRunning() const { return commandThread_.IsBusy(); }

    // ---- Running commands (UI thread) ----
    // Runs a command text: queues its tokens, answers a running command's request with the first one
    // or starts it as a command. A line refused because a command is still being finished is reported
    // and its tokens dropped.
    CommandResult RunMacro(const std::string& text, bool echo);
    // Starts one command, or cancels the pending request for "^C". `typed`: the command as the user
    // typed it (an alias, a "_" word), for the unknown-command message; the name when empty.
    CommandResult RunCommand(const std::string& name, std::string_view typed = {});
    // Stores the two words as the database's command parameters, then RunCommand.
    CommandResult RunCommandWithParams(const std::string& name, int32_t first, int32_t second);
    // Cancels whatever runs (as "^C^C" does) and runs the command with one literal argument that is
    // never split, expanded or taken for a cancel: the way to hand a file name to a command. The last
    // command stays as it was.
    CommandResult RunCommandWithArgument(const std::string& name, const std::string& argument);
    // Command thread: after every handler (grips and marks cleared, progress ended, WM_CAD_COMMAND_DONE
    // posted to the view, observers told that the command ended).
    void OnCommandFinished(CommandResult result);
    // Command thread, after a handler: the undo steps it pushed since the history counted
    // `stepsBefore` are taken back, with a message naming the object, when they left in the drawing
    // what the project file cannot keep (DrawingDatabase::TakeBackUnstorableSteps).
    void TakeBackUnstorableSteps(uint64_t stepsBefore);

    // ---- View and observers ----
    // Any thread. With `regenerate` the view's background is marked stale and the frame refreshes the
    // display; the view is repainted; the observers are told when the selection or the drawing changed.
    // The drawing-changed mark is cleared in every case.
    void RefreshView(bool regenerate);
    // Tells the observers that the selection changed.
    void NotifyObservers();
    // UI thread: no duplicates.
    void AddObserver(EngineObserver* observer);
    void RemoveObserver(EngineObserver* observer);
    // UI thread, the frame's handler of WM_CAD_NOTIFY_OBSERVERS: each observer in order until one
    // returns false.
    void CallObservers(uintptr_t event, intptr_t data);
    // Any thread: the frame's timer; the id, or 0 without a frame.
    int32_t SetFrameTimer(int32_t timerId, int32_t milliseconds);
    void KillFrameTimer(int32_t timerId);
    bool IsMouseInputPending() const;

    // Set by DrawingDatabase::PushUndo; makes the next RefreshView tell the observers.
    std::atomic<uint8_t> drawingChanged{0};

    // ---- Command line and text window ----
    // Any thread: the prompt, a line of the history, the echo of the typed line.
    void ShowPrompt(const std::string& text);
    void PrintMessage(const std::string& text);
    void FlushCommandLine();
    // UI thread.
    void SetPrompt(const std::string& text);
    void SubmitText(std::string& text);
    bool PutCommandChar(int32_t c, std::string& text, bool blankIsLiteral);
    bool IsCommandLineEmpty() const;
    void SetCommandActive(bool active);
    void ToggleTextWindow();

    // ---- Messages to the frame window (nothing without one) ----
    intptr_t SendToFrame(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    bool PostToFrame(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Runs the function on the UI thread and returns its result (WM_CAD_CALL_ON_UI); 0 without a frame.
    intptr_t CallOnUi(UiFunction function, uintptr_t argument);
    // The same for a callable (a direct call on the UI thread).
    void RunOnUi(const std::function<void()>& work);
    // Runs the dialog modally on the UI thread (WM_CAD_DO_MODAL); 0 without a frame.
    int32_t DoModal(CommandDialog& dialog);

    // ---- Progress ----
    // Any thread. The begin is sent (once per step); positions are posted, only when the shown value
    // changes and at most about 30 times a second (ProgressThrottle), so an operation that reports
    // every item never waits for the UI thread; the end is posted.
    void BeginProgress(const char* caption, int32_t total);
    void SetProgressPos(int32_t position);
    void EndProgress();
    int32_t ProgressRange() const { return progressTotal_.load(); }
    int32_t ProgressSteps() const { return progressCount_.load(); }

    // ---- The engine as progress sink ----
    bool IsCancelled() override { return commandThread_.IsCancelFlagSet(); }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override { SendToFrame(message, wParam, lParam); }
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t lParam) override { PostToFrame(message, wParam, lParam); }
    void BeginStep(const char* text, int32_t range) override { BeginProgress(text, range); }
    void StepTo(const char*, int32_t position) override { SetProgressPos(position); }
    void SetPos(int32_t position) override { SetProgressPos(position); }
    void StepIt(int32_t ignored) override;
    void EndStep(const char*) override { EndProgress(); }

private:
    // Messages to the frame are skipped on the command thread once it is closing, so a command that is
    // told to close never waits for a UI thread that may be waiting for it.
    bool FrameReachable() const;
    // RunMacro from its third step: the tokens are queued; `before` is the queue as it was, `line` the
    // text that queued them (for the refusal message).
    CommandResult RunQueuedTokens(const std::string& keptLastCommand, bool echo, const TokenQueue& before,
                                  const std::string& line);
    void ClearGripsAndMarks();
    void RefreshViewOnUi(bool regenerate);

    // The redraw thread is declared before the database: the database halts it while it is destroyed.
    RedrawThread redrawThread_;
    CommandThread commandThread_;
    std::vector<EngineObserver*> observers_;
    DrawingDatabase database_;
    CommandInput input_;
    MenuFileManager menuFile_;
    std::atomic<CommandFrame*> frame_{nullptr};
    std::atomic<MessageTarget*> frameWindow_{nullptr};
    std::atomic<MessageTarget*> viewWindow_{nullptr};
    std::atomic<LayerTreeList*> layerTreeList_{nullptr};
    std::atomic<int32_t> progressTotal_{0};
    std::atomic<int32_t> progressCount_{0};
    ProgressThrottle progressThrottle_;
    // Numbers each progress: WM_CAD_PROGRESS_BEGIN and WM_CAD_PROGRESS_END carry it in wParam.
    std::atomic<uintptr_t> progressSerial_{0};
    std::string helpFileName_ = "help/kespcad.html";  // the manual, beside the program
};
