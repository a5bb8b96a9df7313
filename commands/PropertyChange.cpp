/*
 * Keeps property changes under ticket numbers in one process-wide map guarded by a mutex, so any
 * thread can hand a change over and a command can take it back. Taking a ticket removes its
 * change, so each change can be taken only once.
 */
#include "commands/PropertyChange.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct PendingChanges {
    std::mutex mutex;
    std::map<int32_t, PropertyChange> changes;
    int32_t lastTicket = 0;
};

PendingChanges& Pending()
{
    static PendingChanges pending;
    return pending;
}

}  // namespace

int32_t HandOverPropertyChange(PropertyChange change)
{
    PendingChanges& pending = Pending();
    std::lock_guard lock(pending.mutex);
    // Tickets run through the positive numbers and skip any still kept.
    do {
        // After INT32_MAX the count starts again at 1, so 0 and negative numbers never come out,
        // and the loop steps past any number still in the map.
        pending.lastTicket = pending.lastTicket == INT32_MAX ? 1 : pending.lastTicket + 1;
    } while (pending.changes.count(pending.lastTicket));
    pending.changes.emplace(pending.lastTicket, std::move(change));
    return pending.lastTicket;
}

std::optional<PropertyChange> TakePropertyChange(int32_t ticket)
{
    PendingChanges& pending = Pending();
    std::lock_guard lock(pending.mutex);
    const auto found = pending.changes.find(ticket);
    if (found == pending.changes.end())
        return std::nullopt;
    PropertyChange change = std::move(found->second);
    pending.changes.erase(found);
    return change;
}
