#include "engine/CommandEngine.h"

CommandEngine::CommandEngine() : context_(this), database_(this) {}

CommandEngine::~CommandEngine()
{
    ForgetSessionContext(&context_);
}
