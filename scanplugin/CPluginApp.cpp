#include "scanplugin/CPluginApp.h"

#include "scanplugin/CKESPCameraDlg.h"
#include "scanplugin/CScannerDlg.h"
#include "scanplugin/ProfileXml.h"
#include "scanplugin/ScanMessageBox.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <dlfcn.h>

namespace {

const char* const kPluginMenu = "PlugIn Control";

std::string profileName;
std::string displayName;
bool menuInserted = false;
bool updateRequested = false;

// The module's name: its file name without folder, extension and the "lib" that shared libraries'
// file names carry ("libkesptools.so" is "kesptools").
std::string ModuleName()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&SetProName), &info) || !info.dli_fname)
        return "kesptools";
    QString name = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).completeBaseName();
    if (name.startsWith("lib") && name.size() > 3)
        name.remove(0, 3);
    return name.toStdString();
}

// Opens and closes the host's profile; an existing profile that cannot be read is left alone and the
// user is told.
void TouchProfile()
{
    const ProfileXml profile(profileName);
    if (!profile.GetError().empty())
        ScanMessageBox(nullptr, profile.GetError());
}

// The top-level menu whose text is exactly `text`; null when the host has none.
QMenu* FindMenuItem(QMenuBar* bar, const QString& text)
{
    for (QAction* action : bar->actions())
        if (action->text() == text && action->menu())
            return action->menu();
    return nullptr;
}

}  // namespace

const char* GetPluginVersionText()
{
    return " Tablescope and Scan - ver 1.11";
}

const std::string& GetProfileName()
{
    return profileName;
}

void ResetPluginShell()
{
    profileName.clear();
    menuInserted = false;
    updateRequested = false;
}

KESP_EXPORT const char* SetProName(const char* name)
{
    profileName = name ? name : "";
    TouchProfile();
    displayName = ModuleName() + GetPluginVersionText();
    return displayName.c_str();
}

KESP_EXPORT void PostInitControl()
{
    // Once the entries are in, later calls add nothing; a host without its menu yet may call again.
    if (menuInserted)
        return;
    QMainWindow* frame = GetHostMainFrame();
    QMenu* menu = frame ? FindMenuItem(frame->menuBar(), kPluginMenu) : nullptr;
    if (!menu)
        return;
    menuInserted = true;
    const int32_t base = GetMenuBaseId();
    menu->addAction("Velmora Tablescope")->setData(base);
    menu->addAction("Velmora Tablescan")->setData(base + 1);
    frame->menuBar()->update();
}

KESP_EXPORT void Notify(int32_t id)
{
    const int32_t base = GetMenuBaseId();
    if (id == base) {
        CKESPCameraDlg scope;
        scope.exec();
    } else if (id == base + 1) {
        CScannerDlg wizard;
        wizard.exec();
    }
}

KESP_EXPORT void Update()
{
    updateRequested = true;
}

KESP_EXPORT void Config()
{
    TouchProfile();
    ScanMessageBox(nullptr, "Tablescope & Scan plugin!");
}

// The host's other notifications ask nothing of a camera plug-in.
KESP_EXPORT void StopPlug() {}
KESP_EXPORT void DoDwell(double) {}
KESP_EXPORT void Reset() {}
KESP_EXPORT void JogOn(int32_t, int32_t, double) {}
KESP_EXPORT void JogOff(int32_t) {}
KESP_EXPORT void Purge(int32_t) {}
KESP_EXPORT void Probe() {}
KESP_EXPORT void Home(int32_t) {}
