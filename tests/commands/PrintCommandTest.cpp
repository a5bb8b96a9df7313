#include "CommandTestSupport.h"
#include "DimensionTextCheck.h"

#include "../common/AsymmetricFigure.h"
#include "../common/InkGrid.h"
#include "../common/ScratchDir.h"
#include "commands/FileCommands.h"
#include "commands/PrintJob.h"
#include "drawing/GxDimension.h"
#include "drawing/PathHelpers.h"
#include "engine/CommandDialog.h"
#include "engine/CommandFrame.h"
#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

// Stands for the shell's print configuration dialog; the test's modal handler answers for it.
class ScriptedPrintDialog : public PrintConfigDialog {
public:
    int32_t DoModal() override { return IDCANCEL; }
};

std::unique_ptr<CommandDialog> MakeScriptedPrintDialog()
{
    return std::make_unique<ScriptedPrintDialog>();
}

std::string pdfPath;

// A PDF page of A4 at 72 dots per inch without margins: one printer pixel is one point.
OpenedPrinter OpenPdfPrinter(const std::string& jobName)
{
    auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(pdfPath));
    writer->setTitle(QString::fromStdString(jobName));
    writer->setResolution(72);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return {std::move(writer), {}};
}

// A printer that prints into files as the shell's does without a printer: a new file per job.
std::string wantedPdf;
OpenedPrinter OpenFilePrinter(const std::string& jobName)
{
    OpenedPrinter opened;
    opened.outputFile = ReservePrintFile(wantedPdf);
    if (opened.outputFile.empty()) {
        opened.outputFile = wantedPdf;
        return opened;
    }
    pdfPath = opened.outputFile;
    opened.device = OpenPdfPrinter(jobName).device;
    return opened;
}

struct Show {
    bool noWindowPicked;
    bool windowActive;
    PrintRegion window;
};

class PrintCommand : public CommandTest {
protected:
    PrintCommand()
    {
        frame_.reset();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterFileCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
        RegisterCommandDialog(kPrintConfigDialog, &MakeScriptedPrintDialog);
        pdfPath = scratch_.File("page.pdf");
        InstallPrinterOpener(&OpenPdfPrinter);
        Frame().SetModalHandler([this](CommandDialog& dialog) -> int32_t {
            auto& print = dynamic_cast<PrintConfigDialog&>(dialog);
            shows_.push_back({print.noWindowPicked, print.windowActive, print.windowRegion});
            if (answers_.empty())
                return IDCANCEL;
            const std::function<int32_t(PrintConfigDialog&)> answer = answers_.front();
            answers_.pop_front();
            return answer(print);
        });
    }
    ~PrintCommand() override
    {
        RegisterCommandDialog(kPrintConfigDialog, nullptr);
        InstallPrinterOpener(nullptr);
    }

    ScratchDir scratch_;
    std::vector<Show> shows_;
    std::deque<std::function<int32_t(PrintConfigDialog&)>> answers_;
};

int32_t PickWindow(PrintConfigDialog&)
{
    return kPrintWindowPickResult;
}

TEST_F(PrintCommand, WindowPickStoresThePickedCornersAndShowsTheDialogAgain)
{
    answers_ = {&PickWindow};
    Frame().TypeLine("print");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(Frame().Prompt(), "Specify first corner point:");
    Enter({"10,10", "0,0"});  // picked right to left: kept as given
    ASSERT_EQ(shows_.size(), 2u);
    EXPECT_TRUE(shows_[0].noWindowPicked);
    EXPECT_FALSE(shows_[1].noWindowPicked);
    const PrintRegion& window = shows_[1].window;
    EXPECT_TRUE(Near(window.first, Point2d(10, 10)));
    EXPECT_TRUE(Near(window.second, Point2d(0, 0)));
    EXPECT_DOUBLE_EQ(window.width, 10.0);
    EXPECT_DOUBLE_EQ(window.height, 10.0);

    // A window without area (corners on one line) is refused; the dialog comes back unchanged.
    answers_ = {&PickWindow};
    shows_.clear();
    Frame().TypeLine("print");
    Enter({"0,0", "10,0"});
    ASSERT_EQ(shows_.size(), 2u);
    EXPECT_TRUE(shows_[1].noWindowPicked);
    EXPECT_TRUE(AnyContains(Frame().History(), "no area"));
    EXPECT_FALSE(FileExists(pdfPath));  // cancelled: nothing printed
}

std::string ReadTextFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}

