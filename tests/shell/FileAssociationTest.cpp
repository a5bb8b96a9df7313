#include "shell/CCadApp.h"
#include "shell/FileAssociation.h"

#include "common/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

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

}  // namespace

TEST(FileAssociation, InstallWritesOurPackagesDesktopEntryAndDefaults)
{
    ScratchDir scratch;
    FileAssociationPaths paths{scratch.Path()};
    const std::string data = scratch.Path();
    EXPECT_TRUE(CCadApp::HandleCommandLine({"InStAlL"}, "/opt/kesp/bin/kespcad", paths));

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

    EXPECT_TRUE(CCadApp::HandleCommandLine({"UNINSTALL"}, "/usr/bin/kespcad", paths));
    EXPECT_FALSE(Exists(data + "/mime/packages/kespcad-ksp.xml"));
    EXPECT_FALSE(Exists(data + "/mime/packages/kespcad-ksi.xml"));
    EXPECT_FALSE(Exists(data + "/applications/kespcad.desktop"));
    EXPECT_FALSE(Exists(data + "/icons/hicolor/48x48/apps/kespcad.png"));
    EXPECT_TRUE(Exists(data + "/mime/packages/other-ksi.xml"));
    EXPECT_EQ(ReadAll(data + "/applications/mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "image/png=viewer.desktop\napplication/x-kesp-ksi=other.desktop\n");

    // Nothing of ours left: nothing to remove.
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
        EXPECT_EQ(CCadApp::HandleCommandLine(c.arguments, "/usr/bin/kespcad", paths), c.ends);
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
