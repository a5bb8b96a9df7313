#include "commands/PrintJob.h"

#include "display/DisplayDevice.h"
#include "display/GdiPrintDevice.h"
#include "display/ViewContext.h"
#include "display/ViewTransform.h"
#include "drawing/DrawingDatabase.h"
#include "engine/CommandApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace {

std::atomic<PrinterOpener> installedOpener{nullptr};

constexpr COLORREF kWhite = 0xFFFFFFu;
constexpr COLORREF kBlack = 0x000000u;

// Turns the screen's colours into printed ones: the view's background (the first colour of a plot)
// becomes the white of the paper and white lines, drawn on a dark screen, become black. Grey keeps the
// brightness; all-black draws everything else black.
class PrintColorFilter : public PrintDevice {
public:
    PrintColorFilter(GdiPrintDevice& device, int32_t mode) : device_(device), mode_(mode) {}

    void SetExtent(int32_t width, int32_t height) override { device_.SetExtent(width, height); }
    void Begin() override
    {
        background_ = true;
        device_.Begin();
    }
    void End() override { device_.End(); }
    void SetWidth(int32_t pixels) override { device_.SetWidth(pixels); }
    void SetColor(uint32_t color) override
    {
        const COLORREF rgb = color & 0xFFFFFFu;
        device_.SetColor(background_ ? kWhite : Printed(rgb));
        background_ = false;
    }
    void MoveTo(int32_t x, int32_t y) override { device_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override { device_.LineTo(x, y); }
    void Polyline(int32_t count, QPoint* points) override { device_.Polyline(count, points); }
    void Polygon(int32_t count, QPoint* points) override { device_.Polygon(count, points); }
    void PolyPolygon(QPoint* points, const int32_t* ringCounts, int32_t ringCount) override
    {
        device_.PolyPolygon(points, ringCounts, ringCount);
    }
    void SetPixel(int32_t x, int32_t y, COLORREF color) override { device_.SetPixel(x, y, Printed(color)); }
    void SetDIBits(int32_t x, int32_t y, const DibView& dib) override { device_.SetDIBits(x, y, dib); }
    void StretchDIBits(int32_t srcLeft, int32_t srcBottom, int32_t srcRight, int32_t srcTop, int32_t dstLeft,
                       int32_t dstTop, int32_t dstRight, int32_t dstBottom, const DibView& dib) override
    {
        device_.StretchDIBits(srcLeft, srcBottom, srcRight, srcTop, dstLeft, dstTop, dstRight, dstBottom, dib);
    }

private:
    COLORREF Printed(COLORREF rgb) const
    {
        if (mode_ == 2 || rgb == kWhite)
            return kBlack;
        if (mode_ == 1) {
            const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
            const uint32_t grey = static_cast<uint32_t>((r * 30 + g * 59 + b * 11) / 100);
            return grey | (grey << 8) | (grey << 16);
        }
        return rgb;
    }

    GdiPrintDevice& device_;
    int32_t mode_;
    bool background_ = true;
};

// The page height that the plotted area takes: the region's plot is turned on its side by quarter
// turns 1 and 3.
int32_t TurnedHeight(int32_t rotation, int32_t width, int32_t height)
{
    return rotation == 1 || rotation == 3 ? width : height;
}

void CopyLayerStates(const LayerStateArray& from, LayerStateArray& to)
{
    to.RemoveAll();
    for (int32_t i = 0; i < from.Count(); ++i)
        to.Add(from.At(i).handle, from.At(i).visible, from.At(i).locked);
}

}  // namespace

bool HasPrintArea(const PrintRegion& region)
{
    const double w = std::fabs(region.first.x - region.second.x);
    const double h = std::fabs(region.first.y - region.second.y);
    return std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0 && region.width > 0.0 && region.height > 0.0;
}

void PlotPrintPage(QPainter& painter, DrawingDatabase& database, const PrintRegion& region,
                   const PrintPlacement& placement)
{
    DisplayDevice* display = database.View().Device();
    if (!display || !HasPrintArea(region) || !(placement.scale > 0.0))
        return;
    const auto width = static_cast<int32_t>(region.width * placement.scale);
    const auto height = static_cast<int32_t>(region.height * placement.scale);
    if (width <= 0 || height <= 0)
        return;
    ViewTransform transform;
    transform.SetWindowAndViewport(region.first, region.second, width, height);
    CopyLayerStates(database.View().Transform().LayerStates(), transform.LayerStates());

    GdiPrintDevice device(&painter);
    device.SetExtent(width, height);
    device.SetRotation(placement.rotation);
    device.SetOffsets(placement.offsetX, placement.offsetY);
    PrintColorFilter printed(device, placement.colorMode);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The plot counts y up from the area's lower edge, the page y down from its top: the flip puts the
    // turned area's top edge on the printable area's top edge, and a positive Y offset moves it up.
    painter.translate(0.0, TurnedHeight(placement.rotation, width, height));
    painter.scale(1.0, -1.0);
    display->Plot(transform, printed);
    painter.restore();
}

void InstallPrinterOpener(PrinterOpener opener)
{
    installedOpener.store(opener);
}

std::string ReservePrintFile(const std::string& wanted)
{
    if (wanted.empty())
        return {};
    const QFileInfo info(QString::fromStdString(wanted));
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString stem = info.dir().filePath(info.completeBaseName());
    // A thousand numbered files beside one name are far more than any user prints into one folder.
    constexpr int kMostNumbers = 1000;
    for (int number = 1; number <= kMostNumbers; ++number) {
        const QString path = number == 1 ? info.filePath() : stem + "-" + QString::number(number) + suffix;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path.toStdString();
        if (file.exists() || QFileInfo(path).isSymLink())
            continue;
        return {};  // not there and not makeable: the folder refuses
    }
    return {};
}

void PrintJob(DrawingDatabase& database, const PrintRegion& region, const PrintPlacement& placement)
{
    const PrinterOpener opener = installedOpener.load();
    OpenedPrinter printer = opener ? opener("KESP CAD - Test document") : OpenedPrinter();
    const auto sayRefused = [&printer] {
        if (!printer.outputFile.empty())
            CmdPrint("Cannot write the file " + printer.outputFile);
    };
    if (!printer.device) {
        sayRefused();
        return;
    }
    QPainter painter;
    if (!painter.begin(printer.device.get())) {
        printer.device.reset();
        // The opener made the file empty for this job: a page that never came leaves no empty file.
        if (!printer.outputFile.empty() && QFileInfo(QString::fromStdString(printer.outputFile)).size() == 0)
            QFile::remove(QString::fromStdString(printer.outputFile));
        sayRefused();
        return;
    }
    PlotPrintPage(painter, database, region, placement);
    painter.end();
    printer.device.reset();
    CmdPrint("Prints OK!");
    if (!printer.outputFile.empty())
        CmdPrint("The page is in the file " + printer.outputFile);
}
