// A progress sink for the tests: records every call, and answers a cancel from a given poll on.
#pragma once

#include "shell/ProgressSink.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingSink : public ProgressSink {
public:
    struct Message {
        uint32_t message;
        uintptr_t code;
        bool operator==(const Message&) const = default;
    };

    explicit RecordingSink(int cancelAtPoll_ = -1) : cancelAtPoll(cancelAtPoll_) {}

    bool IsCancelled() override { return cancelAtPoll >= 0 && polls++ >= cancelAtPoll; }
    void ReservedPair(int32_t, int32_t) override {}
    void ReservedSingle(int32_t) override {}
    void SendMsg(uint32_t message, uintptr_t wParam, intptr_t) override { sent.push_back({message, wParam}); }
    void PostMsg(uint32_t message, uintptr_t wParam, intptr_t) override { posted.push_back({message, wParam}); }
    void BeginStep(const char* text, int32_t range) override
    {
        ++begins;
        captions.push_back(text ? text : "");
        ranges.push_back(range);
        lastRange = range;
        calls.push_back(captions.back() + " " + std::to_string(range));
    }
    void StepTo(const char* text, int32_t position) override
    {
        if (text)
            phases.push_back(text);
        positions.push_back(position);
        calls.push_back(std::to_string(position));
    }
    void SetPos(int32_t position) override { positions.push_back(position); }
    void StepIt(int32_t) override { ++stepIts; }
    void EndStep(const char*) override
    {
        ++ends;
        calls.push_back("end");
    }

    int cancelAtPoll;  // IsCancelled answers true from this poll on (counting from 0); -1 never
    int polls = 0;
    int begins = 0;
    int stepIts = 0;
    int ends = 0;
    int32_t lastRange = 0;
    std::vector<std::string> captions;  // of BeginStep
    std::vector<int32_t> ranges;        // of BeginStep
    std::vector<std::string> phases;    // the texts StepTo was given
    std::vector<int32_t> positions;     // of StepTo and SetPos
    std::vector<Message> sent;
    std::vector<Message> posted;
    std::vector<std::string> calls;     // in order: "caption range" (BeginStep), "position" (StepTo), "end"
};
