/*
 * Tests the host simulator's command-line parsing: the defaults and the camera rig string built
 * from them, rejection of bad values with a message that names the option, a separate readability
 * check of the table picture, and the help text. Each case goes through Parse, which adds a
 * program name and a fixed default plug-in path.
 */
#include "common/ScratchDir.h"
#include "hostsim/HostOptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace {

bool Parse(const QStringList& args, HostOptions& options, QString& error)
{
    // "hostsim" fills the argv[0] slot, so the listed arguments start at the first option; the
    // path is what plugin gets when --plugin is absent.
    return ParseHostOptions(QStringList{"hostsim"} + args, "/default/libkesptools.so", options, error);
}

}  // namespace

TEST(HostOptions, ThePluginOptionIsOursAndTheDefaultsHold)
{
    HostOptions options;
    QString error;
    ASSERT_TRUE(Parse({}, options, error)) << error.toStdString();
    EXPECT_EQ(options.plugin, "/default/libkesptools.so");
    // The scale is printed to seventeen significant digits, so 0.1 appears in its long
    // double-precision form.
    EXPECT_EQ(options.CameraRig(), "ppu=10;scale=0.10000000000000001;angle=0;size=640x480");

    // Parsing into the same options again: the values given replace the defaults, and --inch takes
    // no value.
    ASSERT_TRUE(Parse({"--plugin", "/tmp/my plug-in.so", "--camera-size", "320x240", "--camera-angle", "-20",
                       "--inch"},
                      options, error))
        << error.toStdString();
    EXPECT_EQ(options.plugin, "/tmp/my plug-in.so");
    EXPECT_EQ(options.cameraWidth, 320);
    EXPECT_EQ(options.cameraAngle, -20.0);
    EXPECT_TRUE(options.inch);
}

TEST(HostOptions, ValuesOutOfRangeAndUnreadableTablesGetAClearMessage)
{
    ScratchDir dir;
    const QString notAPicture = QString::fromStdString(dir.File("table.png"));
    QFile file(notAPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    struct Case {
        QStringList args;
        const char* says;
    };
    // Each case must fail, and its message must contain the `says` text; a missing table file
    // already fails in parsing.
    const Case cases[] = {
        {{"--camera-size", "0x480"}, "camera size"},
        {{"--camera-size", "9000x480"}, "camera size"},
        {{"--camera-size", "640"}, "camera size"},
        {{"--camera-scale", "0"}, "camera scale"},
        {{"--camera-scale", "nan"}, "camera scale"},
        {{"--table-ppu", "-3"}, "table resolution"},
        {{"--feed", "x"}, "feed"},
        {{"--table", QString::fromStdString(dir.File("missing.png"))}, "Cannot read the table picture"},
        {{"--bogus"}, "Unknown option"},
    };
    for (const Case& c : cases) {
        HostOptions options;
        QString error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.says;
        EXPECT_NE(error.indexOf(c.says), -1) << error.toStdString();
    }
    HostOptions options;
    QString error;
    // A file that exists but holds no image passes parsing; only CheckTablePicture, which reads
    // it, reports the problem.
    ASSERT_TRUE(Parse({"--table", notAPicture}, options, error));
    EXPECT_FALSE(CheckTablePicture(options, error));
    EXPECT_NE(error.indexOf("Cannot read the table picture"), -1);

    const QString picture = QString::fromStdString(dir.File("real.png"));
    QImage(20, 10, QImage::Format_RGB32).save(picture);
    ASSERT_TRUE(Parse({"--table", picture}, options, error));
    EXPECT_TRUE(CheckTablePicture(options, error));
}

TEST(HostOptions, HelpShowsTheDefaultsAndMachineZero)
{
    HostOptions options;
    QString error;
    ASSERT_TRUE(Parse({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    const QString help = HostOptionsHelp("/default/libkesptools.so");
    // The help text is checked only for these substrings, one of them the default path given to
    // HostOptionsHelp.
    for (const char* text : {"lower-left corner is machine zero", "pixels per host unit, the millimetre or with --inch the inch (default: 10)",
                             "Host units per camera pixel (default: 0.1)", "(default: 640x480)",
                             "/default/libkesptools.so"})
        EXPECT_NE(help.indexOf(text), -1) << text;
}
