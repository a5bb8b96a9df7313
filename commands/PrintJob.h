// Printing one page of the drawing, and the plain settings the print command hands between itself,
// the print configuration dialog of the shell and the print job.
#pragma once

#include "drawing/Point2d.h"
#include "engine/CommandDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class DrawingDatabase;
class QPagedPaintDevice;
class QPainter;

// The part of the drawing to print, in drawing units. The corners may come in any order.
struct PrintRegion {
    Point2d first;
    Point2d second;
    double width = 0.0;
    double height = 0.0;
};

// Where a region lands on the page: W x H printer pixels (scale x width, scale x height, truncated),
// turned by `rotation` quarter turns counter-clockwise (1 and 3 make it H wide and W tall), its top-left
// corner `offsetX` pixels right of and `offsetY` pixels above the printable area's top-left corner.
struct PrintPlacement {
    double scale = 1.0;        // printer pixels per drawing unit
    int32_t colorMode = 0;     // 0 true colours, 1 grey, 2 all black
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t rotation = 0;      // 0..3
};

// The print configuration dialog as the print command sees it: the shell registers the real dialog
// under kPrintConfigDialog (engine/CommandDialog.h) as a subclass of this.
class PrintConfigDialog : public CommandDialog {
public:
    // Set by the print command before the first show.
    DrawingDatabase* database = nullptr;
    bool noWindowPicked = true;
    PrintRegion displayRegion;
    PrintRegion windowRegion;
    // Results of a show ending with Print.
    bool windowActive = false;  // the window region is the one to print
    PrintPlacement placement;
    int32_t printableWidth = 0;
    int32_t printableHeight = 0;

    const PrintRegion& ActiveRegion() const { return windowActive ? windowRegion : displayRegion; }
};

constexpr const char* kPrintConfigDialog = "PrintConfig";
constexpr int32_t kPrintWindowPickResult = 6;

// True when the region's corners differ in x and in y: a window without area cannot be fitted or
// scaled (both divide by its width and height).
bool HasPrintArea(const PrintRegion& region);

// Paints the region of the drawing's display list with the painter, whose origin is the printable
// area's top-left corner. Layers hidden in the drawing's view stay hidden.
void PlotPrintPage(QPainter& painter, DrawingDatabase& database, const PrintRegion& region,
                   const PrintPlacement& placement);

// The printer of the print setup, opened for one job: no device without a printer. A job printed
// into a file names the file (made for this job by ReservePrintFile), so the user learns where the page
// went; without a device it names the file that could not be made.
struct OpenedPrinter {
    std::unique_ptr<QPagedPaintDevice> device;
    std::string outputFile;
};
using PrinterOpener = OpenedPrinter (*)(const std::string& jobName);
// Any thread, at start-up (the shell); null removes it.
void InstallPrinterOpener(PrinterOpener opener);

// A file for a printed page that overwrites nothing: the wanted path when no file is there, else the
// first free one of "name-2.ext", "name-3.ext" ... beside it. The file is made (empty) at once, so no
// other job takes the name. Empty when none can be made.
std::string ReservePrintFile(const std::string& wanted);

// Prints one page; "Prints OK!" after it, and the file's path when it went into a file. Without a
// printer, or when the printer refuses the job, it returns quietly; a file that cannot be written is
// named.
void PrintJob(DrawingDatabase& database, const PrintRegion& region, const PrintPlacement& placement);
