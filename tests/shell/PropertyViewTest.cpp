// The Property tab in the main window: real entities selected with grips, the type combo and the
// grid's sections, edits written back with undo, the background image when nothing is selected.
#include "shell/CCommandBar.h"
#include "shell/CHistoryEdit.h"
#include "shell/CMainFrm.h"
#include "shell/CMainView.h"
#include "shell/CPropertyView.h"

#include "commands/DrawingCommands.h"
#include "raster/BackgroundImageCommands.h"
#include "raster/BackgroundImageDialogRunners.h"
#include "raster/CRasterInfoDlg.h"
#include "controls/CPropertyGridEdit.h"
#include "display/GripSet.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxCircle.h"
#include "drawing/GxImage.h"
#include "drawing/GxLine.h"
#include "drawing/LanguageTable.h"
#include "drawing/PointArray.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "shell/InstanceTable.h"
#include "shell/MainFrameHooks.h"

#include "common/ScratchDir.h"
#include "common/Waiting.h"
#include "shell/FrameTyping.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/mman.h>

namespace {

// A circle that notes whether the redraw thread was halted while it took a property.
class ProbeCircle : public GxCircle {
public:
    // The circle keeps a reference to the thread, so the thread must outlive it.
    ProbeCircle(RedrawThread& thread, const Point2d& centre, double radius) : GxCircle(centre, radius), thread_(thread) {}
    bool SetProperty(const PropertyItem& item) override
    {
        // The thread's state is noted at the moment of each property set. The undo test expects it
        // suspended for both circles.
        haltedWhileSet = thread_.IsSuspended();
        return GxCircle::SetProperty(item);
    }
    bool haltedWhileSet = false;

private:
    RedrawThread& thread_;
};

// Five passes of up to 5 ms each also handle events that earlier events posted.
void Process()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class PropertyView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each process gets its own shared-memory table name from its pid, so concurrent test runs
        // never share the instance table. TearDown unlinks the table and restores the old name.
        previousTable_ = InstanceTableName();
        table_ = "/kesp-property-test-" + std::to_string(getpid());
        SetInstanceTableName(table_);
        // The frame's property-view hook is saved, then replaced before the frame is built, so the
        // frame creates the view under test in tab 0. TearDown puts the old hook back.
        previousHook_ = GetMainFrameHooks().createPropertyView;
        InstallPropertyViewHook();
        CMainFrm::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterBackgroundImageCommands};
        // The dialog runners are registered before the frame exists, so its background-image
        // commands can find them.
        RegisterBackgroundImageDialogs();
        frame_ = std::make_unique<CMainFrm>(options);
        frame_->resize(900, 700);
        frame_->show();
        Process();
        // The cast fails, and stops the test, if tab 0 holds anything other than a CPropertyView.
        view_ = dynamic_cast<CPropertyView*>(frame_->CtrlTabs().widget(0));
        ASSERT_NE(view_, nullptr);
        view_->resize(250, 500);
    }
    void TearDown() override
    {
        // The frame is destroyed first, while the hook and the table it was built with are still
        // in place.
        frame_.reset();
        GetMainFrameHooks().createPropertyView = previousHook_;
        shm_unlink(table_.c_str());
        SetInstanceTableName(previousTable_);
    }

    DrawingDatabase& Database() { return frame_->Engine().Database(); }
    CPropertyGrid& Grid() { return view_->Grid(); }

    template <class Entity>
    Entity* Add(std::unique_ptr<Entity> entity)
    {
        // The block takes ownership through release(). The returned raw pointer stays valid only
        // as long as the block keeps the entity.
        Entity* raw = entity.get();
        raw->SetLayer(Database().CurrentLayer());
        raw->SetBlock(Database().CurrentBlock());
        Database().CurrentBlock()->AddEntity(entity.release());
        HandleArray one;
        one.Add(raw->Handle());
        // Only the new handle is redrawn.
        Database().RedrawEntities(one);
        return raw;
    }
    // Selects the entities as a click on each does: grips, highlight, observers told.
    void Grip(const std::vector<GxEntity*>& entities)
    {
        // One grip set is made per entity from its own grip points. The selection is then built
        // from every gripped handle, and the observers are told, as after a click.
        ViewContext& view = Database().View();
        for (GxEntity* entity : entities) {
            PointArray points;
            entity->GetGripPoints(points);
            auto* set = new GripSet;
            set->Set(entity, points);
            view.AddGripSet(set);
        }
        HandleArray gripped;
        view.GetGripHandles(gripped);
        view.SetSelection(gripped, true);
        frame_->Engine().NotifyObservers();
        Process();
    }
    std::vector<std::string> ComboEntries()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < view_->TypeCombo().count(); ++i)
            entries.push_back(view_->TypeCombo().itemText(i).toStdString());
        return entries;
    }
    void ChooseEntry(int index)
    {
        // setCurrentIndex does not emit QComboBox::activated, so it is emitted by hand to run the
        // view's handler as a user's choice would.
        view_->TypeCombo().setCurrentIndex(index);
        emit view_->TypeCombo().activated(index);
    }
    // Section titles, each followed by its rows' names.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // Section ids are looked up one by one, with 8 past the count to catch ids beyond it.
        // Absent ids are skipped.
        for (int s = 0; s < Grid().GetNumSections() + 8; ++s) {
            const GridSection* section = Grid().FindSection(s);
            if (!section)
                continue;
            rows.push_back("[" + section->title.toStdString() + "]");
            for (const auto& item : section->items)
                rows.push_back(item->name.toStdString() + (item->editable ? "" : " (read-only)"));
        }
        return rows;
    }
    int RowId(const std::string& name)
    {
        // The id comes from the view's property list, not the grid. It is -1 when no item has that
        // name.
        for (PropertyItem& item : view_->Properties().items) {
            if (item.name == name)
                return item.gridItemId;
        }
        return -1;
    }
    // The row's id once the panel shows it (it is rebuilt on the GUI thread's turn); -1 when it never does.
    int WaitForRow(const std::string& name)
    {
        // The row must be both in the property list and found in the grid; either can lag behind
        // the other.
        WaitUntil([&] { return RowId(name) >= 0 && Grid().FindItem(RowId(name)); });
        return RowId(name);
    }
    // Types the text into the row's in-place edit and leaves it with Tab.
    void TypeInto(int id, const QString& text)
    {
        ASSERT_NE(Grid().FindItem(id), nullptr) << "no row " << id << " in the grid";
        // The value rectangle used below comes from the last painting, so the grid is painted
        // first.
        PaintGrid();
        const QPoint at = Grid().FindItem(id)->valueRect.center();
        // A press and release on the value cell opens the grid's popup editor.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(Grid().mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&Grid(), &event);
            PaintGrid();
        }
        auto* edit = qobject_cast<CPropertyGridEdit*>(Grid().PopupEditor());
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        // Tab commits the text and leaves the editor. Process then lets the resulting updates run.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit, &tab);
        Process();
    }
    // The rows' rectangles are those of the last painting.
    void PaintGrid()
    {
        if (Grid().size() != QSize(250, 600))
            Grid().resize(250, 600);  // every row in view, whatever room the docked tab has
        QImage image(Grid().size(), QImage::Format_RGB32);
        Grid().render(&image);
    }
    std::vector<std::string> UndoLabels()
    {
        std::vector<std::string> labels;
        // The labels run newest first, following each record's previous link.
        for (UndoRecord* record = Database().Undo().Current(); record; record = record->previous)
            labels.push_back(record->label);
        return labels;
    }

    std::unique_ptr<CMainFrm> frame_;
    CPropertyView* view_ = nullptr;
    std::string table_;
    std::string previousTable_;
    std::function<QWidget*(CMainFrm&)> previousHook_;
};

}  // namespace

