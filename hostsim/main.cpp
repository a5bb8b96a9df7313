// The machine-control host simulator: loads the kesptools plug-in as the real host would, answers its
// callbacks with a simulated machine, and lets the plug-in film a picture of the table with a
// synthetic camera.
#include "hostsim/HostMainWindow.h"
#include "hostsim/PluginLoader.h"
#include "hostsim/SimHost.h"
#include "hostsim/SimMachine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdlib>

namespace {

// The synthetic camera of the plug-in, unless the user chose a camera with KESP_CAMERA already.
void ChooseSyntheticCamera(const QCommandLineParser& args)
{
    if (std::getenv("KESP_CAMERA"))
        return;
    QString rig = "synthetic:ppu=" + args.value("table-ppu") + ";scale=" + args.value("camera-scale") +
                  ";angle=" + args.value("camera-angle") + ";size=" + args.value("camera-size");
    if (args.isSet("table"))
        rig += ";table=" + args.value("table");
    setenv("KESP_CAMERA", rig.toUtf8().constData(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("hostsim");

    QCommandLineParser args;
    args.setApplicationDescription("Machine-control host simulator for the kesptools plug-in.");
    args.addHelpOption();
    args.addOptions({
        {"plugin", "The plug-in library to load.", "path", QDir(QCoreApplication::applicationDirPath()).filePath("libkesptools.so")},
        {"inch", "The host works in inches (else millimetres)."},
        {"feed", "Travel speed in host units per second.", "speed", "50"},
        {"table", "Picture of the machine table for the synthetic camera.", "file"},
        {"table-ppu", "Table picture pixels per millimetre.", "pixels", "10"},
        {"camera-scale", "Millimetres per camera pixel.", "mm", "0.1"},
        {"camera-angle", "Camera angle against the machine axes, degrees.", "degrees", "0"},
        {"camera-size", "Camera frame size.", "WxH", "640x480"},
    });
    args.process(app);
    ChooseSyntheticCamera(args);

    SimMachine machine;
    machine.SetInch(args.isSet("inch"));
    machine.SetFeedRate(args.value("feed").toDouble());
    SimHost host(machine);
    PluginLoader plugin;
    HostMainWindow window(host, plugin);

    std::string error;
    if (plugin.Load(args.value("plugin").toStdString(), host, "hostsim", error))
        window.Log("Loaded " + args.value("plugin") + " " + QString::fromStdString(plugin.DisplayName()));
    else
        window.Log(QString::fromStdString(error));
    window.show();
    return app.exec();
}
