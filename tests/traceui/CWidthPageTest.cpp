// The width series page: list and combo edits, save under a name, delete, and what reaches the tracer.
#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRegistry.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/CWidthPage.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceUiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include "TypeKeys.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises CWidthPage against a settings store kept in a scratch file. Tests edit the width list
// and series combo through the page's widgets, save or delete named series, and check both what
// was stored and what the global TraceSettings width series holds. The fixture swaps in two
// handlers so no window blocks: the message box handler records each text and answers yes/no boxes
// with `answer`, and the name dialog handler fills in `typedName`. The destructor undoes the hooks
// and the store, then restores the settings saved before SetDefaults.
class CWidthPageTest : public ::testing::Test {
protected:
    CWidthPageTest()
    {
        saved_.Copy(TraceSettings);
        TraceSettings.SetDefaults();
        // Each test gets its own settings file, so saved series never carry over between tests.
        store_ = std::make_unique<SettingsStore>(scratch_.File("settings.reg"));
        SetTraceRegistryStore(store_.get());
        previousBox_ = SetTraceMessageBoxHandler([this](const std::string& text, bool yesNo) {
            boxes.push_back(text);
            // Yes/no boxes return the test's chosen answer, and plain message boxes always get OK.
            return yesNo ? answer : kTraceBoxOk;
        });
        previousName_ = SetNameDialogHandler([this](CInputNameDlg& dialog) {
            // Stands in for a user typing typedName and accepting; 1 is returned as the dialog's
            // result.
            dialog.name = typedName;
            return 1;
        });
    }
    ~CWidthPageTest() override
    {
        SetNameDialogHandler(previousName_);
        SetTraceMessageBoxHandler(previousBox_);
        // The registry is detached here, before store_ is destroyed with the fixture's members, so
        // it never points at a freed store.
        SetTraceRegistryStore(nullptr);
        TraceSettings.Copy(saved_);
    }

    std::vector<QString> ListTexts(const CWidthPage& page)
    {
        std::vector<QString> texts;
        for (int i = 0; i < page.WidthList()->count(); ++i)
            texts.push_back(page.WidthList()->item(i)->text());
        return texts;
    }

    // Takes the same path a user does: type into the edit, then click Add. A refused value shows
    // up as a text recorded in boxes.
    void AddWidth(CWidthPage& page, const char* text)
    {
        page.WidthEdit()->setText(text);
        page.AddItemButton()->click();
    }

    TraceOptions saved_;
    ScratchDir scratch_;
    std::unique_ptr<SettingsStore> store_;
    TraceMessageBoxHandler previousBox_;
    NameDialogHandler previousName_;
    std::vector<std::string> boxes;
    int answer = kTraceBoxYes;
    std::string typedName = "mine";
};

TEST_F(CWidthPageTest, ShowsTheDefaultSeriesWhichCannotBeDeleted)
{
    CWidthPage page;
    page.Initialise();
    // With no saved series, the page shows Default with four widths in four-decimal form and
    // millimetres selected; Delete and both item buttons are disabled.
    EXPECT_EQ(page.SeriesCombo()->currentText(), "Default");
    EXPECT_EQ(ListTexts(page), (std::vector<QString>{"0.0000", "0.5000", "1.0000", "2.0000"}));
    EXPECT_EQ(page.UnitGroup()->checkedId(), WidthSeries::kMillimetre);
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_FALSE(page.AddItemButton()->isEnabled());
    EXPECT_FALSE(page.DelItemButton()->isEnabled());
}

