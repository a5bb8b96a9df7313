// A command engine that counts the progress it is told about, current on the test's thread for the
// test's lifetime.
#pragma once

#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RecordingEngine : public CommandEngine {
public:
    // Counts the call, keeps the range and label (a null text becomes an empty label), then
    // forwards to the base so normal progress handling still runs.
    void BeginStep(const char* text, int32_t range) override
    {
        ++begun;
        lastRange = range;
        labels.push_back(text ? text : "");
        CommandEngine::BeginStep(text, range);
    }
    void StepIt(int32_t ignored) override
    {
        ++steps;
        CommandEngine::StepIt(ignored);
    }
    void EndStep(const char* ignored) override
    {
        ++ended;
        CommandEngine::EndStep(ignored);
    }
    // True while more steps have begun than ended.
    bool ProgressOpen() const { return begun > ended; }
    void ResetCounts()
    {
        begun = ended = steps = 0;
        lastRange = -1;
        labels.clear();
    }

    int begun = 0;
    int ended = 0;
    int steps = 0;
    int32_t lastRange = -1;
    std::vector<std::string> labels;
};

class RecordingEngineTest : public ::testing::Test {
protected:
    // Installs this engine's context for the thread while the fixture exists. The destructor puts
    // back the context that was there before.
    RecordingEngineTest() : previous_(SetThreadSessionContext(&engine_.Context())) {}
    ~RecordingEngineTest() override { SetThreadSessionContext(previous_); }

    DrawingDatabase& Database() { return engine_.Database(); }
    RecordingEngine& Engine() { return engine_; }

private:
    RecordingEngine engine_;
    SessionContext* previous_;
};
