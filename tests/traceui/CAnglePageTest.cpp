// The angle series page: the ranges in degrees, the checks of a typed range, adding, changing and
// removing ranges, saving and deleting series, picking a range on the preview, and what reaches the
// tracer.
#include "common/ScratchDir.h"
#include "controls/CColorEdit.h"
#include "platform/SettingsStore.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRegistry.h"
#include "traceui/CAnglePage.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/TraceMessageBox.h"
#include "traceui/TraceUiText.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QTreeWidget>
#include "TypeKeys.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Radians in one degree: ReadRange returns angles in radians, so a typed 45 is expected as 45 * pi
// / 180, about 0.7854.
constexpr double kDegree = std::numbers::pi / 180.0;

// Each test gets default TraceSettings, a settings store in a scratch directory, and handlers that
// record message boxes and answer the name dialog instead of showing windows. The destructor
// undoes this in reverse order, so later tests see the global state as it was.
class CAnglePageTest : public ::testing::Test {
protected:
    CAnglePageTest()
    {
        // The global settings are copied before being reset so the destructor can restore them,
        // because the tests change s_AngleSeries directly.
        saved_.Copy(TraceSettings);
        TraceSettings.SetDefaults();
        // The store is a file in the scratch directory, so anything a test saves goes away with
        // that directory.
        store_ = std::make_unique<SettingsStore>(scratch_.File("settings.reg"));
        SetTraceRegistryStore(store_.get());
        // Each message text is recorded, and a yes/no question is answered Yes, so any question
        // the page asks before acting lets it go on.
        previousBox_ = SetTraceMessageBoxHandler([this](const std::string& text, bool yesNo) {
            boxes.push_back(text);
            return yesNo ? kTraceBoxYes : kTraceBoxOk;
        });
        // Stands for the user typing typedName and accepting; tests change typedName before
        // clicking Save to choose the stored name.
        previousName_ = SetNameDialogHandler([this](CInputNameDlg& dialog) {
            dialog.name = typedName;
            return 1;
        });
        // Members are built before this body runs, so the page already exists here; Initialise
        // comes last, once the store and handlers are in place.
        page.Initialise();
    }
    // The registry is pointed away from the store here, while store_ is still alive, because
    // members are destroyed only after this body.
    ~CAnglePageTest() override
    {
        SetNameDialogHandler(previousName_);
        SetTraceMessageBoxHandler(previousBox_);
        SetTraceRegistryStore(nullptr);
        TraceSettings.Copy(saved_);
    }

    // The text goes into the three edits as given, in degrees; nothing is checked until ReadRange
    // or a button reads it.
    void Type(const char* main, const char* max, const char* min)
    {
        page.MainEdit()->SetText(main);
        page.MaxEdit()->SetText(max);
        page.MinEdit()->SetText(min);
    }
    // The columns are main, max and min, as Row(2) of the default series shows (45, 47.5, 42.5);
    // the row must exist, since a missing item would be dereferenced.
    std::vector<QString> Row(int row) const
    {
        const QTreeWidgetItem* item = page.RangeList()->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2)};
    }
    // activated is emitted by hand because setCurrentIndex alone does not emit it in Qt, and the
    // page reacts to activated. A failed ASSERT here returns only from this helper.
    void Choose(const char* name)
    {
        const int index = page.NameCombo()->findText(name);
        ASSERT_GE(index, 0) << name;
        page.NameCombo()->setCurrentIndex(index);
        emit page.NameCombo()->activated(index);
    }

    TraceOptions saved_;
    ScratchDir scratch_;
    std::unique_ptr<SettingsStore> store_;
    TraceMessageBoxHandler previousBox_;
    NameDialogHandler previousName_;
    std::vector<std::string> boxes;
    // The name the name dialog handler hands back; "mine" unless a test changes it.
    std::string typedName = "mine";
    CAnglePage page;
};

