// The path the system exists for, in one run: the host simulator loads the plug-in, whose scan wizard
// films a table picture of known drawing with the synthetic camera and writes a scan file; kespcad
// opens the scan as the wizard's completion dialog starts it, traces it with the centre-line chart
// type and with the outline method, saves it, reopens it and exports it. Every step is held to the
// table's drawing in millimetres.
#include "endtoend/TableDrawing.h"

#include "common/DxfReader.h"
#include "common/SaneTestBackend.h"
#include "common/ScratchDir.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/Geometry.h"
#include "drawing/GxBlock.h"
#include "drawing/GxImage.h"
#include "drawing/GxLayer.h"
#include "hostsim/HostMainWindow.h"
#include "hostsim/PluginLoader.h"
#include "hostsim/SimHost.h"
#include "hostsim/SimMachine.h"
#include "scanplugin/ScanSetup.h"
#include "scanplugin/ui/WidgetInput.h"
#include "shell/CCommandBar.h"
#include "shell/CHistoryEdit.h"
#include "shell/CMainFrm.h"
#include "shell/CMainView.h"
#include "shell/FrameTyping.h"
#include "shell/InstanceTable.h"
#include "shell/ProgramSetup.h"
#include "trace/TraceOptions.h"
#include "traceui/CSetParameterDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <numbers>
#include <sstream>
#include <typeinfo>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr double kCameraScale = 0.1;  // mm per camera pixel: the calibration of an earlier wizard run
constexpr int kCameraWidth = 640, kCameraHeight = 480;
constexpr double kScanWidth = 60, kScanDepth = 50;  // mm
const Point2d kStartPoint(5, 5);  // where the user jogged the machine before Set, table mm
// What "lies on the drawing" means: two scan pixels.
constexpr double kScanTolerance = 2 * kCameraScale;

// Watches the modal windows on the GUI thread while they run and acts on each as a user would: once
// it has been shown for a moment, and again after a second if it is still there (an action a busy
// machine lost is tried again, never doubled).
class WindowDriver {
public:
    using Action = std::function<bool(QWidget&)>;  // true when it acted

    explicit WindowDriver(Action act) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(20);
    }
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    void Tick()
    {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || !active->isVisible())
            return;
        const std::string name = active->metaObject()->className();
        if (seen_.empty() || seen_.back() != name)
            seen_.push_back(name);
        if (active != shown_) {
            shown_ = active;
            shownClock_.start();
        }
        if (shownClock_.elapsed() < 100 || (active == last_ && clock_.elapsed() < 1000))
            return;
        if (act_(*active)) {
            last_ = active;
            clock_.restart();
        }
    }

    Action act_;
    QTimer timer_;
    std::vector<std::string> seen_;
    QPointer<QWidget> shown_, last_;
    QElapsedTimer shownClock_, clock_;
};

template <typename Widget>
Widget* Control(QWidget& dialog, int id)
{
    return dialog.findChild<Widget*>(QString::number(id));
}

bool HasLabel(QWidget& dialog, const QString& text)
{
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains(text))
            return true;
    return false;
}

// A table point for a drawing point: the scan places its picture in the machine's work coordinates,
// and the camera films the table at machine coordinates.
struct WorkToTable {
    Point2d offset;
    Point2d operator()(const Point2d& p) const { return Point2d(p.x + offset.x, p.y + offset.y); }
};

// An entity's geometry as a DXF reader reports it: the record type and its numbers in order (an
// arc's angles in degrees; a polyline's closed flag, then x, y, start width, end width and bulge of
// each vertex). A poly-polygon leaves as one closed polyline per ring.
struct GeometryRecord {
    std::string type;
    std::vector<double> numbers;
};

void AddPolylineRecord(const GxPolyline& polyline, bool closed, std::vector<GeometryRecord>& out)
{
    GeometryRecord record{"POLYLINE", {closed ? 1.0 : 0.0}};
    for (const PolylineVertex& v : polyline.Vertices())
        record.numbers.insert(record.numbers.end(), {v.x, v.y, v.startWidth, v.endWidth, v.bulge});
    out.push_back(std::move(record));
}

