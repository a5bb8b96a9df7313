// Filters that decide, entity by entity, whether a selection may take a displayed entity. Filters
// are linked into a chain through `next`; an entity passes the chain when every filter accepts it.
// A filter never owns its next filter: whoever made a filter deletes it, and a chain is taken apart
// by resetting the links.
//
// Filters look at the entity's display record in the view, not at the drawing's object, so the
// hover highlight can ask them on the UI thread while the command thread waits for a click.
#pragma once

#include <string>
#include <vector>

class EntityDisplayRecord;
class ViewContext;

class SelectionFilter {
public:
    SelectionFilter() = default;
    virtual ~SelectionFilter() = default;
    SelectionFilter(const SelectionFilter&) = delete;
    SelectionFilter& operator=(const SelectionFilter&) = delete;

    virtual bool Accept(ViewContext& view, const EntityDisplayRecord& entity) = 0;

    SelectionFilter* next = nullptr;
};

// Every filter of the chain from `head` accepts the entity; a null chain accepts everything.
bool ChainAccepts(SelectionFilter* head, ViewContext& view, const EntityDisplayRecord& entity);
// The last filter of a non-empty chain.
SelectionFilter* LastFilter(SelectionFilter* head);

// Passes entities of the listed drawing classes (compared without case); an empty list passes all.
class EntityFilter : public SelectionFilter {
public:
    EntityFilter() = default;
    ~EntityFilter() override = default;

    // False when the list already holds the name.
    bool AddClassName(const std::string& name);
    void Clear() { classNames_.clear(); }
    bool Accept(ViewContext& view, const EntityDisplayRecord& entity) override;

private:
    std::vector<std::string> classNames_;
};

// Rejects entities on locked layers (while skipLocked is set) and, with a rectangle of at least one
// unit per side, entities not wholly inside it.
class AreaFilter : public SelectionFilter {
public:
    AreaFilter() = default;
    ~AreaFilter() override = default;

    // The box of the corners when it spans at least one unit on both axes; otherwise the filter has
    // no rectangle (the old corners stay stored).
    void SetRect(double x1, double y1, double x2, double y2);
    bool Accept(ViewContext& view, const EntityDisplayRecord& entity) override;

    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool hasRect = false;
    bool skipLocked = true;
};
