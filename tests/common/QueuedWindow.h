// A window of the application for the TWAIN tests: what a source posts waits in a queue until the
// test hands it on, as the frame's message loop would. Single-threaded: the posting source and the
// test run on one thread.
#pragma once

#include "platform/MessageTarget.h"
#include "raster/TwainTypes.h"

#include <deque>

class QueuedWindow : public MessageTarget {
public:
    bool IsTargetThread() const override { return true; }
    std::deque<TwainMessage> queue;

protected:
    intptr_t DoSend(uint32_t, uintptr_t, intptr_t) override { return 0; }
    bool DoPost(uint32_t msg, uintptr_t wParam, intptr_t lParam) override
    {
        queue.push_back({msg, wParam, lParam});
        return true;
    }
};