void AddRecords(const GxEntity& entity, std::vector<GeometryRecord>& out)
{
    constexpr double kDegrees = 180 / std::numbers::pi;
    if (const auto* a = dynamic_cast<const GxArc*>(&entity))
        out.push_back({"ARC", {a->Centre().x, a->Centre().y, a->Radius(), a->StartAngle() * kDegrees,
                               a->EndAngle() * kDegrees}});
    else if (const auto* c = dynamic_cast<const GxCircle*>(&entity))
        out.push_back({"CIRCLE", {c->Centre().x, c->Centre().y, c->Radius()}});
    else if (const auto* l = dynamic_cast<const GxLine*>(&entity))
        out.push_back({"LINE", {l->Start().x, l->Start().y, l->End().x, l->End().y}});
    else if (const auto* p = dynamic_cast<const GxPolyline*>(&entity))
        AddPolylineRecord(*p, p->IsClosed(), out);
    else if (const auto* pp = dynamic_cast<const GxPolyPolygon*>(&entity))
        for (int32_t i = 0; i < pp->RingCount(); ++i)
            AddPolylineRecord(*pp->Ring(i), true, out);
}

std::vector<GeometryRecord> RecordsOfDrawing(const EntityArray& entities)
{
    std::vector<GeometryRecord> out;
    for (const GxEntity* entity : entities)
        AddRecords(*entity, out);
    return out;
}

// The reader's lines: type, layer, colour, then the numbers ("open"/"closed" for polylines).
std::vector<GeometryRecord> RecordsOfReader(const std::string& output)
{
    std::vector<GeometryRecord> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        GeometryRecord record;
        std::string layer, colour, field;
        fields >> record.type >> layer >> colour;
        while (fields >> field) {
            if (field == "open" || field == "closed") {
                record.numbers.push_back(field == "closed" ? 1 : 0);
                continue;
            }
            for (const QString& number : QString::fromStdString(field).split(','))
                record.numbers.push_back(number.toDouble());
        }
        if (!record.type.empty())
            out.push_back(std::move(record));
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const GeometryRecord& record)
{
    out << record.type;
    for (const double number : record.numbers)
        out << " " << number;
    return out;
}

// Everything a saved entity keeps that the test can see, to the last bit.
std::string Describe(const GxEntity& entity)
{
    std::ostringstream text;
    text.precision(17);
    std::string type;
    entity.GetTypeName(type);
    text << type << " " << (entity.Layer() ? entity.Layer()->Name() : "-") << " " << entity.ColorIndex();
    std::vector<GeometryRecord> records;
    AddRecords(entity, records);
    for (const GeometryRecord& record : records)
        text << " " << record;
    return text.str();
}

// Equal to the reader's six significant digits; angles of arcs compared on the circle.
bool SameGeometry(const GeometryRecord& a, const GeometryRecord& b)
{
    constexpr double kRelative = 1e-5;
    if (a.type != b.type || a.numbers.size() != b.numbers.size())
        return false;
    for (size_t i = 0; i < a.numbers.size(); ++i) {
        double difference = a.numbers[i] - b.numbers[i];
        if (a.type == "ARC" && i >= 3)
            difference = std::remainder(difference, 360.0);
        if (std::abs(difference) > kRelative * std::max(1.0, std::abs(b.numbers[i])))
            return false;
    }
    return true;
}

