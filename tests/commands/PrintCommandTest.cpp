#include "CommandTestSupport.h"

#include "../common/ScratchDir.h"
#include "commands/FileCommands.h"
#include "commands/PrintJob.h"
#include "drawing/PathHelpers.h"
#include "engine/CommandDialog.h"
#include "engine/CommandFrame.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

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
std::unique_ptr<QPagedPaintDevice> OpenPdfPrinter(const std::string& jobName)
{
    auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(pdfPath));
    writer->setTitle(QString::fromStdString(jobName));
    writer->setResolution(72);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return writer;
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

// The dark pixels of the PDF's only page, rendered by poppler at 72 dpi.
QImage RenderPdf(const std::string& pdf, const std::string& prefix)
{
    QProcess render;
    render.start("pdftoppm", {"-r", "72", "-png", "-singlefile", QString::fromStdString(pdf),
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
        answers_ = {[&](PrintConfigDialog& dialog) {
            dialog.windowRegion = {Point2d(0, 100), Point2d(100, 0), 100.0, 100.0};
            dialog.windowActive = true;
            dialog.placement.scale = 3.0;
            dialog.placement.offsetX = 50;
            dialog.placement.offsetY = -100;
            dialog.placement.rotation = c.rotation;
            return IDOK;
        }};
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

}  // namespace