// The Default series has nine rows shown in degrees with six decimals. With empty edits and no row
// selected, Add and Remove are off, and Default itself cannot be deleted.
TEST_F(CAnglePageTest, ShowsTheTracersSeriesInDegreesAndWhichSeriesCanBeDeleted)
{
    EXPECT_EQ(page.NameCombo()->currentText(), "Default");
    // ASSERT rather than EXPECT because Row(2) dereferences the item.
    ASSERT_EQ(page.RangeList()->topLevelItemCount(), 9);
    EXPECT_EQ(Row(0), (std::vector<QString>{"0.000000", "5.000000", "0.000000"}));
    EXPECT_EQ(Row(2), (std::vector<QString>{"45.000000", "47.500000", "42.500000"}));
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_FALSE(page.AddButton()->isEnabled());
    EXPECT_FALSE(page.RemoveButton()->isEnabled());
    // Of the other two listed series, only "Tinily Adjust" may be deleted.
    for (const auto& [name, deletable] : {std::pair{"Ortho series", false}, std::pair{"Tinily Adjust", true}}) {
        Choose(name);
        EXPECT_EQ(page.DeleteButton()->isEnabled(), deletable) << name;
    }
}

TEST_F(CAnglePageTest, TypedRangesAreChecked)
{
    struct Case {
        const char* main;
        const char* max;
        const char* min;
        // The focus field is the edit that must hold the focus after a refusal.
        const char* message;  // null: accepted
        CColorEdit* focus;
    };
    const char* const outside = "The angle must be greater than or equal 0 degree and be less than or equal 180 degree!";
    // 0 and 180 are both accepted, and so is a main angle equal to max. A refusal puts the focus
    // on the offending edit: a non-number on its own edit, main above max on max, main below min
    // on min, and an angle past 180 on whichever edit holds it.
    const Case cases[] = {
        {"20", "20", "10", nullptr, nullptr},
        {"0", "0", "0", nullptr, nullptr},
        {"180", "180", "170", nullptr, nullptr},
        {"x", "20", "10", "Invalid data !", page.MainEdit()},
        {"20", "", "10", "Invalid data !", page.MaxEdit()},
        {"30", "20", "10", "Main angle is greater than MAX angle!", page.MaxEdit()},
        {"5", "20", "10", "Main angle is less than MIN angle!", page.MinEdit()},
        {"180.5", "181", "170", outside, page.MainEdit()},
        {"170", "180.5", "160", outside, page.MaxEdit()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.main) + " / " + c.max + " / " + c.min);
        // Cleared for each case so that each one sees only its own message.
        boxes.clear();
        Type(c.main, c.max, c.min);
        const std::optional<AngleRange> range = page.ReadRange();
        if (!c.message) {
            ASSERT_TRUE(range);
            // For example, "20" must come back as 20 * pi / 180, about 0.349 radians.
            EXPECT_NEAR(range->MainAngle, std::stod(c.main) * kDegree, 1e-12);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_FALSE(range);
            EXPECT_EQ(boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(page.focusWidget(), c.focus);
        }
    }
    // The edits take digits and one point only.
    page.MainEdit()->clear();
    // TypeKeys sends key presses one by one. The minus and the second point are refused, so
    // "-1.2.5" leaves "1.25".
    TypeKeys(page.MainEdit(), "-1.2.5");
    EXPECT_EQ(page.MainEdit()->Text(), "1.25");
}

TEST_F(CAnglePageTest, RangesAreAddedChangedAndRemovedOnTheWorkingCopy)
{
    // 75 with max 80 and min 70 clears every default range, so Add is enabled and succeeds.
    Type("75", "80", "70");
    ASSERT_TRUE(page.AddButton()->isEnabled());
    page.AddButton()->click();
    EXPECT_EQ(page.RangeList()->topLevelItemCount(), 10);
    // After a change the list matches no named series, so the combo shows no selection and the
    // edits are cleared.
    EXPECT_EQ(page.NameCombo()->currentIndex(), -1);
    EXPECT_TRUE(page.MainEdit()->Text().isEmpty());

    // Overlapping a neighbour is refused.
    Type("62", "64", "61");
    page.AddButton()->click();
    // The refusal is one message box, and the list keeps its ten rows.
    EXPECT_EQ(boxes, std::vector<std::string>{"Adding a angle item fail!"});
    EXPECT_EQ(page.RangeList()->topLevelItemCount(), 10);

    // The added range landed at row 4, after the rows with smaller angles. Selecting it fills the
    // edits with six-decimal text.
    page.RangeList()->topLevelItem(4)->setSelected(true);
    EXPECT_EQ(page.SelectedRow(), 4);
    EXPECT_EQ(page.MainEdit()->Text(), "75.000000");
    // Only max changes; Update rewrites the selected row in place.
    page.MaxEdit()->SetText("78");
    page.UpdateButton()->click();
    EXPECT_EQ(Row(4), (std::vector<QString>{"75.000000", "78.000000", "70.000000"}));

    // Remove deletes the selected row and leaves nothing selected.
    page.RemoveButton()->click();
    EXPECT_EQ(page.RangeList()->topLevelItemCount(), 9);
    EXPECT_EQ(page.SelectedRow(), -1);
    // page.Series() is the page's working copy, which matches the list again.
    EXPECT_EQ(page.Series().Count(), 9);
    // Nothing of it reached the tracer or the store.
    EXPECT_EQ(TraceSettings.s_AngleSeries.Count(), 9);
    // The stored names are still the three listed at start.
    std::vector<std::string> names;
    AngleSeries::GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Ortho series", "Tinily Adjust"}));
}

