/*
 * Holds the dialog makers in one process-wide map behind a mutex, built on first use by Makers;
 * registering writes or erases an entry under the lock.
 */
#include "engine/CommandDialog.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct DialogMakers {
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, CommandDialogMaker, std::less<>> makers;
};

DialogMakers& Makers()
{
    static DialogMakers makers;
    return makers;
}

}  // namespace

void RegisterCommandDialog(std::string_view name, CommandDialogMaker maker)
{
    DialogMakers& registry = Makers();
    std::lock_guard lock(registry.mutex);
    if (maker)
        registry.makers[std::string(name)] = maker;
    else if (const auto found = registry.makers.find(name); found != registry.makers.end())
        registry.makers.erase(found);
}

std::unique_ptr<CommandDialog> MakeCommandDialog(std::string_view name)
{
    // The maker is copied out under the lock and called after it is released, so a maker that
    // itself registers a dialog does not block on the non-recursive mutex.
    CommandDialogMaker maker = nullptr;
    {
        DialogMakers& registry = Makers();
        std::lock_guard lock(registry.mutex);
        if (const auto found = registry.makers.find(name); found != registry.makers.end())
            maker = found->second;
    }
    return maker ? maker() : nullptr;
}