TEST_F(CWidthPageTest, EditsSortAsTextAndSavingStoresTheSeriesAscendingOnce)
{
    CWidthPage page;
    page.Initialise();
    AddWidth(page, "10");
    AddWidth(page, "1.5");
    AddWidth(page, "1.5");
    // Any list edit deselects the series (index -1) and disables Delete until the list is saved
    // under a name.
    EXPECT_EQ(page.SeriesCombo()->currentIndex(), -1);
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    // The list sorts as text, not as numbers, so "10" lands before "2.0000". Duplicates stay, and
    // new entries keep the text exactly as typed.
    EXPECT_EQ(ListTexts(page),
              (std::vector<QString>{"0.0000", "0.5000", "1.0000", "1.5", "1.5", "10", "2.0000"}));

    // A second decimal point cannot be typed.
    page.WidthEdit()->clear();
    TypeKeys(page.WidthEdit(), "1.2.5");
    // The second '.' is dropped, so typing "1.2.5" leaves "1.25".
    EXPECT_EQ(page.WidthEdit()->text(), "1.25");

    page.UnitGroup()->button(WidthSeries::kPixel)->click();
    typedName = "Def";  // the beginning of a listed name is a new name
    page.SaveButton()->click();
    EXPECT_EQ(page.SeriesCombo()->currentText(), "Def");
    EXPECT_TRUE(page.DeleteButton()->isEnabled());
    WidthSeries stored;
    ASSERT_TRUE(stored.Load("Def"));
    EXPECT_EQ(stored.Unit, WidthSeries::kPixel);
    // Saving sorts numerically and keeps 1.5 only once, so seven list rows become six stored
    // widths with 10 last.
    EXPECT_EQ(std::vector<double>(stored.Widths().begin(), stored.Widths().end()),
              (std::vector<double>{0, 0.5, 1, 1.5, 2, 10}));

    page.SeriesCombo()->setCurrentIndex(page.SeriesCombo()->findText("Def"));
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make the
    // page reload the series. Reloaded values come back in four-decimal form.
    emit page.SeriesCombo()->activated(page.SeriesCombo()->currentIndex());
    EXPECT_EQ(ListTexts(page).size(), 6u);
    EXPECT_EQ(ListTexts(page)[3], "1.5000");
}

TEST_F(CWidthPageTest, AnInvalidWidthIsRefused)
{
    CWidthPage page;
    page.Initialise();
    AddWidth(page, ".");
    // A lone "." is rejected with one box, and the four default rows stay.
    EXPECT_EQ(boxes, std::vector<std::string>{"Invalid data !"});
    EXPECT_EQ(page.WidthList()->count(), 4);
}

TEST_F(CWidthPageTest, DeletingTheTracersSeriesLeavesTheTracerWithoutWidths)
{
    WidthSeries mine;
    mine.SetName("mine");
    mine.AddWidth(3);
    ASSERT_TRUE(mine.Save());
    // Loading the tracer's series first makes the page open on "mine" rather than Default.
    TraceSettings.s_WidthSeries.Load("mine");

    CWidthPage page;
    page.Initialise();
    EXPECT_EQ(page.SeriesCombo()->currentText(), "mine");
    EXPECT_TRUE(page.DeleteButton()->isEnabled());

    answer = kTraceBoxNo;
    // Answering No keeps the series stored, yet Delete is still disabled afterwards.
    page.DeleteButton()->click();
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_TRUE(WidthSeries::Exists("mine"));

    // Activating the combo entry again re-enables Delete before the second attempt.
    emit page.SeriesCombo()->activated(page.SeriesCombo()->currentIndex());
    answer = kTraceBoxYes;
    page.DeleteButton()->click();
    EXPECT_FALSE(WidthSeries::Exists("mine"));
    // Deleting the series the tracer uses empties TraceSettings' copy, leaving no widths and an
    // empty name; the combo entry and the list rows go as well.
    EXPECT_EQ(TraceSettings.s_WidthSeries.Count(), 0);
    EXPECT_EQ(TraceSettings.s_WidthSeries.GetName(), "");
    EXPECT_EQ(page.SeriesCombo()->findText("mine"), -1);
    EXPECT_EQ(page.WidthList()->count(), 0);
}

TEST_F(CWidthPageTest, OkReloadsOnlyWhatWasSaved)
{
    WidthSeries mine;
    mine.SetName("mine");
    mine.AddWidth(3);
    ASSERT_TRUE(mine.Save());
    TraceSettings.s_WidthSeries.Load("mine");

    CWidthPage page;
    page.Initialise();
    AddWidth(page, "4");
    // The stored series changes to 3 and 5 behind the page, while the page's list holds the
    // unsaved 3 and 4.
    mine.AddWidth(5);
    ASSERT_TRUE(mine.Save());
    page.OnOK();
    // OK reloads from the store, so the tracer gets the two widths saved under mine rather than
    // the page's unsaved list.
    EXPECT_EQ(TraceSettings.s_WidthSeries.Count(), 2);
}

} // namespace
