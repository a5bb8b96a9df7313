// Loads a plug-in shared library as the machine-control host does and calls its C entry points in
// the host's order: the seven Set callbacks, SetProName, InitControl with the four host structures,
// PostInitControl. Entry points the library does not offer are skipped (except InitControl).
//
// Menu entries: a plug-in adds its entries to the host's "PlugIn Control" menu as actions whose data
// is the command id it reserved; the host calls Notify with that id when one is chosen.
#pragma once

#include <cstdint>
#include <string>

class SimHost;

class PluginLoader {
public:
    PluginLoader() = default;
    // The library stays loaded until the process ends: its windows and Qt objects may outlive us.
    ~PluginLoader() = default;
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // False, with a message, when the library cannot be loaded or lacks InitControl.
    bool Load(const std::string& path, SimHost& host, const std::string& profileName, std::string& error);
    bool IsLoaded() const { return handle_ != nullptr; }
    // The address of an exported entry point, or null.
    void* Entry(const char* name) const;
    // The host's profile file of a profile name, handed to the plug-in's SetProName: "<name>.xml" in
    // the user's configuration folder below "kesp/profiles".
    static std::string ProfilePath(const std::string& profileName);
    const std::string& GetProfilePath() const { return profilePath_; }
    // The name SetProName returned (empty when the plug-in has no SetProName).
    const std::string& DisplayName() const { return displayName_; }
    // Hands a chosen menu command to the plug-in; false when it has no Notify.
    bool Notify(int32_t commandId);

private:
    void* handle_ = nullptr;
    std::string displayName_;
    std::string profilePath_;
};