TEST_F(PropertyView, TheComboGroupsTheSelectionByTypeAndTheGridShowsTheChosenGroup)
{
    GxLine* first = Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(10, 0)));
    GxLine* second = Add(std::make_unique<GxLine>(Point2d(0, 5), Point2d(10, 5)));
    GxArc* arc = Add(std::make_unique<GxArc>(Point2d(0, 0), 3.0, 0.0, 1.0));
    // The lines are gripped apart, yet the combo joins them into one group. Groups come after All
    // in the order their type first appears.
    Grip({first, arc, second});
    EXPECT_EQ(ComboEntries(), (std::vector<std::string>{"All   (3)", "Line   (2)", "Arc   (1)"}));
    // Under All, only the common rows show, and they cannot be edited.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Common]", "Color (read-only)", "Layer (read-only)"}));

    ChooseEntry(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Common]", "Color (read-only)", "Layer (read-only)",
                                                "[Geometry (Line)]", "Start Point", "End Point"}));
    // Points are shown with four decimals, comma-separated.
    EXPECT_EQ(Grid().FindItem(RowId("Start Point"))->custom->GetEditText(), "0.0000,0.0000");

    // An edit of the line entry changes both lines.
    TypeInto(WaitForRow("End Point"), "20,0");
    EXPECT_EQ(first->End(), Point2d(20, 0));
    EXPECT_EQ(second->End(), Point2d(20, 0));

    Database().View().ClearGrips();
    Grip({second});
    // A single gripped entity gives one entry and no All. Its rows are Common with two rows plus
    // Geometry with two.
    EXPECT_EQ(ComboEntries(), std::vector<std::string>{"Line   (1)"});
    EXPECT_EQ(Rows().size(), 6u);
    Database().View().ClearGrips();
    Grip({first, second});
    EXPECT_EQ(ComboEntries(), std::vector<std::string>{"Line   (2)"});
    EXPECT_EQ(Rows().size(), 3u);  // one type selected twice: only what all share
}

