// The machine-control host simulator: loads the kesptools plug-in as the real host would, answers its
// callbacks with a simulated machine, and lets the plug-in film a picture of the table with a
// synthetic camera.
#include "hostsim/HostMainWindow.h"
#include "hostsim/HostOptions.h"
#include "hostsim/PluginLoader.h"
#include "hostsim/SimHost.h"
#include "hostsim/SimMachine.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

QString DefaultPlugin(const char* program)
{
    return QFileInfo(QString::fromLocal8Bit(program)).absolutePath() + "/libkesptools.so";
}

}  // namespace

int main(int argc, char** argv)
{
    // Our options are read before Qt sees the command line: Qt takes "--plugin" as its own option.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString defaultPlugin = DefaultPlugin(argv[0]);
    HostOptions options;
    QString error;
    if (!ParseHostOptions(arguments, defaultPlugin, options, error)) {
        std::fprintf(stderr, "hostsim: %s\nTry hostsim --help.\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (options.help) {
        std::fputs(HostOptionsHelp(defaultPlugin).toLocal8Bit().constData(), stdout);
        return 0;
    }

    int qtArgc = 1;  // Qt gets the program name only
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName("hostsim");
    if (!CheckTablePicture(options, error)) {
        std::fprintf(stderr, "hostsim: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // The synthetic camera of the plug-in, unless the user chose a camera with KESP_CAMERA already.
    if (!std::getenv("KESP_CAMERA"))
        setenv("KESP_CAMERA", ("synthetic:" + options.CameraRig()).toUtf8().constData(), 1);

    SimMachine machine;
    machine.SetInch(options.inch);
    machine.SetFeedRate(options.feed);
    // As a machine control does: the carriage never travels past the table.
    const QSizeF table = TableExtent(options);
    machine.SetSoftLimits(0.0, table.width(), 0.0, table.height());
    SimHost host(machine);
    PluginLoader plugin;
    HostMainWindow window(host, plugin);

    std::string loadError;
    if (plugin.Load(options.plugin.toStdString(), host, "hostsim", loadError))
        window.Log("Loaded " + options.plugin + " " + QString::fromStdString(plugin.DisplayName()));
    else
        window.Log(QString::fromStdString(loadError));
    window.show();
    return app.exec();
}
