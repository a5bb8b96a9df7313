#include "engine/CommandEngine.h"

#include "display/GdiDisplayDevice.h"
#include "display/ViewContext.h"

#include <memory>

CommandEngine::CommandEngine() : context_(this), database_(this)
{
    auto device = std::make_unique<GdiDisplayDevice>();
    device->AttachRedrawThread(&redrawThread_);
    database_.View().SetDevice(std::move(device));
    redrawThread_.SetBackgroundPass([this](RedrawThread& thread) {
        ViewContext& view = database_.View();
        const bool complete = view.RegenBackground(thread);
        if (complete)
            view.SetBackgroundComplete(true);
        return complete;
    });
}

CommandEngine::~CommandEngine()
{
    redrawThread_.Quit();
    ForgetSessionContext(&context_);
}

void CommandEngine::ShowPrompt(const std::string& text)
{
    prompt_ = text;
}

void CommandEngine::FlushCommandLine()
{
    prompt_.clear();
}

void CommandEngine::SetFrameTimer(int32_t, int32_t) {}

void CommandEngine::RefreshView(bool redraw)
{
    if (redraw)
        database_.View().SetBackgroundComplete(false);
    database_.View().ClearGripsChanged();
    drawingChanged = 0;
}

void CommandEngine::BeginProgress(const char*, int32_t range)
{
    progressRange_ = range;
    progressSteps_ = 0;
}

void CommandEngine::EndProgress() {}

void CommandEngine::StepIt(int32_t)
{
    ++progressSteps_;
}
