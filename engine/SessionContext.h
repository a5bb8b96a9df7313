// Which command engine, and through it which drawing, the calling thread works on.
//
// A thread that stores a context of its own (the command thread) uses it; every other thread uses the
// process-wide default, the main frame's. This is the small start of the engine's session handling:
// the command thread will store its context when it starts and the frame will set the default when it
// creates its engine.
#pragma once

class CommandEngine;

class SessionContext {
public:
    explicit SessionContext(CommandEngine* engine) : engine_(engine) {}
    SessionContext(const SessionContext&) = delete;
    SessionContext& operator=(const SessionContext&) = delete;

    CommandEngine* Engine() const { return engine_; }

private:
    CommandEngine* engine_;
};

// The calling thread's own context when it stored one, else the process-wide default (may be null).
SessionContext* CurrentSessionContext();
// Stores the calling thread's own context (null removes it); returns the one it replaces.
SessionContext* SetThreadSessionContext(SessionContext* context);
// Sets the process-wide default context (null removes it); returns the one it replaces.
SessionContext* SetDefaultSessionContext(SessionContext* context);
// Removes the context wherever the calling thread can see it: as the process-wide default and as the
// calling thread's own. Its owner calls this before the context goes away.
void ForgetSessionContext(SessionContext* context);
// The engine of the current context, or null when the thread has none.
CommandEngine* GetCommandEngine();