TEST_F(PropertyView, EditingTheRadiusOfTwoCirclesGivesOneUndoStepEach)
{
    RedrawThread& thread = frame_->Engine().GetRedrawThread();
    auto* a = Add(std::make_unique<ProbeCircle>(thread, Point2d(0, 0), 2.0));
    auto* b = Add(std::make_unique<ProbeCircle>(thread, Point2d(10, 0), 3.0));
    GxLine* line = Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(1, 1)));
    Grip({a, line, b});
    // The two circles share one group, even though the line was gripped between them.
    ASSERT_EQ(ComboEntries(), (std::vector<std::string>{"All   (3)", "Circle   (2)", "Line   (1)"}));
    ChooseEntry(1);
    const size_t before = UndoLabels().size();

    ASSERT_GE(WaitForRow("Radius"), 0);
    TypeInto(WaitForRow("Radius"), "2");  // the shown radius (the first circle's) again: nothing changes
    EXPECT_EQ(UndoLabels().size(), before);
    TypeInto(WaitForRow("Radius"), "4.5");
    EXPECT_DOUBLE_EQ(a->Radius(), 4.5);
    EXPECT_DOUBLE_EQ(b->Radius(), 4.5);
    EXPECT_TRUE(a->haltedWhileSet);
    EXPECT_TRUE(b->haltedWhileSet);
    // The undo label is looked up by key, with a fallback text.
    const std::string label = GetLangString("MoveOSnap", "夹点拖动", true);
    const std::vector<std::string> labels = UndoLabels();
    // Two records, one per circle, both with the grip-drag label.
    ASSERT_EQ(labels.size(), before + 2);
    EXPECT_EQ(labels[0], label);
    EXPECT_EQ(labels[1], label);
    EXPECT_FALSE(thread.IsSuspended()) << "the redraw thread runs again";
    EXPECT_TRUE(view_->IsListening());

    std::string undone;
    // Undoing one step restores only one circle.
    ASSERT_TRUE(Database().Undo().Undo(undone));
    // The circles are read back by handle from the current block.
    const double radii[] = {dynamic_cast<GxCircle*>(Database().CurrentBlock()->FindEntity(a->Handle()))->Radius(),
                            dynamic_cast<GxCircle*>(Database().CurrentBlock()->FindEntity(b->Handle()))->Radius()};
    EXPECT_EQ((radii[0] == 4.5) + (radii[1] == 4.5), 1) << "one circle has its old radius back";
}

