/*
 * Implements the shared command steps: language prompts, name substitution, adding a new entity
 * with its undo entry, pushing undo steps and moving view changes onto the UI thread. OnViewThread
 * builds on OnUiThread and halts the redraw thread for the length of the work. JigLink changes the
 * overlay list through OnViewThread both when linking and when unlinking, except while the command
 * thread is closing.
 */
#include "commands/CommandSteps.h"

#include "display/Jig.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayerList.h"
#include "drawing/LanguageTable.h"
#include "drawing/NewEntityStyle.h"
#include "engine/CommandEngine.h"
#include "engine/RedrawThread.h"

std::string LangPrompt(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true) + ":";
}

std::string LangPromptBare(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, true);
}

std::string LangText(const char* key, const char* defaultText)
{
    return GetLangString(key, defaultText, false);
}

std::string SubstituteName(const std::string& text, const std::string& value)
{
    std::string result = text;
    // Only the first "%s" is replaced. Example: "Layer %s" with "dim" gives "Layer dim"; a text
    // without "%s" comes back unchanged.
    const size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, value);
    return result;
}

GxEntity* AddNewEntity(DrawingDatabase& database, EntityUndoRecord& undo, std::unique_ptr<GxEntity> entity,
                       const char* layerName)
{
    GxBlock* model = database.CurrentBlock();
    if (!model || !entity)
        return nullptr;
    database.AssignCurrentLayer(entity.get());
    NewEntityStyle::Apply(*entity);
    // A drawing without the named layer keeps the current layer.
    if (GxLayerList* layers = database.LayerList()) {
        if (GxLayer* layer = layers->FindLayer(layerName))
            entity->SetLayer(layer);
    }
    GxEntity* added = entity.get();
    // On refusal the unique_ptr still owns the entity and destroys it on return, and nothing is
    // recorded in the undo record.
    if (!model->AddEntity(added))
        return nullptr;
    // Ownership passes to the block only after it has accepted the entity.
    entity.release();
    undo.AddEntity(added, EntityUndoRecord::kAdded);
    database.RedrawEntity(added->Handle());
    return added;
}

void PushUndoStep(DrawingDatabase& database, std::unique_ptr<EntityUndoRecord> undo, const char* name)
{
    if (!undo || undo->Nodes().empty())
        return;
    undo->label = name;
    // Ownership of the record moves to the database here; on the early return the unique_ptr
    // destroys the record instead.
    database.PushUndo(undo.release());
}

void RefreshView(DrawingDatabase& database, bool regenerate)
{
    if (CommandEngine* engine = database.Engine())
        engine->RefreshView(regenerate);
}

void OnUiThread(DrawingDatabase& database, const std::function<void()>& work)
{
    if (CommandEngine* engine = database.Engine())
        engine->RunOnUi(work);
    else
        work();
}

void OnViewThread(DrawingDatabase& database, const std::function<void(ViewContext&)>& work)
{
    ViewContext& view = database.View();
    CommandEngine* engine = database.Engine();
    // The lambda captures view, engine and work by reference, so they must stay valid until
    // OnUiThread has run it.
    OnUiThread(database, [&] {
        // The redraw thread renders through the same transform.
        RedrawHalt halt(engine ? &engine->GetRedrawThread() : nullptr);
        // The halt object lives until the end of the lambda, so the redraw thread stays halted
        // exactly while the work runs.
        work(view);
    });
}

JigLink::~JigLink()
{
    if (!database_)
        return;
    // Only a request that never reached the UI thread leaves the jig linked: the engine is closing and
    // no longer calls the UI thread, which may be waiting for this one; the list changes here then.
    CommandEngine* engine = database_->Engine();
    if (engine && engine->GetCommandThread().IsClosing())
        database_->View().RemoveJig(&jig_);
    else
        OnViewThread(*database_, [this](ViewContext& view) { view.RemoveJig(&jig_); });
}

void JigLink::Link()
{
    if (!database_)
        return;
    OnViewThread(*database_, [this](ViewContext& view) {
        // Removing before adding keeps the jig from appearing twice when Link is called again
        // before a request has unlinked it.
        view.RemoveJig(&jig_);
        view.AddJig(&jig_);
    });
}
