/*
 * Turns the host simulator's arguments into a HostOptions and checks every value, returning a
 * message for the first bad one. Options builds a single option list that both the parser and the
 * help text use, so names, value names and defaults always agree. Call ParseHostOptions first,
 * then CheckTablePicture once image readers are available, then TableExtent, which relies on the
 * picture having passed that check. CameraRig serialises the camera settings as a
 * semicolon-separated key=value text.
 */
#include "hostsim/HostOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace {

// The largest camera frame side --camera-size accepts, in pixels.
constexpr int kMaxCameraSide = 8192;

QList<QCommandLineOption> Options(const QString& defaultPlugin)
{
    // Defaults for feed, table-ppu and camera-scale come from a default HostOptions, so a parsed
    // default equals the struct's own, e.g. feed "50".
    const HostOptions d;
    return {
        {"help", "Shows this help."},
        {"plugin", "The plug-in library to load (default: " + defaultPlugin + ").", "path", defaultPlugin},
        {"inch", "The host works in inches (default: millimetres)."},
        {"feed", "Travel speed in host units per second (default: 50).", "speed", QString::number(d.feed)},
        {"table", "Picture of the machine table for the synthetic camera (default: a drawn test table of "
                  "400 x 300 host units).", "file"},
        {"table-ppu", "Table picture pixels per host unit, the millimetre or with --inch the inch (default: 10).", "pixels", QString::number(d.tablePpu)},
        {"camera-scale", "Host units per camera pixel (default: 0.1).", "mm", QString::number(d.cameraScale)},
        {"camera-angle", "Camera angle against the machine axes, degrees (default: 0).", "degrees", "0"},
        {"camera-size", "Camera frame size, 2 to 8192 pixels a side (default: 640x480).", "WxH", "640x480"},
    };
}

// Rejects text that is not a number, infinity or NaN, zero and negatives; out keeps its old value
// on failure.
bool PositiveNumber(const QString& text, double& out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0.0)
        return false;
    out = v;
    return true;
}

}  // namespace

QString HostOptions::CameraRig() const
{
    // Seventeen significant digits let each double be recovered exactly, so 0.1 is written as
    // 0.10000000000000001.
    QString rig = "ppu=" + QString::number(tablePpu, 'g', 17) + ";scale=" + QString::number(cameraScale, 'g', 17) +
                  ";angle=" + QString::number(cameraAngle, 'g', 17) + ";size=" + QString::number(cameraWidth) + "x" +
                  QString::number(cameraHeight);
    // The table entry comes last and only when a picture was given.
    if (!table.isEmpty())
        rig += ";table=" + table;
    return rig;
}

bool ParseHostOptions(const QStringList& arguments, const QString& defaultPlugin, HostOptions& options,
                      QString& error)
{
    QCommandLineParser parser;
    // Single-dash words are read as long options, so -plugin and --plugin mean the same.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Options(defaultPlugin));
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = "Unexpected argument \"" + parser.positionalArguments().first() + "\".";
        return false;
    }
    // Fields are filled as parsing goes on, so a false return can leave options partly set.
    options.help = parser.isSet("help");
    options.plugin = parser.value("plugin");
    options.inch = parser.isSet("inch");
    options.table = parser.value("table");
    if (!PositiveNumber(parser.value("feed"), options.feed)) {
        error = "The feed must be a number above 0, not \"" + parser.value("feed") + "\".";
        return false;
    }
    if (!PositiveNumber(parser.value("table-ppu"), options.tablePpu)) {
        error = "The table resolution must be a number of pixels per host unit above 0, not \"" +
                parser.value("table-ppu") + "\".";
        return false;
    }
    if (!PositiveNumber(parser.value("camera-scale"), options.cameraScale)) {
        error = "The camera scale must be a number of host units per pixel above 0, not \"" +
                parser.value("camera-scale") + "\".";
        return false;
    }
    bool ok = false;
    // Any finite angle is accepted, including negative ones and ones beyond 360.
    options.cameraAngle = parser.value("camera-angle").toDouble(&ok);
    if (!ok || !std::isfinite(options.cameraAngle)) {
        error = "The camera angle must be a number of degrees, not \"" + parser.value("camera-angle") + "\".";
        return false;
    }
    // The split ignores case, so "640X480" is accepted. "640x" yields an empty second part that
    // fails toInt, and "640x480x2" yields three parts, leaving both flags false.
    const QStringList size = parser.value("camera-size").split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    bool wOk = false, hOk = false;
    const int w = size.size() == 2 ? size[0].toInt(&wOk) : 0;
    const int h = size.size() == 2 ? size[1].toInt(&hOk) : 0;
    if (!wOk || !hOk || w < 2 || h < 2 || w > kMaxCameraSide || h > kMaxCameraSide) {
        error = "The camera size must be WxH with 2 to 8192 pixels a side, not \"" + parser.value("camera-size") + "\".";
        return false;
    }
    options.cameraWidth = w;
    options.cameraHeight = h;
    // Only file readability is checked here; whether the file decodes as a picture is left to
    // CheckTablePicture.
    if (!options.table.isEmpty() && !QFileInfo(options.table).isReadable()) {
        error = "Cannot read the table picture \"" + options.table + "\".";
        return false;
    }
    return true;
}

bool CheckTablePicture(const HostOptions& options, QString& error)
{
    if (options.table.isEmpty())
        return true;
    QImageReader reader(options.table);
    // canRead confirms a known format, and a valid size confirms the header could be read.
    if (reader.canRead() && reader.size().isValid())
        return true;
    error = "Cannot read the table picture \"" + options.table + "\": " + reader.errorString();
    return false;
}

QSizeF TableExtent(const HostOptions& options)
{
    if (options.table.isEmpty())
        return QSizeF(kDrawnTableWidth, kDrawnTableHeight);
    const QSize pixels = QImageReader(options.table).size();
    // Pixels divided by pixels per unit: a 4000 x 3000 picture at 10 ppu gives a 400 x 300 unit
    // table.
    return QSizeF(pixels.width() / options.tablePpu, pixels.height() / options.tablePpu);
}

QString HostOptionsHelp(const QString& defaultPlugin)
{
    QString text = "Usage: hostsim [options]\n"
                   "Machine-control host simulator for the kesptools plug-in. The plug-in films a picture of the\n"
                   "machine table with a synthetic camera; the table picture's lower-left corner is machine zero\n"
                   "(X 0, Y 0), X to the right and Y up. The machine travels over the table and no further (its\n"
                   "soft limits). KESP_CAMERA=/dev/videoN uses a real camera instead.\n\n"
                   "Options:\n";
    for (const QCommandLineOption& option : Options(defaultPlugin)) {
        QString name = "  --" + option.names().first();
        if (!option.valueName().isEmpty())
            name += " <" + option.valueName() + ">";
        // Names are padded to 28 columns so the descriptions line up; a longer name pushes its
        // description further right.
        text += name.leftJustified(28) + " " + option.description() + "\n";
    }
    return text;
}
