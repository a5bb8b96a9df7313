// Which command engine, and through it which drawing, the calling thread works on.
//
// The session context is the command thread of an engine. The command thread stores itself as its
// own context when it starts (a thread-local slot); every other thread (the UI thread) uses the
// process-wide default, the command thread of the main frame's engine, which the frame sets when it
// creates its engine. Threads with neither (the redraw thread) have no context.
#pragma once

class CommandEngine;
class CommandThread;
class DrawingDatabase;

using SessionContext = CommandThread;

// Prepares the calling thread's slot (empty) at start-up; the slot needs no further allocation.
void AllocSessionContextSlot();
// Empties the calling thread's slot and the process-wide default at exit.
void FreeSessionContextSlot();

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
