// The language page and the preferences sheet's pages by type.
#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"
#include "trace/TraceRegistry.h"
#include "traceui/CLanPag.h"
#include "traceui/CParameterDlg.h"
#include "traceui/CWidthPage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The store key under which OK records the chosen language file, as the value LanguageFileName.
const char* const kLanguageKey = "Software\\KESP\\CAD\\Language";

// Each test gets a settings store in a scratch directory, which also serves as the folder of
// language files. The registry is pointed away from it before store_ is destroyed.
class CLanPagTest : public ::testing::Test {
protected:
    CLanPagTest()
    {
        store_ = std::make_unique<SettingsStore>(scratch_.File("settings.reg"));
        SetTraceRegistryStore(store_.get());
    }
    ~CLanPagTest() override { SetTraceRegistryStore(nullptr); }

    // Written in binary so "\r\n" reaches the file as given, which lets the tests cover
    // line-ending handling.
    void WriteFile(const std::string& name, const std::string& content)
    {
        std::ofstream out(scratch_.File(name), std::ios::binary);
        out << content;
    }

    std::string Recorded() { return store_->GetString(kLanguageKey, "LanguageFileName").value_or("<none>"); }

    ScratchDir scratch_;
    std::unique_ptr<SettingsStore> store_;
};

// Only .lan files are listed, each under its first non-blank line, with leading blank lines and
// "\r" dropped. A file of blank lines is left out, and one without a final newline is still read.
// English is preselected when nothing is recorded.
TEST_F(CLanPagTest, ListsTheFilesByFirstLineAndPreselectsEnglish)
{
    WriteFile("english.lan", "\r\n\nEnglish\r\nUnknowCmd = x\n");
    WriteFile("german.lan", "Deutsch\n");
    WriteFile("empty.lan", "\n\n");
    WriteFile("german2.lan", "Deutsch");
    WriteFile("notes.txt", "Not a language\n");

    // The second argument is the folder the page scans for language files.
    CLanPag page(nullptr, scratch_.Path());
    page.Initialise();
    ASSERT_EQ(page.LanguageList()->count(), 3);
    EXPECT_EQ(page.LanguageList()->item(0)->text(), "English");
    EXPECT_EQ(page.LanguageList()->item(1)->text(), "Deutsch");
    EXPECT_EQ(page.LanguageList()->item(2)->text(), "Deutsch");
    EXPECT_EQ(page.LanguageList()->currentRow(), 0);
    EXPECT_EQ(page.CurrentLanguage()->text(), "English");

    // Back to the preselected file writes nothing.
    page.LanguageList()->setCurrentRow(2);
    EXPECT_EQ(page.CurrentLanguage()->text(), "Deutsch");
    page.LanguageList()->setCurrentRow(0);
    page.OnOK();
    // Selecting the preselected row again counts as no change.
    EXPECT_EQ(Recorded(), "<none>");

    page.LanguageList()->setCurrentRow(2);
    page.OnOK();
    // Only the file name is recorded, not its folder.
    EXPECT_EQ(Recorded(), "german2.lan");
}

TEST_F(CLanPagTest, ARecordedFileThatIsGoneSelectsNothingAndNoFilesGiveAnEmptyList)
{
    {
        CLanPag page(nullptr, scratch_.Path());
        page.Initialise();
        EXPECT_EQ(page.LanguageList()->count(), 0);
        EXPECT_TRUE(page.CurrentLanguage()->text().isEmpty());
        page.OnOK();
        EXPECT_EQ(Recorded(), "<none>");
    }
    // A recorded path whose file is gone matches no row, so nothing is preselected, and the next
    // choice is recorded by name only.
    store_->Set(kLanguageKey, "LanguageFileName", SettingValue::FromString("C:\\old\\gone.lan"));
    WriteFile("english.lan", "English\n");
    CLanPag page(nullptr, scratch_.Path());
    page.Initialise();
    EXPECT_EQ(page.LanguageList()->currentRow(), -1);
    page.LanguageList()->setCurrentRow(0);
    page.OnOK();
    EXPECT_EQ(Recorded(), "english.lan");
}

// Types 0 and 7 give all four pages, while types 1 and 2 give only the width or the angle page.
// Every sheet has just two buttons, so there is no Apply or Help.
TEST(CParameterDlg, PagesByTypeWithoutApplyOrHelp)
{
    struct Case {
        int type;
        QStringList titles;
    };
    const QStringList all = {"Width Series", "Angle Series", "Drawing Properties", "Language"};
    for (const Case& c : {Case{0, all}, Case{7, all}, Case{1, {"Width Series"}}, Case{2, {"Angle Series"}}}) {
        // The arguments are title, parent, 0 and the type under test.
        CParameterDlg sheet("Preferences", nullptr, 0, c.type);
        QStringList titles;
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            titles << sheet.Tabs()->tabText(i);
        EXPECT_EQ(titles, c.titles) << c.type;
        EXPECT_EQ(sheet.windowTitle(), "Preferences");
        EXPECT_EQ(sheet.Buttons()->buttons().size(), 2);
    }
}

} // namespace