// The PDF's only page, rendered by poppler (at 72 dpi one pixel is one point).
QImage RenderPdf(const std::string& pdf, const std::string& prefix, int dpi = 72)
{
    QProcess render;
    render.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", QString::fromStdString(pdf),
                              QString::fromStdString(prefix)});
    if (!render.waitForFinished(20000) || render.exitCode() != 0)
        return {};
    return QImage(QString::fromStdString(prefix + ".png"));
}

int PdfPageCount(const std::string& pdf)
{
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf)});
    if (!info.waitForFinished(20000))
        return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The bounding box of the dark pixels.
QRect InkBox(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Prints the region (0, 0)-(100, 100) at 3 points a unit, 50 points right and 100 down, turned by the
// quarter turns given.
std::function<int32_t(PrintConfigDialog&)> PrintSquareRegion(int32_t rotation)
{
    return [rotation](PrintConfigDialog& dialog) {
        dialog.windowRegion = {Point2d(0, 100), Point2d(100, 0), 100.0, 100.0};
        dialog.windowActive = true;
        dialog.placement.scale = 3.0;
        dialog.placement.offsetX = 50;
        dialog.placement.offsetY = -100;
        dialog.placement.rotation = rotation;
        return IDOK;
    };
}

TEST_F(PrintCommand, PrintsOnePageWithTheLineWherePlacementAndRotationPutIt)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) are not installed";
    Enter({"line", "0,50", "100,50", ""});
    struct Case {
        int32_t rotation;
        QRect expected;  // the line on the page, in points
    };
    // Region 100 x 100 at 3 pixels a unit: 300 x 300 pixels, 50 right and 100 down (offset Y -100).
    const Case cases[] = {
        {0, QRect(QPoint(50, 250), QPoint(350, 250))},
        {1, QRect(QPoint(200, 100), QPoint(200, 400))},
    };
    for (const Case& c : cases) {
        answers_ = {PrintSquareRegion(c.rotation)};
        const size_t mark = Frame().HistorySize();
        Enter({"print"});
        const std::vector<std::string> printed = Frame().HistorySince(mark);
        EXPECT_TRUE(Contains(printed, "Starts to print..."));
        EXPECT_TRUE(Contains(printed, "Prints OK!"));
        ASSERT_EQ(PdfPageCount(pdfPath), 1);
        const QImage page = RenderPdf(pdfPath, scratch_.File("page"));
        ASSERT_FALSE(page.isNull());
        const QRect ink = InkBox(page);
        ASSERT_FALSE(ink.isNull()) << "rotation " << c.rotation;
        EXPECT_NEAR(ink.center().x(), c.expected.center().x(), 3) << c.rotation;
        EXPECT_NEAR(ink.center().y(), c.expected.center().y(), 3) << c.rotation;
        EXPECT_NEAR(ink.width(), c.expected.width() + 1, 4) << c.rotation;
        EXPECT_NEAR(ink.height(), c.expected.height() + 1, 4) << c.rotation;
    }
}

// The printed page shows what the view shows, turned as asked and the right way up: compared cell by
// cell with an offscreen render of the view, and far from its mirror images.
TEST_F(PrintCommand, PrintedPageIsTheViewTheRightWayUp)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    QImage view;
    QRgb background = 0;
    Frame().RunOnUiThread([&] {
        AddAsymmetricFigure(Database());
        view = RenderFigureView(Database());
        background = view.isNull() ? 0 : view.pixel(0, 0);
    });
    ASSERT_FALSE(view.isNull());
    const auto viewInk = [background](QRgb pixel) { return (pixel & 0xFFFFFFu) != (background & 0xFFFFFFu); };
    const auto paperInk = [](QRgb pixel) { return qGray(pixel) < 160; };
    for (const int32_t rotation : {0, 1}) {
        answers_ = {[&](PrintConfigDialog& dialog) {
            dialog.windowActive = false;  // the view's window, as shown
            dialog.placement.scale = 0.2;  // 320 x 200 points, like the view's pixels
            dialog.placement.offsetX = 40;
            dialog.placement.offsetY = -60;
            dialog.placement.rotation = rotation;
            return IDOK;
        }};
        Enter({"print"});
        const QImage page = RenderPdf(pdfPath, scratch_.File("turned"));
        ASSERT_FALSE(page.isNull());
        const QSize area = rotation == 1 ? QSize(200, 320) : QSize(320, 200);
        const QImage printed = page.copy(QRect(QPoint(40, 60), area));
        const InkMatch match = MatchInk(printed, paperInk, TurnedCounterClockwise(view, rotation), viewInk, 16, 16);
        EXPECT_LT(match.distance, 0.02) << "rotation " << rotation;
        EXPECT_LT(match.distance, match.mirrorDistance / 3) << "rotation " << rotation;
        // Nothing printed outside the area.
        EXPECT_TRUE(QRect(QPoint(38, 58), area + QSize(4, 4)).contains(InkBox(page))) << "rotation " << rotation;
    }
}

