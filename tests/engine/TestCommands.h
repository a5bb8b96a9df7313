// Small commands for the engine tests: they count their runs, wait for the cancel flag or report
// progress, so tests can see what the engine ran and when.
#pragma once

#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <atomic>
#include <chrono>
#include <thread>

struct TestCommandState {
    std::atomic<int> countRuns{0};
    std::atomic<int> spinRuns{0};
    std::atomic<bool> spinSawCancel{false};
    std::atomic<bool> cancelledAtStart{false};
    std::atomic<CommandEngine*> engineOnCommandThread{nullptr};
    std::atomic<DrawingDatabase*> databaseOnCommandThread{nullptr};
    std::atomic<int> progressRange{10};
    std::atomic<bool> progressBegun{false};
    std::atomic<int64_t> progressSteps{0};

    static TestCommandState& Instance()
    {
        static TestCommandState state;
        return state;
    }
    void Reset()
    {
        countRuns = 0;
        spinRuns = 0;
        spinSawCancel = false;
        cancelledAtStart = false;
        engineOnCommandThread = nullptr;
        databaseOnCommandThread = nullptr;
        progressRange = 10;
        progressBegun = false;
        progressSteps = 0;
    }
};

// Counts its runs and notes the session it ran in.
inline CommandResult CountCommand()
{
    TestCommandState& state = TestCommandState::Instance();
    state.cancelledAtStart = CmdIsCancelled();
    state.engineOnCommandThread = GetCommandEngine();
    state.databaseOnCommandThread = GetCurrentDatabase();
    ++state.countRuns;
    return CMD_OK;
}

// Works without asking until the cancel flag is set (at most 10 s).
inline CommandResult SpinCommand()
{
    TestCommandState& state = TestCommandState::Instance();
    ++state.spinRuns;
    state.cancelledAtStart = CmdIsCancelled();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!CmdIsCancelled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.spinSawCancel = CmdIsCancelled();
    return CMD_OK;
}

// One progress step of the configured range, advanced to its end.
inline CommandResult ProgressCommand()
{
    CommandEngine* engine = GetCommandEngine();
    const int32_t range = TestCommandState::Instance().progressRange;
    engine->BeginStep("Working", range);
    for (int32_t i = 0; i < range; ++i)
        engine->StepIt(0);
    engine->EndStep(nullptr);
    return CMD_OK;
}

// A long operation that reports every item: steps through the configured range unless it is
// cancelled first (at most 10 s), counting its steps.
inline CommandResult LongProgressCommand()
{
    CommandEngine* engine = GetCommandEngine();
    TestCommandState& state = TestCommandState::Instance();
    const int32_t range = state.progressRange;
    engine->BeginStep("Working", range);
    state.progressBegun = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int32_t i = 0; i < range && !CmdIsCancelled(); ++i) {
        if (i % 4096 == 0 && std::chrono::steady_clock::now() > deadline)
            break;
        engine->StepIt(0);
        ++state.progressSteps;
    }
    state.spinSawCancel = CmdIsCancelled();
    engine->EndStep(nullptr);
    return CMD_OK;
}