TEST_F(PropertyView, AValueTheProjectFileCannotKeepIsRefusedAndChangesNothing)
{
    GxLine* line = Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(10, 0)));
    Grip({line});
    const size_t before = UndoLabels().size();
    // 2e15 lies beyond the 1e15 limit. The edit is refused, the line keeps its end, no undo record
    // is made, and the reason goes to the command history.
    TypeInto(WaitForRow("End Point"), "2e15,0");
    EXPECT_EQ(line->End(), Point2d(10, 0));
    EXPECT_EQ(UndoLabels().size(), before);
    const QString history = frame_->CommandBar().History().toPlainText();
    EXPECT_TRUE(history.contains("A number to store is not finite or lies beyond 1e15 in the record of object "
                                 + QString::fromStdString(line->Handle().ToHexString()) + " (GxLine)."))
        << history.toStdString();
    // A value it can keep is taken as before.
    TypeInto(WaitForRow("End Point"), "1e15,0");
    // 1e15 itself is inside the limit and makes one undo record.
    EXPECT_EQ(line->End(), Point2d(1e15, 0));
    EXPECT_EQ(UndoLabels().size(), before + 1);
}

// The frame notifies the panel again long after a selection (its start-up timer, a redraw): the type
// the user chose stays, and so do its rows.
TEST_F(PropertyView, ALateNoticeOfTheSameSelectionKeepsTheChosenType)
{
    GxCircle* circle = Add(std::make_unique<GxCircle>(Point2d(0, 0), 2.0));
    GxLine* line = Add(std::make_unique<GxLine>(Point2d(0, 0), Point2d(1, 1)));
    Grip({circle, line});
    ChooseEntry(1);
    ASSERT_EQ(view_->TypeCombo().currentText().toStdString(), "Circle   (1)");
    // The same selection is notified again, as the frame's timer or a redraw would do.
    frame_->Engine().NotifyObservers();
    Process();
    EXPECT_EQ(view_->TypeCombo().currentText().toStdString(), "Circle   (1)");
    // The chosen Circle group still shows its Radius row.
    EXPECT_GE(RowId("Radius"), 0);

    Database().View().ClearGrips();
    Grip({line, circle});  // another selection: the combo starts again at "All"
    EXPECT_EQ(view_->TypeCombo().currentIndex(), 0);
}

TEST_F(PropertyView, TheImageFadeEditedWithNothingSelectedIsOneUndoStep)
{
    ScratchDir scratch;
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const std::string path = scratch.File("table.bmp");
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
    ASSERT_TRUE(Database().LoadBackgroundImage(path));
    // With nothing gripped, the panel lists the background image's rows instead.
    Grip({});
    EXPECT_EQ(ComboEntries(), std::vector<std::string>{"No Selection"});
    const int fade = RowId("Fade");
    ASSERT_GE(fade, 0);
    const size_t before = UndoLabels().size();
    TypeInto(fade, "5");  // below the range: refused by the grid
    EXPECT_EQ(UndoLabels().size(), before);
    TypeInto(fade, "40");
    // 40 lies within the grid's range, so it reaches the image and makes one undo record.
    EXPECT_EQ(Database().BackgroundImage()->fade, 40);
    EXPECT_EQ(UndoLabels().size(), before + 1);
    std::string undone;
    ASSERT_TRUE(Database().Undo().Undo(undone));
    // Undo puts the earlier fade back.
    EXPECT_NE(Database().BackgroundImage()->fade, 40);
}

