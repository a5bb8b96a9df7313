// The host simulator's command line, read before Qt sees it (Qt would take "--plugin" as its own
// option), with every value checked, and the help text with the defaults.
#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

struct HostOptions {
    QString plugin;          // the plug-in library to load
    bool inch = false;       // the host works in inches
    double feed = 50.0;      // host units per second
    QString table;           // table picture; empty: a drawn test table
    double tablePpu = 10.0;  // table picture pixels per host unit
    double cameraScale = 0.1;  // host units per camera pixel
    double cameraAngle = 0.0;  // degrees
    int cameraWidth = 640;
    int cameraHeight = 480;
    bool help = false;

    // The synthetic camera's rig text ("ppu=...;scale=...;angle=...;size=WxH[;table=...]").
    QString CameraRig() const;
};

// Reads the arguments (the program name first). False with a message for an unknown option or a
// value out of range. `defaultPlugin` is the library loaded without --plugin.
bool ParseHostOptions(const QStringList& arguments, const QString& defaultPlugin, HostOptions& options,
                      QString& error);
// Checks what needs the GUI's image readers: the table picture must be readable as a picture.
bool CheckTablePicture(const HostOptions& options, QString& error);
// The drawn test table's size, host units.
constexpr double kDrawnTableWidth = 400.0;
constexpr double kDrawnTableHeight = 300.0;
// The table's size in host units (the picture's, after CheckTablePicture): the machine's travel.
QSizeF TableExtent(const HostOptions& options);
// Usage and options with their defaults.
QString HostOptionsHelp(const QString& defaultPlugin);