// The entity of exactly this class whose centre lies nearest to the table point.
template <typename Entity>
const Entity* NearestOfKind(const std::vector<GxEntity*>& entities, const WorkToTable& toTable, const Point2d& centre)
{
    const Entity* nearest = nullptr;
    double nearestDistance = 1e300;
    for (const GxEntity* entity : entities) {
        const auto* candidate = dynamic_cast<const Entity*>(entity);
        if (!candidate || typeid(*candidate) != typeid(Entity))
            continue;
        const double distance = PointDistance(toTable(candidate->Centre()), centre);
        if (distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace

class MainRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // kespcad looks for flatbed scanners when it starts: it finds SANE's test scanner instead of
        // probing the machine's buses.
        UseSaneTestBackend(saneConfig_, 1);
        previousTable_ = InstanceTableName();
        instanceTable_ = "/kesp-endtoend-test-" + std::to_string(getpid());
        SetInstanceTableName(instanceTable_);
        savedTrace_.Copy(TraceSettings);
    }
    void TearDown() override
    {
        frame_.reset();
        shm_unlink(instanceTable_.c_str());
        SetInstanceTableName(previousTable_);
        TraceSettings.Copy(savedTrace_);
    }

    // ---- The host and the plug-in ----

    // The plug-in finds kespcad beside itself: this copy of it has a stand-in beside it that records
    // the arguments it was started with.
    std::string PreparePluginFolder()
    {
        const std::string folder = scratch_.File("plugin");
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        const std::string plugin = folder + "/libkesptools.so";
        EXPECT_TRUE(QFile::copy(KESP_PLUGIN_PATH, QString::fromStdString(plugin)));
        const std::string script = folder + "/kespcad";
        QFile file(QString::fromStdString(script));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        launchRecord_ = script + ".args";
        return plugin;
    }

    // The arguments kespcad was started with; empty when it was not started within the time.
    std::vector<std::string> LaunchedArguments()
    {
        QFile record(QString::fromStdString(launchRecord_));
        for (int i = 0; i < 500 && !record.exists(); ++i)
            Wait(10);
        if (!record.open(QIODevice::ReadOnly))
            return {};
        std::vector<std::string> arguments;
        for (const QByteArray& part : record.readAll().split('\0'))
            if (!part.isEmpty())
                arguments.push_back(part.toStdString());
        return arguments;
    }

    // The camera calibration and the unit an earlier run of the wizard stored.
    static void StoreCalibration()
    {
        ScanSetup setup;
        setup.SetInch(false);
        setup.SetScale(kCameraScale);
        setup.SetWidth(kScanWidth);
        setup.SetDepth(kScanDepth);
        ASSERT_TRUE(setup.Save());
    }

    // Runs the host with the plug-in, jogs the machine to the start point and walks the scan wizard
    // to its end; the scan file's path.
    std::string ScanTheTable()
    {
        const std::string table = scratch_.File("table.png");
        EXPECT_TRUE(drawing_.Paint().save(QString::fromStdString(table)));
        const std::string rig = "synthetic:ppu=" + std::to_string(TableDrawing::kPixelsPerMm) +
                                ";scale=" + std::to_string(kCameraScale) + ";angle=0;size=" +
                                std::to_string(kCameraWidth) + "x" + std::to_string(kCameraHeight) + ";table=" + table;
        setenv("KESP_CAMERA", rig.c_str(), 1);
        StoreCalibration();

        SimMachine machine;
        machine.SetInch(false);
        machine.SetFeedRate(200.0);
        SimHost host(machine);
        PluginLoader plugin;
        HostMainWindow window(host, plugin);
        std::string error;
        EXPECT_TRUE(plugin.Load(PreparePluginFolder(), host, "endtoend", error)) << error;
        window.show();

        SimHost::CodeProc(("G0 X" + std::to_string(kStartPoint.x) + " Y" + std::to_string(kStartPoint.y)).c_str());
        for (int i = 0; i < 500 && (machine.MachinePosition().x != kStartPoint.x || machine.IsMoving()); ++i)
            Wait(10);

        const std::string path = scratch_.File("table scan.ksi");  // a blank in the name, as users have
        std::vector<std::string> boxes;
        WindowDriver driver([&](QWidget& step) { return ActOnWizardStep(step, path, boxes); });
        QTimer::singleShot(60000, &window, [] {
            ADD_FAILURE() << "the scan wizard hangs";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        const QList<QAction*> entries = window.PluginMenu()->actions();
        EXPECT_EQ(entries.size(), 2);
        if (entries.size() == 2)
            entries[1]->trigger();  // "Tablescan": the wizard runs modally until its end

        const std::vector<std::string> steps = {"CScannerDlg", "CSetStartPointDlg", "CStep2Dlg", "CDoScanDlg",
                                                "CScanCompleteDlg"};
        EXPECT_TRUE(std::search(driver.Seen().begin(), driver.Seen().end(), steps.begin(), steps.end()) !=
                    driver.Seen().end());
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        const SimPoint machineAt = machine.MachinePosition(), workAt = machine.WorkPosition();
        workToTable_.offset = Point2d(machineAt.x - workAt.x, machineAt.y - workAt.y);
        return path;
    }

    bool ActOnWizardStep(QWidget& step, const std::string& path, std::vector<std::string>& boxes)
    {
        const std::string name = step.metaObject()->className();
        if (auto* box = qobject_cast<QMessageBox*>(&step)) {
            boxes.push_back(box->text().toStdString());
            box->done(QMessageBox::Ok);
        } else if (name == "CScannerDlg") {
            Control<QLineEdit>(step, 4171)->setText(QString::fromStdString(path));
            Control<QLineEdit>(step, 4176)->setText(QString::number(kScanWidth));
            Control<QLineEdit>(step, 4175)->setText(QString::number(kScanDepth));
            ClickLater(Control<QAbstractButton>(step, 4212));  // Next
        } else if (name == "CSetStartPointDlg") {
            Click(*Control<QAbstractButton>(step, 4217));  // Set: here is the scan's lower-left corner
            ClickLater(Control<QAbstractButton>(step, 1));  // Next
        } else if (name == "CStep2Dlg") {
            ClickLater(Control<QAbstractButton>(step, 3));  // the previous calibration
        } else if (name == "CDoScanDlg") {
            QAbstractButton* start = Control<QAbstractButton>(step, 4206);
            if (!start->isEnabled() || !HasLabel(step, "Please click 'Start'"))
                return false;  // the camera is not open yet, or the scan runs
            ClickLater(start);
        } else if (name == "CScanCompleteDlg") {
            ClickLater(Control<QAbstractButton>(step, 4215));  // see the result in kespcad
        } else {
            return false;
        }
        return true;
    }

    // ---- kespcad ----

    void OpenKespcad(const std::vector<std::string>& arguments)
    {
        services_ = std::make_unique<ProgramServices>();
        frame_ = std::make_unique<CMainFrm>(ProgramFrameOptions(arguments));
        frame_->SetMessageBoxHandler([this](const std::string& text, uint32_t) {
            messages_.push_back(text);
            return IDOK;
        });
        frame_->resize(1000, 750);
        frame_->show();
        // The window opens the file named on its command line once it is shown.
        const auto opened = [this] { return Database().BackgroundImage() && Database().BackgroundImage()->HasRaster(); };
        for (int i = 0; i < 1000 && !opened(); ++i)
            Wait(10);
        SettleFrame(Engine());
    }

    CommandEngine& Engine() { return frame_->Engine(); }
    DrawingDatabase& Database() { return Engine().Database(); }

    // Types a command line into the drawing view, as the user does, and lets it run to its end while
    // `dialogs` answers the windows it opens.
    void Run(const std::string& line, const WindowDriver::Action& dialogs)
    {
        WindowDriver driver(dialogs);
        KeyClicks(&frame_->View(), line);
        KeyClick(&frame_->View(), Qt::Key_Return, "\r");
        EXPECT_TRUE(SettleFrame(Engine(), std::chrono::seconds(120))) << line << " did not end";
    }

    static WindowDriver::Action ChooseFile(const std::string& path)
    {
        return [path](QWidget& window) {
            auto* chooser = qobject_cast<QFileDialog*>(&window);
            if (!chooser)
                return false;
            // The user types the whole path into the name box and presses Enter.
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            if (!name)
                return false;
            name->setText(QString::fromStdString(path));
            KeyClick(name, Qt::Key_Return, "\r");
            return true;
        };
    }

    // Runs "trace" with the method's button pressed in the Set parameter window; for the centre line,
    // the engineering chart type. The entities the run added.
    std::vector<GxEntity*> Trace(int methodButton)
    {
        const int32_t before = Database().CurrentBlock()->Entities().Count();
        bool shown = false;
        Run("trace", [&](QWidget& window) {
            auto* dialog = qobject_cast<CSetParameterDlg*>(&window);
            if (!dialog)
                return false;
            shown = true;
            Click(*dialog->Item(methodButton));
            if (methodButton == kCentreLineButton) {
                auto* chart = static_cast<QComboBox*>(dialog->Item(1012));
                chart->setCurrentIndex(chart->findText("pre_Engineering"));
                emit chart->activated(chart->currentIndex());
            }
            // The chart type loads after its notification: Run afterwards.
            QTimer::singleShot(100, dialog, [dialog] { static_cast<QAbstractButton*>(dialog->Item(1))->click(); });
            return true;
        });
        EXPECT_TRUE(shown);
        const EntityArray& entities = Database().CurrentBlock()->Entities();
        return std::vector<GxEntity*>(entities.begin() + before, entities.end());
    }

    std::vector<std::string> DescribeDrawing()
    {
        std::vector<std::string> lines;
        for (const GxEntity* entity : Database().CurrentBlock()->Entities())
            lines.push_back(Describe(*entity));
        if (const GxImage* image = Database().BackgroundImage()) {
            Point2d corner, far;
            image->PixelToWorld(0, 0, corner);
            image->PixelToWorld(image->Raster().Width(), image->Raster().Height(), far);
            std::ostringstream text;
            text.precision(17);
            text << "background " << image->Raster().Width() << "x" << image->Raster().Height() << " " << corner.x
                 << "," << corner.y << " " << far.x << "," << far.y;
            lines.push_back(text.str());
        }
        return lines;
    }

    // The largest distance of the entities' paths from the table's drawing, and of the drawing from
    // the paths (each stroke sampled away from its pen ends), in mm.
    struct Fit {
        double pathToDrawing = 0;
        double drawingToPath = 0;
    };
    Fit FitToDrawing(const std::vector<GxEntity*>& entities, double offset)
    {
        const std::vector<Point2d> samples = TableSamples(entities);
        Fit fit;
        for (const Point2d& p : samples)
            fit.pathToDrawing = std::max(fit.pathToDrawing, std::abs(drawing_.DistanceTo(p) - offset));
        for (const Stroke& stroke : drawing_.strokes) {
            const int n = int(stroke.Length() / 0.25);
            for (int i = 1; i < n; ++i) {
                const Point2d q = stroke.At(double(i) / n);
                double nearest = 1e300;
                for (const Point2d& p : samples)
                    nearest = std::min(nearest, std::abs(std::hypot(p.x - q.x, p.y - q.y) - offset));
                fit.drawingToPath = std::max(fit.drawingToPath, nearest);
            }
        }
        return fit;
    }

    std::vector<Point2d> TableSamples(const std::vector<GxEntity*>& entities)
    {
        std::vector<Point2d> samples;
        for (const GxEntity* entity : entities)
            SamplePath(*entity, 0.1, samples);
        for (Point2d& p : samples)
            p = workToTable_(p);
        return samples;
    }

    static constexpr int kOutlineButton = 1009, kCentreLineButton = 1010;

    ScratchDir scratch_, saneConfig_;
    TableDrawing drawing_;
    WorkToTable workToTable_;
    std::string launchRecord_;
    std::unique_ptr<ProgramServices> services_;
    std::unique_ptr<CMainFrm> frame_;
    std::vector<std::string> messages_;
    std::string instanceTable_, previousTable_;
    TraceOptions savedTrace_;
};

TEST_F(MainRoad, ScanOpenTraceSaveReopenAndExport)
{
    // 1. The host's plug-in scans the table; its completion dialog starts kespcad on the scan.
    const std::string scan = ScanTheTable();
    const std::vector<std::string> arguments = LaunchedArguments();
    ASSERT_EQ(arguments, std::vector<std::string>{scan});

    // 2. kespcad opens it at true size: one scan pixel is one camera pixel of the calibration.
    OpenKespcad(arguments);
    const GxImage* image = Database().BackgroundImage();
    ASSERT_NE(image, nullptr) << (messages_.empty() ? "" : messages_.front());
    ASSERT_TRUE(image->HasRaster()) << image->LastError() << "\n"
                                    << frame_->CommandBar().History().toPlainText().toStdString();
    Point2d origin, tenAcross, tenUp;
    ASSERT_TRUE(image->PixelToWorld(0, image->Raster().Height(), origin));
    image->PixelToWorld(100, image->Raster().Height(), tenAcross);
    image->PixelToWorld(0, image->Raster().Height() - 100, tenUp);
    EXPECT_NEAR(tenAcross.x - origin.x, 100 * kCameraScale, 1e-9);
    EXPECT_NEAR(tenUp.y - origin.y, 100 * kCameraScale, 1e-9);
    EXPECT_GE(image->Raster().Width() * kCameraScale, kScanWidth);
    EXPECT_GE(image->Raster().Height() * kCameraScale, kScanDepth);

    // 3. Centre lines on the strokes, then outlines along the ink's edges, half a pen width out.
    const std::vector<GxEntity*> centreLines = Trace(kCentreLineButton);
    ASSERT_FALSE(centreLines.empty());
    const Fit centre = FitToDrawing(centreLines, 0);
    EXPECT_LE(centre.pathToDrawing, kScanTolerance);
    EXPECT_LE(centre.drawingToPath, kScanTolerance);

    // Measured on the traced lines, the straight strokes keep their lengths within two scan pixels at
    // each end; the circle and the arc are recognised as such, at their sizes.
    const std::vector<Point2d> samples = TableSamples(centreLines);
    const struct {
        size_t stroke;
        const char* what;
        double length;
    } lengths[] = {{0, "40 mm line", 40}, {1, "30 mm line", 30}, {4, "T bar", 8},
                   {5, "T stem", 6},      {6, "L up", 6},        {7, "L across", 5}};
    for (const auto& length : lengths)
        EXPECT_NEAR(drawing_.MeasureLength(length.stroke, samples, 2 * kScanTolerance), length.length,
                    2 * kScanTolerance)
            << length.what;
    const auto* circle = NearestOfKind<GxCircle>(centreLines, workToTable_, TableDrawing::kCircleCentre);
    ASSERT_NE(circle, nullptr);
    EXPECT_LE(PointDistance(workToTable_(circle->Centre()), TableDrawing::kCircleCentre), kScanTolerance);
    EXPECT_NEAR(circle->Radius(), TableDrawing::kCircleRadius, kScanTolerance);
    const auto* arc = NearestOfKind<GxArc>(centreLines, workToTable_, TableDrawing::kArcCentre);
    ASSERT_NE(arc, nullptr);
    EXPECT_LE(PointDistance(workToTable_(arc->Centre()), TableDrawing::kArcCentre), kScanTolerance);
    EXPECT_NEAR(arc->Radius(), TableDrawing::kArcRadius, kScanTolerance);
    EXPECT_LE(PointDistance(workToTable_(arc->StartPoint()), Point2d(48, 28)), kScanTolerance);
    EXPECT_LE(PointDistance(workToTable_(arc->EndPoint()), Point2d(36, 28)), kScanTolerance);

    const std::vector<GxEntity*> outlines = Trace(kOutlineButton);
    ASSERT_FALSE(outlines.empty());
    const Fit outline = FitToDrawing(outlines, TableDrawing::kPenWidth / 2);
    EXPECT_LE(outline.pathToDrawing, kScanTolerance);
    EXPECT_LE(outline.drawingToPath, kScanTolerance);

    // 4. Saved, reopened: the same drawing; exported.
    const std::string project = scratch_.File("table drawing.ksp");
    Run("save", ChooseFile(project));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(project)));
    const std::vector<std::string> saved = DescribeDrawing();
    Run("new", [](QWidget&) { return false; });
    EXPECT_EQ(Database().CurrentBlock()->Entities().Count(), 0);
    Run("open", ChooseFile(project));
    EXPECT_EQ(DescribeDrawing(), saved);

    const std::string dxf = scratch_.File("table drawing.dxf");
    Run("dxfout", ChooseFile(dxf));
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    const DxfReadResult read = ReadDxfWithEzdxf(dxf);
    if (!read.available)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    EXPECT_TRUE(read.ok) << read.output;
    const std::vector<GeometryRecord> exported = RecordsOfReader(read.output);
    const std::vector<GeometryRecord> drawn = RecordsOfDrawing(Database().CurrentBlock()->Entities());
    ASSERT_EQ(exported.size(), drawn.size()) << read.output;
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(SameGeometry(exported[i], drawn[i])) << "record " << i << ": " << drawn[i] << "\n" << exported[i];
}
