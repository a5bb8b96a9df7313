/*
 * A function-local static holds the installed handler, which setting swaps and returns and showing
 * calls, falling back to standard error when empty.
 */
#include "trace/TraceNotifier.h"

#include <cstdio>
#include <utility>

namespace {

TraceMessageHandler& Handler()
{
    static TraceMessageHandler handler;
    return handler;
}

} // namespace

TraceMessageHandler SetTraceMessageHandler(TraceMessageHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

void ShowTraceMessage(const std::string& text)
{
    if (Handler())
        Handler()(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}
