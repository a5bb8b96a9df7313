// The steps that the commands of this folder share, so that each command file reads as its dialogue:
// the language prompt, a new entity made by the drawing commands' steps, one undo step per run, and
// the view work (jigs, zoom windows, tooltip) that belongs to the UI thread.
//
// Threads: everything here is called by a handler on the command thread. The view's overlay list and
// zoom windows are read by the UI thread while it paints, so they change only on that thread
// (OnViewThread); entities go into the drawing through the database, which halts the redraw thread.
#pragma once

#include "drawing/Point2d.h"

#include <functional>
#include <memory>
#include <string>

class DrawingDatabase;
class EntityUndoRecord;
class GxEntity;
class Jig;
class ViewContext;

// The capitalised language text of the key with ":" appended: the prompt of a request.
std::string LangPrompt(const char* key, const char* defaultText);
// The capitalised language text of the key with nothing appended: a prompt that carries its own end.
std::string LangPromptBare(const char* key, const char* defaultText);
// The language text of the key as it stands: messages and names.
std::string LangText(const char* key, const char* defaultText);
// The text with its first "%s" replaced by the value, nothing else interpreted: a language text is
// outside input and never becomes a format string.
std::string SubstituteName(const std::string& text, const std::string& value);

// Makes a new entity the way every drawing command does: the current layer and style (NewEntityStyle),
// then the named layer when the drawing has it (otherwise the current one stays), into the Model block,
// recorded as added and drawn at once. Null, and the entity dropped, when the drawing has no Model block.
GxEntity* AddNewEntity(DrawingDatabase& database, EntityUndoRecord& undo, std::unique_ptr<GxEntity> entity,
                       const char* layerName);
// Names the record and pushes it as one undo step when it holds any entry; an empty record is dropped.
void PushUndoStep(DrawingDatabase& database, std::unique_ptr<EntityUndoRecord> undo, const char* name);
// CommandEngine::RefreshView of the drawing's engine.
void RefreshView(DrawingDatabase& database, bool regenerate);

// Runs the work on the UI thread (directly without a frame): what the UI thread reads while it paints
// or handles input, such as the view and the preferences, changes there.
void OnUiThread(DrawingDatabase& database, const std::function<void()>& work);
// The same with the drawing's view, the redraw thread halted meanwhile.
void OnViewThread(DrawingDatabase& database, const std::function<void(ViewContext&)>& work);

// A command's jig for the length of one construction step: linked into the view's overlay list
// before each request it previews (the end of a request unlinks every overlay), and taken out of the
// list at the latest when the step ends, so the view never keeps a jig that is gone.
class JigLink {
public:
    // Without a drawing (null) nothing is ever linked.
    JigLink(DrawingDatabase* database, Jig& jig) : database_(database), jig_(jig) {}
    ~JigLink();
    JigLink(const JigLink&) = delete;
    JigLink& operator=(const JigLink&) = delete;

    // Links the jig for the next request (the jig's own fields are set before).
    void Link();

private:
    DrawingDatabase* database_;
    Jig& jig_;
};