// bkinfo changes the picture's resolution without an undo step: the tab shows the new size all the same.
TEST_F(PropertyView, TheImageRowsFollowANewResolutionFromBkinfo)
{
    ScratchDir scratch;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setDotsPerMeterX(3937);  // 100 dots per inch
    picture.setDotsPerMeterY(3937);
    const std::string path = scratch.File("table.bmp");
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
    ASSERT_TRUE(Database().LoadBackgroundImage(path));
    Grip({});
    double before = 0.0;
    ASSERT_TRUE(Grid().GetRealValue(WaitForRow("Scale"), before));

    // bkinfo opens a modal dialog that blocks. This timer answers it from inside the dialog's
    // event loop, only once, by typing a resolution of 200 and accepting.
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CRasterInfoDlg*>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        answered = true;
        dialog->ResolutionEdit()->selectAll();
        QTest::keyClicks(dialog->ResolutionEdit(), "200");
        dialog->accept();
    });
    poll.start(5);
    frame_->View().setFocus();
    KeyClicks(&frame_->View(), "bkinfo");
    KeyClick(&frame_->View(), Qt::Key_Return, "\r");
    // SettleFrame waits until the engine has finished the command.
    ASSERT_TRUE(WaitUntil([&] { return answered && SettleFrame(frame_->Engine()); }));
    double after = 0.0;
    // No undo record follows bkinfo, so the test waits for the grid's Scale value itself to
    // change.
    EXPECT_TRUE(WaitUntil([&] { return Grid().GetRealValue(RowId("Scale"), after) && after != before; }))
        << before;
    EXPECT_NEAR(after, before / 2, before * 1e-6) << "twice the dots per inch: half the size per pixel";
}

TEST_F(PropertyView, TheGridIsDisabledWhileACommandRuns)
{
    // The engine events are sent straight to the view, with no command actually running.
    view_->OnEngineEvent(kEngineCommandStarted, 0);
    EXPECT_FALSE(Grid().isEnabled());
    view_->OnEngineEvent(kEngineCommandEnded, 0);
    EXPECT_TRUE(Grid().isEnabled());
}

TEST(PropertyList, TheComboEntryChoosesTheGroupThatFillsTheList)
{
    GxLine lineA(Point2d(0, 0), Point2d(1, 0));
    GxLine lineB(Point2d(0, 1), Point2d(1, 1));
    GxArc arc(Point2d(0, 0), 1.0, 0.0, 1.0);
    GripSet grips[3];
    // Empty point arrays suffice, because grouping only needs the entities.
    grips[0].Set(&lineA, PointArray());
    grips[1].Set(&arc, PointArray());
    grips[2].Set(&lineB, PointArray());
    PropertyList list;
    for (GripSet& set : grips)
        list.AddToGroups(&set);
    // A null grip set adds nothing: the lines and the arc still make two groups.
    list.AddToGroups(nullptr);
    ASSERT_EQ(list.groups.Count(), 2);
    EXPECT_EQ(list.groups.GroupAt(0)->typeName, "Line");
    EXPECT_EQ(list.groups.GroupAt(0)->members.Count(), 2);
    EXPECT_EQ(list.groups.TotalCount(), 3);
    // Entry 0 is All and fills the common Entity rows. Entries 1 and 2 are the groups, in order of
    // first appearance.
    const std::pair<int, const char*> mixed[] = {{0, "Entity"}, {1, "Line"}, {2, "Arc"}};
    for (const auto& [entry, title] : mixed) {
        EXPECT_TRUE(list.Fill(entry));
        EXPECT_EQ(list.typeName, title) << entry;
    }
    // An entry past the last group fails and leaves the item list empty.
    EXPECT_FALSE(list.Fill(3));  // no such group: the list stays empty
    EXPECT_TRUE(list.items.IsEmpty());

    PropertyList sameType;
    sameType.AddToGroups(&grips[0]);
    sameType.AddToGroups(&grips[2]);
    EXPECT_TRUE(sameType.Fill(0));
    // With one type only, entry 0 still gives the common rows.
    EXPECT_EQ(sameType.typeName, "Entity");  // one type selected twice: the common rows

    PropertyList single;
    single.AddToGroups(&grips[1]);
    // A single entity fills its own rows even for an entry number with no group.
    EXPECT_TRUE(single.Fill(4));
    EXPECT_EQ(single.typeName, "Arc");  // one entity: its own rows whatever the entry
}
