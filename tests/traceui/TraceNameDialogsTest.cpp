// The name input dialog (empty names, the overwrite question) and the select-basis dialog.
#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"
#include "trace/TraceRegistry.h"
#include "trace/WidthSeries.h"
#include "traceui/CInputNameDlg.h"
#include "traceui/CSelectLayerBasisDlg.h"
#include "traceui/TraceMessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include "TypeKeys.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Tests CInputNameDlg and CSelectLayerBasisDlg with width series kept in a settings store on a
// scratch file. The message box handler records each question and returns `answer` for yes/no
// boxes, so an overwrite question can be answered either way without a window. Name tests set the
// dialog's public inputs, call Initialise, show the dialog and type or pick a name. The basis test
// saves a second series, then checks that the combo, the value list and the unit label follow the
// selection.
class TraceDialogTest : public ::testing::Test {
protected:
    TraceDialogTest()
    {
        store_ = std::make_unique<SettingsStore>(scratch_.File("settings.reg"));
        SetTraceRegistryStore(store_.get());
        previous_ = SetTraceMessageBoxHandler([this](const std::string& text, bool yesNo) {
            questions.push_back(text);
            return yesNo ? answer : kTraceBoxOk;
        });
    }
    ~TraceDialogTest() override
    {
        SetTraceMessageBoxHandler(previous_);
        SetTraceRegistryStore(nullptr);
    }

    ScratchDir scratch_;
    std::unique_ptr<SettingsStore> store_;
    TraceMessageBoxHandler previous_;
    std::vector<std::string> questions;
    // No by default, so overwrite questions are declined unless a test sets Yes.
    int answer = kTraceBoxNo;
};

TEST_F(TraceDialogTest, InputNameRefusesEmptyAndAsksBeforeReusingAName)
{
    CInputNameDlg dialog;
    dialog.prompt = "New Angle Series";
    dialog.overwriteQuestion = "exists";
    dialog.names = {"Default", "ab1"};
    dialog.Initialise();
    dialog.show();
    EXPECT_EQ(dialog.PromptLabel()->text(), "New Angle Series");
    EXPECT_EQ(dialog.NameCombo()->count(), 2);
    // OK stays disabled while the name is empty.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // Matching ignores case: DEFAULT counts as the existing Default and brings up the overwrite
    // question.
    TypeKeys(dialog.NameCombo()->lineEdit(), "DEFAULT");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.OkButton()->click();
    EXPECT_EQ(questions, std::vector<std::string>{"exists"});
    EXPECT_TRUE(dialog.isVisible());  // No keeps the dialog open, the text as it was
    EXPECT_EQ(dialog.NameCombo()->currentText(), "DEFAULT");
    // name stays empty until a name is accepted.
    EXPECT_EQ(dialog.name, "");

    // A shorter form of an existing name is new.
    dialog.NameCombo()->lineEdit()->clear();
    TypeKeys(dialog.NameCombo()->lineEdit(), "ab");
    dialog.OkButton()->click();
    // "ab" only begins "ab1" and is not a match, so no second question is asked and the dialog
    // accepts.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name, "ab");
}

TEST_F(TraceDialogTest, InputNameOverwritesOnYes)
{
    answer = kTraceBoxYes;
    CInputNameDlg dialog;
    dialog.names = {"Default"};
    dialog.Initialise();
    dialog.show();
    dialog.NameCombo()->setCurrentIndex(0);
    // Emitting textActivated stands in for picking the entry from the list, and Yes to the single
    // question accepts the existing name.
    emit dialog.NameCombo()->textActivated("Default");  // picked from the list
    dialog.OkButton()->click();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name, "Default");
}

TEST_F(TraceDialogTest, SelectBasisListsTheSeriesWithTheirWidthsAndUnit)
{
    {
        CSelectLayerBasisDlg dialog;
        dialog.Initialise();
        // A fresh store holds only Default, whose four widths show in four-decimal form with the
        // unit mm.
        ASSERT_EQ(dialog.SeriesCombo()->count(), 1);
        EXPECT_EQ(dialog.name, "Default");
        ASSERT_EQ(dialog.ValueList()->count(), 4);
        EXPECT_EQ(dialog.ValueList()->item(1)->text(), "0.5000");
        EXPECT_EQ(dialog.UnitLabel()->text(), "mm");
    }
    WidthSeries pixels;
    pixels.SetName("pixels");
    pixels.Unit = WidthSeries::kPixel;
    pixels.AddWidth(3);
    ASSERT_TRUE(pixels.Save());
    CSelectLayerBasisDlg dialog;
    dialog.Initialise();
    ASSERT_EQ(dialog.SeriesCombo()->count(), 2);
    // Changing the selection updates name, the value list and the unit label together, and a pixel
    // series is labelled Pixel.
    dialog.SeriesCombo()->setCurrentIndex(dialog.SeriesCombo()->findText("pixels"));
    EXPECT_EQ(dialog.name, "pixels");
    ASSERT_EQ(dialog.ValueList()->count(), 1);
    EXPECT_EQ(dialog.ValueList()->item(0)->text(), "3.0000");
    EXPECT_EQ(dialog.UnitLabel()->text(), "Pixel");
}

} // namespace