TEST_F(CAnglePageTest, SaveAsDeleteAndOk)
{
    Type("75", "80", "70");
    page.AddButton()->click();
    // Save asks for a name through the handler ("mine"), stores the ten-range working copy under
    // it and selects it in the combo.
    page.SaveButton()->click();
    EXPECT_EQ(page.NameCombo()->currentText(), "mine");
    AngleSeries stored;
    ASSERT_TRUE(stored.Load("mine"));
    EXPECT_EQ(stored.Count(), 10);

    // A name that begins a listed one is a name of its own.
    typedName = "Def";
    page.SaveButton()->click();
    // The new name is selected while "Default" stays listed.
    EXPECT_EQ(page.NameCombo()->currentText(), "Def");
    EXPECT_GE(page.NameCombo()->findText("Default"), 0);

    // The tracer uses "mine": deleting it gives the tracer the default ranges at once.
    TraceSettings.s_AngleSeries.Load("mine");
    Choose("mine");
    // The tracer falls back to Default with nine ranges, the stored series and its combo entry go,
    // and the list is emptied. The working copy still holds ten ranges.
    page.DeleteButton()->click();
    EXPECT_EQ(TraceSettings.s_AngleSeries.GetName(), "Default");
    EXPECT_EQ(TraceSettings.s_AngleSeries.Count(), 9);
    EXPECT_FALSE(AngleSeries::Exists("mine"));
    EXPECT_LT(page.NameCombo()->findText("mine"), 0);
    EXPECT_EQ(page.RangeList()->topLevelItemCount(), 0);
    EXPECT_EQ(page.Series().Count(), 10);

    // OK reloads the tracer's series from the store under its name.
    TraceSettings.s_AngleSeries.Load("Def");
    // This leaves nine ranges in the tracer's memory; OnOK loading "Def" back from the store gives
    // ten again.
    TraceSettings.s_AngleSeries.RemoveAt(0);
    page.OnOK();
    EXPECT_EQ(TraceSettings.s_AngleSeries.Count(), 10);
}

TEST_F(CAnglePageTest, ClickOnThePreviewSelectsTheRangeHoldingItsAngle)
{
    // The page is shown so the preview frame has a real size for the pixel arithmetic below.
    page.resize(700, 400);
    page.show();
    QFrame* preview = page.Preview();
    // cx is the preview's horizontal middle and y0 a point 15 pixels above its bottom; angles are
    // measured from there.
    const int cx = preview->width() / 2;
    const int y0 = preview->height() - 15;
    page.PickInPreview(0, cx + 50, y0);  // on the base line, right: 0 degrees
    EXPECT_EQ(page.SelectedRow(), 0);
    page.PickInPreview(0, cx - 50, y0);  // left: 180 degrees
    EXPECT_EQ(page.SelectedRow(), 8);
    // 40 right and 40 up gives atan2(40, 40) = 45 degrees, inside row 2's 42.5 to 47.5.
    page.PickInPreview(0, cx + 40, y0 - 40);  // 45 degrees
    EXPECT_EQ(page.SelectedRow(), 2);
    // atan2(18, 40) is about 24.2 degrees; with no range holding it, the previous selection stays.
    page.PickInPreview(0, cx + 40, y0 - 18);  // about 24 degrees: no range
    EXPECT_EQ(page.SelectedRow(), 2);
    // Neither this click below the base line nor the right-button click changes the selection, as
    // the check after them shows.
    page.PickInPreview(0, cx, y0 + 5);  // below the base line
    page.PickInPreview(2, cx + 50, y0);  // right button
    EXPECT_EQ(page.SelectedRow(), 2);
}

} // namespace