// A dimension placed below its edge prints its text upright, as the view shows it.
TEST_F(PrintCommand, ADimensionTextPrintsUpright)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    Enter({"dimscale", "2"});
    Enter({"dimlinear", "10,60", "72.5,90", "40,40"});
    DimensionTextBox box;
    Frame().RunOnUiThread([&] {
        for (GxEntity* entity : Database().CurrentBlock()->Entities())
            if (auto* dimension = dynamic_cast<GxDimension*>(entity))
                box = TextBoxOf(Database(), dimension->geometry);
    });
    ASSERT_EQ(box.text, "62.5");
    // World (x, y) lies at point (50 + 3x, 400 - 3y); the page is rendered at three times 72 dpi.
    answers_ = {PrintSquareRegion(0)};
    Enter({"print"});
    const QImage page = RenderPdf(pdfPath, scratch_.File("dimension"), 216);
    ASSERT_FALSE(page.isNull());
    const auto inkAt = [&](const Point2d& p) {
        const int x = int(std::lround(3 * (50 + 3 * p.x))), y = int(std::lround(3 * (400 - 3 * p.y)));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (page.valid(x + dx, y + dy) && qGray(page.pixel(x + dx, y + dy)) < 160)
                    return true;
        return false;
    };
    UprightShares shares;
    Frame().RunOnUiThread([&] { shares = MeasureUpright(Database(), box, 0.0, inkAt); });
    EXPECT_GT(shares.upright, 0.97);
    EXPECT_LT(shares.turned, 0.75);
}

int32_t PrintTheView(PrintConfigDialog& dialog)
{
    dialog.windowActive = false;
    dialog.placement.scale = 1.0;
    return IDOK;
}

TEST_F(PrintCommand, PrintingIntoFilesOverwritesNothingAndNamesTheFile)
{
    InstallPrinterOpener(&OpenFilePrinter);
    wantedPdf = scratch_.File("kespcad-print.pdf");
    ASSERT_TRUE(SafeFileWriter::WriteFile(wantedPdf, "an earlier page"));
    Enter({"line", "0,0", "100,50", ""});
    for (const char* expected : {"kespcad-print-2.pdf", "kespcad-print-3.pdf"}) {
        answers_ = {&PrintTheView};
        const size_t mark = Frame().HistorySize();
        Enter({"print"});
        const std::vector<std::string> printed = Frame().HistorySince(mark);
        EXPECT_TRUE(Contains(printed, "Prints OK!"));
        EXPECT_TRUE(Contains(printed, "The page is in the file " + scratch_.File(expected))) << expected;
        EXPECT_EQ(PdfPageCount(scratch_.File(expected)), 1) << expected;
    }
    EXPECT_EQ(ReadTextFile(wantedPdf), "an earlier page");

    // A folder that cannot take the file: the history says so, and no success.
    wantedPdf = scratch_.File("missing/kespcad-print.pdf");
    answers_ = {&PrintTheView};
    const size_t mark = Frame().HistorySize();
    Enter({"print"});
    const std::vector<std::string> printed = Frame().HistorySince(mark);
    EXPECT_TRUE(Contains(printed, "Cannot write the file " + wantedPdf));
    EXPECT_FALSE(Contains(printed, "Prints OK!"));
}

TEST(PrintFile, ReservesTheFirstFreeNameAndMakesIt)
{
    ScratchDir scratch;
    const std::string wanted = scratch.File("page.pdf");
    EXPECT_EQ(ReservePrintFile(wanted), wanted);
    EXPECT_TRUE(FileExists(wanted));  // made at once: the next job cannot take it
    EXPECT_EQ(ReservePrintFile(wanted), scratch.File("page-2.pdf"));
    EXPECT_EQ(ReservePrintFile(wanted), scratch.File("page-3.pdf"));
    // A dangling link is a name taken, never a way to write elsewhere.
    ASSERT_EQ(::symlink(scratch.File("elsewhere.pdf").c_str(), scratch.File("link.pdf").c_str()), 0);
    EXPECT_EQ(ReservePrintFile(scratch.File("link.pdf")), scratch.File("link-2.pdf"));
    EXPECT_FALSE(FileExists(scratch.File("elsewhere.pdf")));
    EXPECT_EQ(ReservePrintFile(scratch.File("no-such-folder/page.pdf")), "");
    EXPECT_EQ(ReservePrintFile(""), "");
}

}  // namespace
