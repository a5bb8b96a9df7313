// A progress sink that records every call and can ask for a cancel.
#pragma once

#include "shell/ProgressSink.h"

#include <string>
#include <vector>

class RecordingSink : public ProgressSink {
public:
    struct Posted {
        uint32_t message;
        uintptr_t code;
        bool operator==(const Posted&) const = default;
    };

    // With cancelAfterQueries at -1 the counter is never advanced; at 2, queries 0 and 1 answer
    // false and every later one answers true.
    bool IsCancelled() override { return cancelAfterQueries >= 0 && cancelQueries++ >= cancelAfterQueries; }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t, uintptr_t, intptr_t) override {}
    // Only the message and wParam are recorded; lParam is dropped.
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t) override { posted.push_back({message, wParam}); }
    void BeginStep(const char* text, int32_t range) override
    {
        // A null caption is stored as an empty string.
        steps.emplace_back(text ? text : "");
        ranges.push_back(range);
    }
    // StepTo and SetPos both append to positions, so that list mixes the two calls in the order
    // they came.
    void StepTo(const char*, int32_t position) override { positions.push_back(position); }
    void SetPos(int32_t position) override { positions.push_back(position); }
    void StepIt(int32_t) override {}
    void EndStep(const char*) override { ++ends; }

    int cancelAfterQueries = -1; // answer true from this query on (counting from 0); -1 never
    int cancelQueries = 0;
    std::vector<std::string> steps;
    std::vector<int32_t> ranges;
    std::vector<int32_t> positions;
    std::vector<Posted> posted;
    int ends = 0;
};
