// A nullable ProgressSink: every call is made only when a sink is given, and without one the
// operation cannot be cancelled.
#pragma once

#include "shell/ProgressSink.h"

#include <cstdint>
#include <string>

class ProgressSteps {
public:
    explicit ProgressSteps(ProgressSink* sink) : sink_(sink) {}

    void Begin(const std::string& text, int32_t range = 100)
    {
        if (sink_)
            sink_->BeginStep(text.c_str(), range);
    }
    void StepTo(const std::string& text, int32_t position)
    {
        if (sink_)
            sink_->StepTo(text.c_str(), position);
    }
    void SetPos(int32_t position)
    {
        if (sink_)
            sink_->SetPos(position);
    }
    void End()
    {
        if (sink_)
            sink_->EndStep(nullptr);
    }
    bool Cancelled() { return sink_ && sink_->IsCancelled(); }
    // done * 100 / total without overflow on large images.
    static int32_t Percent(int64_t done, int64_t total)
    {
        return total > 0 ? static_cast<int32_t>(done * 100 / total) : 0;
    }

private:
    ProgressSink* sink_;
};
