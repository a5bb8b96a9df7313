/*
 * Loads one plug-in library with dlopen, finds its exports by name through Entry, and drives its
 * start-up. Load hands the seven SimHost callbacks to whichever Set exports exist, passes the
 * profile path to SetProName, refreshes the host structures and calls InitControl with them, then
 * calls PostInitControl. Load succeeds at most once per loader. Notify later forwards menu
 * commands through the same handle.
 */
#include "hostsim/PluginLoader.h"

#include "hostsim/SimHost.h"

#include <QDir>
#include <QStandardPaths>

#include <dlfcn.h>

namespace {

using SetProNameEntry = const char* (*)(const char* profileName);
using InitControlEntry = bool (*)(HostEngine*, HostSetup*, HostPlanner*, HostView*);
using VoidEntry = void (*)();
using NotifyEntry = void (*)(int32_t);

// Looks the setter up by name and, when the library exports it, calls it with the host callback;
// the cast treats the export as taking one argument of the callback's type.
template <typename Proc>
void CallSetter(const PluginLoader& loader, const char* name, Proc proc)
{
    if (auto setter = reinterpret_cast<void (*)(Proc)>(loader.Entry(name)))
        setter(proc);
}

}  // namespace

void* PluginLoader::Entry(const char* name) const
{
    // Null before a successful Load, so every lookup, and with it Notify, fails quietly then.
    return handle_ ? dlsym(handle_, name) : nullptr;
}

bool PluginLoader::Load(const std::string& path, SimHost& host, const std::string& profileName, std::string& error)
{
    if (handle_) {
        error = "A plug-in is loaded already.";
        return false;
    }
    // RTLD_NODELETE: the plug-in's code must stay while any of its objects live.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        const char* why = dlerror();
        error = "Cannot load the plug-in " + path + ": " + (why ? why : "unknown error") + ".";
        return false;
    }
    const auto init = reinterpret_cast<InitControlEntry>(Entry("InitControl"));
    if (!init) {
        error = path + " is not a plug-in: it has no InitControl.";
        // Closing and clearing the handle lets a later Load try another library.
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    CallSetter(*this, "SetGetMenuRange", &SimHost::GetMenuRangeProc);
    CallSetter(*this, "SetCode", &SimHost::CodeProc);
    CallSetter(*this, "SetGetLED", &SimHost::GetLedProc);
    CallSetter(*this, "SetSetLED", &SimHost::SetLedProc);
    CallSetter(*this, "SetGetDRO", &SimHost::GetDroProc);
    CallSetter(*this, "SetSetDRO", &SimHost::SetDroProc);
    CallSetter(*this, "SetDoButton", &SimHost::DoButtonProc);
    profilePath_ = ProfilePath(profileName);
    if (const auto setProName = reinterpret_cast<SetProNameEntry>(Entry("SetProName"))) {
        const char* name = setProName(profilePath_.c_str());
        displayName_ = name ? name : "";
    }
    // InitControl reads the structures, so they are filled from the machine first.
    host.Refresh();
    init(&host.Engine(), &host.Setup(), &host.Planner(), &host.View());
    if (const auto post = reinterpret_cast<VoidEntry>(Entry("PostInitControl")))
        post();
    return true;
}

std::string PluginLoader::ProfilePath(const std::string& profileName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kesp/profiles";
    QDir().mkpath(folder);
    return (folder + "/" + QString::fromStdString(profileName) + ".xml").toStdString();
}

bool PluginLoader::Notify(int32_t commandId)
{
    const auto notify = reinterpret_cast<NotifyEntry>(Entry("Notify"));
    if (!notify)
        return false;
    notify(commandId);
    return true;
}
