// The command engine: owner of one drawing database.
//
// This is the small start of the engine: for now it holds the database and the session context that
// names this engine. The command and redraw threads, the command registry, input requests and the
// progress reporting join it later.
#pragma once

#include "drawing/DrawingDatabase.h"
#include "engine/SessionContext.h"

class CommandEngine {
public:
    CommandEngine();
    // Stops being the current engine of the process and of the destroying thread.
    ~CommandEngine();
    CommandEngine(const CommandEngine&) = delete;
    CommandEngine& operator=(const CommandEngine&) = delete;

    DrawingDatabase& Database() { return database_; }
    const DrawingDatabase& Database() const { return database_; }
    // The context that makes this engine (and its database) current for a thread.
    SessionContext& Context() { return context_; }

private:
    SessionContext context_;
    DrawingDatabase database_;
};
