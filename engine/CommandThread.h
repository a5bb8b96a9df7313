// The thread that runs one command at a time, and the session context of that thread.
//
// The UI thread and the command thread hand over through five events:
//   go (auto reset)      the sender lets the command thread act on the message it took;
//   busy (manual)        set from the moment the thread takes a message until its handler returned
//                        and the result went to the engine: "a command is running";
//   ready (manual)       set once, when the thread's loop first waits for a message;
//   idle (manual)        set while no command is in progress: cleared when a command starts, set
//                        again by the UI thread once it has done the previous command's bookkeeping
//                        (WM_CAD_COMMAND_DONE), so no command is posted in between;
//   answer (auto reset)  set by the UI thread when it stored an answer (or a cancellation) in the
//                        pending input request; the command thread parks on it.
// Handing over one message (SendThreadMessage): refused while busy or not idle; otherwise post it,
// wait until the thread announced busy, then signal go. The thread, for each message: wait for idle,
// set busy, wait for go, clear idle, clear the cancel flag, run the command, reset busy.
//
// The object is also the session context of its thread: the thread stores itself as its context when
// it starts, so every function on it finds the command's drawing and engine (GetCurrentDatabase,
// GetCommandEngine). Other threads use the main frame's engine's command thread (SessionContext.h).
//
// Ending: Shutdown() hands WM_QUIT over with the same handshake and joins the thread. When a command is
// still running it is told to close first: its pending and later input requests end as cancelled
// without waiting for the user, so it reaches its end on its own.
#pragma once

#include "engine/CommandEntry.h"
#include "engine/CommandResult.h"
#include "engine/WorkerThread.h"
#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CommandEngine;
class DrawingDatabase;

class CommandThread : public WorkerThread {
public:
    CommandThread();
    // Ends the thread when it still runs.
    ~CommandThread() override;

    // The drawing and the engine of this session; set by the engine that owns the thread.
    void SetDatabase(DrawingDatabase* database) { database_.store(database); }
    DrawingDatabase* Database() const { return database_.load(); }
    void SetEngine(CommandEngine* engine) { engine_.store(engine); }
    CommandEngine* Engine() const { return engine_.load(); }

    // Hands one thread message over (see above); true when the thread took it, false when a command
    // is busy, the thread is not idle or was never started.
    bool SendThreadMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Stores the name and hands WM_CAD_RUN_COMMAND over: CMD_OK, or CMD_BUSY (the name is then left
    // as it was and nothing runs later).
    CommandResult PostCommandByName(std::string_view name);
    // The name of the command handed over last (UI thread, while no command runs).
    const std::string& PendingName() const { return pendingName_; }

    // Registry: CMD_BUSY while a command runs, else RegisterCommand's result.
    CommandResult AddCommand(std::string_view name, CommandHandler handler);
    CommandResult RemoveCommand(std::string_view name);
    const CommandEntry* Registry() const { return registry_.get(); }

    // Parking for input: the command API resets the answer before each request and waits for it; the
    // UI thread signals it once it stored the answer. A signal given before the wait is kept.
    void ResetAnswer() { answer_.Reset(); }
    void WaitForAnswer() { answer_.Wait(); }
    void SignalAnswer() { answer_.Set(); }

    // A command is running: the busy event, tested without waiting.
    bool IsBusy() const { return busy_.IsSet(); }
    bool IsIdle() const { return idle_.IsSet(); }
    // The UI thread sets idle once it finished the bookkeeping of the previous command.
    void SetIdle() { idle_.Set(); }
    Event& BusyEvent() { return busy_; }
    Event& IdleEvent() { return idle_; }
    Event& ReadyEvent() { return ready_; }

    // Set by Esc or Ctrl+Pause while a command runs without an input request; cleared when the next
    // command starts; polled by long operations.
    void SetCancelFlag() { cancel_.store(1); }
    bool IsCancelFlagSet() const { return cancel_.load() != 0; }

    // True once Shutdown began: input requests end as cancelled at once and nothing more is sent to
    // the frame, so a running command ends without the user.
    bool IsClosing() const { return closing_.load(); }
    // Ends the thread: a running command is told to close and its end awaited; then WM_QUIT goes over
    // with the handshake and the thread is joined. Must not run on a thread that the running command
    // waits for (the frame refuses to close while a command runs). Nothing when no thread runs.
    void Shutdown();

protected:
    int Run() override;

private:
    void RunOneMessage(const Message& message);

    Event go_{Event::AutoReset, false};
    Event busy_{Event::ManualReset, false};
    Event ready_{Event::ManualReset, false};
    Event idle_{Event::ManualReset, false};
    Event answer_{Event::AutoReset, false};
    std::atomic<DrawingDatabase*> database_{nullptr};
    std::atomic<CommandEngine*> engine_{nullptr};
    std::atomic<uint8_t> cancel_{0};
    std::atomic<bool> closing_{false};
    std::unique_ptr<CommandEntry> registry_;
    // Written by the UI thread before the hand-over, read by the command thread after it.
    std::string pendingName_;
};
