#include "shell/CCadApp.h"
#include "shell/FileAssociation.h"

#include "common/ScratchDir.h"
#include "common/Waiting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void WriteAll(const std::string& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

bool Exists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}

// An outside program's exit code and output (standard output, then standard error); nothing when it
// is not installed or does not end within the wait limit.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

std::optional<ToolRun> RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitLimitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return ToolRun{process.exitCode(),
                   process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString()};
}

bool ToolsInstalled(const QStringList& programs)
{
    for (const QString& program : programs)
        if (!QFile::exists(program))
            return false;
    return true;
}

// A stand-in for kespcad in `folder`: it records the path it was started by and its arguments, each
// ended by a NUL, in `record`.
std::string MakeStandIn(const std::string& folder, const std::string& record)
{
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string program = folder + "/kespcad";
    WriteAll(program, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + record + ".part' && mv '" + record + ".part' '" +
                          record + "'\n");
    QFile::setPermissions(QString::fromStdString(program),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return program;
}

std::vector<std::string> RecordedStart(const std::string& record)
{
    if (!WaitUntil([&] { return Exists(record); }))
        return {};
    std::vector<std::string> parts;
    for (const QByteArray& part : QByteArray::fromStdString(ReadAll(record)).split('\0'))
        if (!part.isEmpty())
            parts.push_back(part.toStdString());
    return parts;
}

// Every file under the folder with its contents.
std::map<std::string, std::string> FilesUnder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        files[path] = ReadAll(path);
    }
    return files;
}

std::vector<std::string> g_warnings;

void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings.push_back(text.toStdString());
}

}  // namespace

