#include "engine/CommandThread.h"

#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "platform/Messages.h"

#include <chrono>
#include <thread>

CommandThread::CommandThread() = default;

CommandThread::~CommandThread()
{
    Shutdown();
}

bool CommandThread::SendThreadMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (busy_.IsSet())
        return false;
    // A thread that never started would never announce ready or busy: the sender must not wait.
    if (GetThreadId() == 0 || IsFinished())
        return false;
    ready_.Wait();
    if (!idle_.IsSet())
        return false;
    if (!PostThreadMessage(msg, wParam, lParam))
        return false;
    busy_.Wait();
    go_.Set();
    return true;
}

CommandResult CommandThread::PostCommandByName(std::string_view name)
{
    if (busy_.IsSet() || closing_.load())
        return CMD_BUSY;
    std::string previous = std::move(pendingName_);
    pendingName_.assign(name);
    if (!SendThreadMessage(WM_CAD_RUN_COMMAND, 0, 0)) {
        pendingName_ = std::move(previous);
        return CMD_BUSY;
    }
    return CMD_OK;
}

CommandResult CommandThread::AddCommand(std::string_view name, CommandHandler handler)
{
    if (busy_.IsSet())
        return CMD_BUSY;
    return RegisterCommand(registry_, name, handler);
}

CommandResult CommandThread::RemoveCommand(std::string_view name)
{
    if (busy_.IsSet())
        return CMD_BUSY;
    return UnregisterCommand(registry_, name);
}

int CommandThread::Run()
{
    SetThreadSessionContext(this);
    idle_.Set();
    ready_.Set();
    Message message;
    while (GetThreadMessage(message)) {
        RunOneMessage(message);
        if (IsQuitSet())
            break;
    }
    // Answer the sender of WM_QUIT, which waits for busy before it signals go.
    busy_.Set();
    go_.Wait();
    busy_.Reset();
    SetThreadSessionContext(nullptr);
    return 0;
}

void CommandThread::RunOneMessage(const Message& message)
{
    idle_.Wait();
    busy_.Set();
    go_.Wait();
    idle_.Reset();
    cancel_.store(0);
    if (message.msg == WM_CAD_RUN_COMMAND) {
        CommandEngine* before = engine_.load();
        const uint64_t stepsBefore = before ? before->Database().Undo().StepsPushed() : 0;
        const CommandResult result = RunCommandByName(registry_.get(), pendingName_);
        if (CommandEngine* engine = engine_.load()) {
            if (engine == before)
                engine->TakeBackUnstorableSteps(stepsBefore);
            engine->OnCommandFinished(result);
        }
    }
    busy_.Reset();
}

void CommandThread::Shutdown()
{
    if (GetThreadId() == 0 || IsFinished()) {
        Join();
        return;
    }
    // Closing is set before the answer: a request that resets the answer afterwards sees closing.
    closing_.store(true);
    answer_.Set();
    while (busy_.IsSet())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The bookkeeping of the last command (WM_CAD_COMMAND_DONE) does not matter any more: without
    // idle the hand-over of WM_QUIT would be refused and the thread left running.
    idle_.Set();
    SendThreadMessage(WM_QUIT, 0, 0);
    Join();
}
