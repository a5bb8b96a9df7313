/*
 * Sends every raster message through one function pointer that can be swapped atomically and
 * defaults to the UI services' message. The two fixed messages look up their localised text and
 * pass it through the same handler.
 */
#include "raster/RasterMessage.h"

#include "drawing/LanguageTable.h"

#include "platform/UiServices.h"

#include <atomic>

namespace {

void LogMessage(const std::string& text)
{
    GetUiServices().ShowMessage(text);
}

std::atomic<RasterMessageHandler> currentHandler{&LogMessage};

} // namespace

RasterMessageHandler SetRasterMessageHandler(RasterMessageHandler handler)
{
    RasterMessageHandler previous = currentHandler.exchange(handler ? handler : &LogMessage);
    // The default is reported as null, so a caller can hand the returned value straight back to
    // restore whatever was installed before.
    return previous == &LogMessage ? nullptr : previous;
}

void ShowRasterMessage(const std::string& text)
{
    currentHandler.load()(text);
}

void ShowNoMemoryMessage()
{
    ShowRasterMessage(GetLangString("NoMemoryMsg", "Not enough memory to perform operation !", false));
}

void ShowRasterFailureMessage()
{
    ShowRasterMessage(
        GetLangString("RasterProcessFailMsg", "The operation on the picture failed; the picture is unchanged.", false));
}