TEST(FileAssociation, InstallWritesOurPackagesDesktopEntryAndDefaults)
{
    ScratchDir scratch;
    FileAssociationPaths paths{scratch.Path()};
    const std::string data = scratch.Path();
    const std::optional<CCadApp::Outcome> installed = CCadApp::HandleCommandLine({"InStAlL"}, "/opt/kesp/bin/kespcad", paths);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->exitCode, 0);
    EXPECT_EQ(installed->line, "kespcad: .ksp and .ksi files now open with /opt/kesp/bin/kespcad.");

    const std::string ksp = ReadAll(data + "/mime/packages/kespcad-ksp.xml");
    EXPECT_NE(ksp.find("<mime-type type=\"application/x-kesp-ksp\">"), std::string::npos);
    EXPECT_NE(ksp.find("<comment>Velmora Tablescan Project file</comment>"), std::string::npos);
    EXPECT_NE(ksp.find("<glob pattern=\"*.ksp\"/>"), std::string::npos);
    EXPECT_NE(ReadAll(data + "/mime/packages/kespcad-ksi.xml").find("Velmora Tablescan Image file"), std::string::npos);
    const std::string desktop = ReadAll(data + "/applications/kespcad.desktop");
    EXPECT_NE(desktop.find("Exec=\"/opt/kesp/bin/kespcad\" %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("MimeType=application/x-kesp-ksi;application/x-kesp-ksp;"), std::string::npos);
    // The entry's icon by name, in the icon theme's folders in every size.
    EXPECT_NE(desktop.find("\nIcon=kespcad\n"), std::string::npos);
    for (const int size : {16, 48, 256}) {
        const QImage icon(QString::fromStdString(data) + QString("/icons/hicolor/%1x%1/apps/kespcad.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_LT(qAlpha(icon.pixel(0, 0)), 64) << size;  // rounded corners
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
    }
    const std::string defaults = ReadAll(data + "/applications/mimeapps.list");
    EXPECT_NE(defaults.find("[Default Applications]\n"), std::string::npos);
    EXPECT_NE(defaults.find("application/x-kesp-ksp=kespcad.desktop\n"), std::string::npos);
    EXPECT_NE(defaults.find("application/x-kesp-ksi=kespcad.desktop\n"), std::string::npos);

    // Registering again gives the same files.
    CCadApp::RegisterAssociations("/opt/kesp/bin/kespcad", paths);
    EXPECT_EQ(ReadAll(data + "/applications/mimeapps.list"), defaults);
    EXPECT_EQ(ReadAll(data + "/applications/kespcad.desktop"), desktop);
}

TEST(FileAssociation, UninstallRemovesOnlyWhatIsOurs)
{
    ScratchDir scratch;
    FileAssociationPaths paths{scratch.Path()};
    const std::string data = scratch.Path();
    WriteAll(data + "/applications/mimeapps.list",
             "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
             "image/png=viewer.desktop\n");
    WriteAll(data + "/mime/packages/other-ksi.xml", "<mime-info/>\n");
    CCadApp::RegisterAssociations("/usr/bin/kespcad", paths);
    // Another program took .ksi over since.
    std::string defaults = ReadAll(data + "/applications/mimeapps.list");
    defaults.replace(defaults.find("application/x-kesp-ksi=kespcad.desktop"),
                     std::string("application/x-kesp-ksi=kespcad.desktop").size(),
                     "application/x-kesp-ksi=other.desktop");
    WriteAll(data + "/applications/mimeapps.list", defaults);

    const std::optional<CCadApp::Outcome> removed = CCadApp::HandleCommandLine({"UNINSTALL"}, "/usr/bin/kespcad", paths);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->exitCode, 0);
    EXPECT_EQ(removed->line, "kespcad: removed the .ksi and .ksp file associations.");
    EXPECT_FALSE(Exists(data + "/mime/packages/kespcad-ksp.xml"));
    EXPECT_FALSE(Exists(data + "/mime/packages/kespcad-ksi.xml"));
    EXPECT_FALSE(Exists(data + "/applications/kespcad.desktop"));
    EXPECT_FALSE(Exists(data + "/icons/hicolor/48x48/apps/kespcad.png"));
    EXPECT_TRUE(Exists(data + "/mime/packages/other-ksi.xml"));
    EXPECT_EQ(ReadAll(data + "/applications/mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "image/png=viewer.desktop\napplication/x-kesp-ksi=other.desktop\n");

    // Nothing of ours left: nothing to remove, which is no failure.
    const CCadApp::Outcome again = CCadApp::UnregisterAssociations(paths);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.line, "kespcad: no .ksi or .ksp file association of this program was found; nothing was removed.");
    EXPECT_FALSE(UnregisterFileAssociation(".ksp", paths));
    EXPECT_FALSE(RegisterFileAssociation("", "kesp.x", "x", "", "/usr/bin/kespcad", 0, paths));
}

TEST(FileAssociation, CommandLineDecidesWhetherToRegister)
{
    struct Case {
        std::vector<std::string> arguments;
        bool ends;
        bool registers;
    };
    const Case cases[] = {
        {{}, false, true},
        {{"drawing.ksp"}, false, false},
        {{"a.ksp", "b.ksp"}, false, true},
        {{"install", "x"}, false, true},  // a switch counts only alone
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        FileAssociationPaths paths{scratch.Path()};
        EXPECT_EQ(CCadApp::HandleCommandLine(c.arguments, "/usr/bin/kespcad", paths).has_value(), c.ends);
        EXPECT_EQ(Exists(scratch.Path() + "/mime/packages/kespcad-ksp.xml"), c.registers);
    }
}

TEST(FileAssociation, ExecLineQuotesTheProgramPath)
{
    EXPECT_EQ(DesktopExecLine("/usr/bin/kespcad"), "\"/usr/bin/kespcad\" %f");
    // Quotes, dollars and percent signs in the path cannot become arguments or field codes.
    EXPECT_EQ(DesktopExecLine("/a \"b\" $c %1"), "\"/a \\\\\"b\\\\\" \\\\$c %%1\" %f");
    EXPECT_EQ(DesktopExecLine("/a\\b"), "\"/a\\\\\\\\b\" %f");
    EXPECT_EQ(MimeTypeOfProgId("kesp.KSI"), "application/x-kesp-ksi");
}

// The desktop's own readers take the entry we write from any folder a user may name: the freedesktop
// validator passes it, and GLib starts exactly our program with the file that was opened.
TEST(FileAssociation, DesktopReadersStartTheProgramFromAnyFolderName)
{
    const QString validator = "/usr/bin/desktop-file-validate", gio = "/usr/bin/gio";
    if (!ToolsInstalled({validator, gio}))
        GTEST_SKIP() << "desktop-file-utils or libglib2.0-bin is not installed";
    const char* folders[] = {
        "plain",        "with space",     "double\"quote", "back\\slash",   "dol$lar $HOME", "back`tick`",
        "single'quote", "shell;&|<>*?#~", "two\\\\\"mixed", "Ünïcode dir",
    };
    for (const char* folder : folders) {
        ScratchDir scratch;
        const FileAssociationPaths paths{scratch.File("data")};
        const std::string record = scratch.File("started");
        const std::string program = MakeStandIn(scratch.File(folder), record);
        const std::string drawing = scratch.File("a drawing $1 %f.ksp");
        WriteAll(drawing, "");
        EXPECT_FALSE(CCadApp::HandleCommandLine({}, program, paths).has_value()) << folder;
        const std::string entry = paths.dataHome + "/applications/kespcad.desktop";

        const std::optional<ToolRun> validated = RunTool(validator, {QString::fromStdString(entry)});
        ASSERT_TRUE(validated) << folder;
        EXPECT_EQ(validated->exitCode, 0) << folder << "\n" << validated->output;
        EXPECT_EQ(validated->output, "") << folder;

        const std::optional<ToolRun> launched =
            RunTool(gio, {"launch", QString::fromStdString(entry), QString::fromStdString(drawing)});
        ASSERT_TRUE(launched) << folder;
        EXPECT_EQ(launched->exitCode, 0) << folder << "\n" << launched->output << "\n" << ReadAll(entry);
        EXPECT_EQ(RecordedStart(record), (std::vector<std::string>{program, drawing})) << folder << "\n"
                                                                                        << ReadAll(entry);
    }
}

// A path the desktop cannot start the program from registers nothing: the user's entry, packages and
// defaults stay as they were (none, or those of an earlier start), the program starts as usual and
// says why on its standard error.
TEST(FileAssociation, APathTheDesktopCannotStartRegistersNothing)
{
    const char* folders[] = {
        "nl\nExec=touch PWNED\n#",  // a second Exec line that GLib would run on every double click
        "tab\there",
        "carriage\rreturn",
        "escape\x1b[31mred",
        "100%d dir",  // GLib would ignore the entry
    };
    for (const char* folder : folders) {
        for (const bool earlierStart : {false, true}) {
            ScratchDir scratch;
            const FileAssociationPaths paths{scratch.File("data")};
            if (earlierStart)
                CCadApp::RegisterAssociations(scratch.File("earlier/kespcad"), paths);
            const std::map<std::string, std::string> before = FilesUnder(paths.dataHome);
            EXPECT_EQ(before.empty(), !earlierStart);

            const std::string program = MakeStandIn(scratch.File(folder), scratch.File("started"));
            g_warnings.clear();
            const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
            const bool ends = CCadApp::HandleCommandLine({}, program, paths).has_value();
            const std::optional<CCadApp::Outcome> install = CCadApp::HandleCommandLine({"install"}, program, paths);
            qInstallMessageHandler(previous);

            EXPECT_FALSE(ends) << folder;
            ASSERT_TRUE(install) << folder;
            EXPECT_EQ(FilesUnder(paths.dataHome), before) << folder;
            ASSERT_EQ(g_warnings.size(), 1u) << folder;  // the start's; install tells its caller
            EXPECT_EQ(install->exitCode, 1) << folder;
            EXPECT_EQ(g_warnings[0], install->line) << folder;
            EXPECT_EQ(install->line,
                      "kespcad: .ksp and .ksi files are not registered to open with this program: "
                          + DesktopExecProblem(program) + ".")
                << folder;
        }
    }
    EXPECT_NE(DesktopExecProblem("/a/nl\n/kespcad").find("control character"), std::string::npos);
    EXPECT_NE(DesktopExecProblem("/a/100%/kespcad").find("'%'"), std::string::npos);
    EXPECT_EQ(DesktopExecProblem("/a/dol$lar \"q\" `b` \\/kespcad"), "");
}

// kespcad itself, started as a user starts it for install or uninstall, with its data folder and home.
struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

std::optional<ProgramRun> RunKespcad(const std::string& program, const char* argument, const std::string& dataHome,
                                     const std::string& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome));
    environment.insert("HOME", QString::fromStdString(home));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), {argument});
    if (!process.waitForFinished(kWaitLimitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return ProgramRun{process.exitCode(), process.readAllStandardOutput().toStdString(),
                      process.readAllStandardError().toStdString()};
}

// The built program in a folder of the given name: a hard link where the folder's file system allows
// one (a symbolic link would not do: the program finds its own path through it), else a copy.
std::string CopyOfKespcad(const std::string& folder)
{
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string copy = folder + "/kespcad";
    if (::link(KESP_PROGRAM_PATH, copy.c_str()) != 0)
        EXPECT_TRUE(QFile::copy(KESP_PROGRAM_PATH, QString::fromStdString(copy)));
    return copy;
}

// "kespcad install" that registers nothing ends with a non-zero code and one line on standard error
// naming the cause; nothing is written.
TEST(FileAssociation, AnInstallThatRegistersNothingFailsAndSaysWhy)
{
    const std::string refused = "kespcad: .ksp and .ksi files are not registered to open with this program: ";
    struct Case {
        const char* what;
        const char* folder;  // where the program lies; null: where it was built
        bool dataHomeIsAFile;
        std::string cause;   // after `refused`; "<data>" stands for the data folder
    };
    const Case cases[] = {
        {"the data folder is a regular file", nullptr, true, "<data> is not a folder."},
        {"a '%' in the program's folder", "100% dir", false,
         "the desktop cannot start a program whose path holds a '%'."},
        {"a line break in the program's folder", "nl\nExec=touch PWNED\n#", false,
         "its path holds a line break or another control character."},
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        const std::string data = scratch.File("data");
        if (c.dataHomeIsAFile)
            WriteAll(data, "not a folder\n");
        const std::string program = c.folder ? CopyOfKespcad(scratch.File(c.folder)) : std::string(KESP_PROGRAM_PATH);
        const std::optional<ProgramRun> run = RunKespcad(program, "install", data, scratch.File("home"));
        ASSERT_TRUE(run) << c.what;
        EXPECT_NE(run->exitCode, 0) << c.what;
        EXPECT_EQ(run->out, "") << c.what;
        std::string cause = c.cause;
        if (const size_t at = cause.find("<data>"); at != std::string::npos)
            cause.replace(at, 6, data);
        EXPECT_EQ(run->err, refused + cause + "\n") << c.what;
        if (c.dataHomeIsAFile)
            EXPECT_EQ(ReadAll(data), "not a folder\n") << c.what;
        else
            EXPECT_TRUE(FilesUnder(data).empty()) << c.what;
        EXPECT_TRUE(FilesUnder(scratch.File("home")).empty()) << c.what;
    }
}

// A successful install and uninstall each say in one line what they did; the uninstall takes with it
// the mimeapps.list that held nothing but ours.
TEST(FileAssociation, InstallAndUninstallSayWhatTheyDid)
{
    ScratchDir scratch;
    const std::string data = scratch.File("data");
    const std::string program = QFileInfo(KESP_PROGRAM_PATH).canonicalFilePath().toStdString();
    const std::optional<ProgramRun> install = RunKespcad(program, "install", data, scratch.File("home"));
    ASSERT_TRUE(install);
    EXPECT_EQ(install->exitCode, 0);
    EXPECT_EQ(install->out, "kespcad: .ksp and .ksi files now open with " + program + ".\n");
    EXPECT_EQ(install->err, "");
    EXPECT_NE(ReadAll(data + "/applications/mimeapps.list").find("application/x-kesp-ksp=kespcad.desktop\n"),
              std::string::npos);

    const std::optional<ProgramRun> uninstall = RunKespcad(program, "uninstall", data, scratch.File("home"));
    ASSERT_TRUE(uninstall);
    EXPECT_EQ(uninstall->exitCode, 0);
    EXPECT_EQ(uninstall->out, "kespcad: removed the .ksi and .ksp file associations.\n");
    EXPECT_EQ(uninstall->err, "");
    EXPECT_FALSE(Exists(data + "/applications/mimeapps.list"));
    for (const auto& [path, text] : FilesUnder(data)) {
        EXPECT_EQ(path.find("/applications/"), std::string::npos) << path;
        EXPECT_EQ(path.find("/mime/packages/"), std::string::npos) << path;
        EXPECT_EQ(path.find("/icons/"), std::string::npos) << path;
    }
}

// The base directory rules ignore a relative XDG_DATA_HOME: nothing goes under the current folder.
TEST(FileAssociation, ARelativeDataHomeIsIgnored)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const std::string fallback = QDir::homePath().toStdString() + "/.local/share";
    const struct {
        std::optional<std::string> value;
        std::string dataHome;
    } cases[] = {
        {std::nullopt, fallback}, {"", fallback},           {"data", fallback},
        {"./data", fallback},     {"~/data", fallback},     {"/srv/user data", "/srv/user data"},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("XDG_DATA_HOME", c.value->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(FileAssociationPaths::FromEnvironment().dataHome, c.dataHome) << c.value.value_or("(unset)");
    }
    setenv("XDG_DATA_HOME", saved.constData(), 1);
}
