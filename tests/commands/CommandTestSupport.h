// Support of the command tests: the headless frame with the English texts the commands show, and
// readers of what a run left in the drawing, the undo history and the view.
#pragma once

#include "engine/HeadlessTestSupport.h"

#include "display/Jig.h"
#include "display/ViewContext.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLine.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "platform/VirtualKeys.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The lines of the menu file's language package that the drawing, view and settings commands show.
inline void LoadCommandTexts()
{
    static const char* const kLines[] = {
        "ARC = arc",
        "ARC_CEN_HINT = Specify start point of %s or [Center]:",
        "ARC_CP_PT = Specify the center point of %s",
        "ARC_ST_PT = Specify the start point of %s",
        "ARC_2P_C_E = Specify the second point of %s or [Center/End]",
        "ARC_EN_PT = Specify the end point of %s",
        "ARC_EndOrAngOrChord = Specify the end point of %s or [Angle/chord Length]",
        "ARC_A_D_R = Specify the center point of %s or [Angle/Direction/Radius]",
        "ARC_IN_Ang = Specify included angle",
        "ARC_Cho_Len = Specify the length of chord",
        "ARC_D = Specify tangential direction for the start point of %s",
        "ARC_R = Specify radius of %s",
        "SP_FIRST_CORNER_OR_CENTER = Specify first corner point or [Center]",
        "SP_CENTER = Specify the center point",
        "SP_OPP_CORNER = Specify opposite corner",
        "RE_SEL = Select arc or circle",
        "SP_FIRST_POINT = Specify first point",
        "CO_FIRST_POINT = the first coordinate",
        "CO_SECOND_POINT = the second coordinate",
        "DELTAX = delta X",
        "DELTAY = delta Y",
        "ANGLE = angle",
        "DISTANCE = distance",
        "ZOOM_HINT = Specify corner of window, enter a scale factor, or [All /Extents /Previous /Scale /Window]",
        "SP_FIRST_CORNER = Specify first corner point",
        "SP_SCALE = Enter a scale factor",
        "NO_PRE_VIEW = No previous view saved",
        "Undo = undo",
        "Redo = redo",
        "NotUndo = Nothing to undo!",
        "NotRedo = Nothing to redo!",
        "FileErrDiskFull = The disk is full: the file could not be written completely.",
        "FileErrReadOnly = The file or its folder is read-only.",
        "FileErrNoFolder = The folder does not exist.",
        "FileErrNotAFile = A folder or a device already has this name.",
    };
    for (const char* line : kLines)
        GetLanguageTable().ParseLine(line);
}

inline bool Near(double a, double b, double tolerance = 1e-7)
{
    return std::fabs(a - b) <= tolerance;
}

inline bool Near(const Point2d& a, const Point2d& b, double tolerance = 1e-7)
{
    return Near(a.x, b.x, tolerance) && Near(a.y, b.y, tolerance);
}

struct LineShape {
    LineShape(const Point2d& start_, const Point2d& end_, std::string layer_ = {})
        : start(start_), end(end_), layer(std::move(layer_))
    {
    }

    Point2d start;
    Point2d end;
    std::string layer;
};

struct ArcShape {
    ArcShape(const Point2d& centre_, double radius_, double startAngle_, double endAngle_, std::string layer_ = {})
        : centre(centre_), radius(radius_), startAngle(startAngle_), endAngle(endAngle_), layer(std::move(layer_))
    {
    }

    Point2d centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    std::string layer;
};

constexpr const char* kEsc = "<esc>";

// A running headless frame with the drawing commands, English texts loaded, and a new drawing.
class CommandTest : public HeadlessFrameTest {
protected:
    CommandTest() { LoadCommandTexts(); }

    std::vector<LineShape> Lines()
    {
        std::vector<LineShape> lines;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                if (auto* line = dynamic_cast<GxLine*>(entity))
                    lines.push_back({line->Start(), line->End(), line->Layer() ? line->Layer()->Name() : ""});
            }
        });
        return lines;
    }
    std::vector<ArcShape> Arcs()
    {
        std::vector<ArcShape> arcs;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                if (auto* arc = dynamic_cast<GxArc*>(entity))
                    arcs.push_back({arc->Centre(), arc->Radius(), arc->StartAngle(), arc->EndAngle(),
                                    arc->Layer() ? arc->Layer()->Name() : ""});
            }
        });
        return arcs;
    }
    // The labels of the undo history, oldest first.
    std::vector<std::string> UndoLabels()
    {
        std::vector<std::string> labels;
        Frame().RunOnUiThread([&] {
            for (UndoRecord* record = Database().Undo().First(); record; record = record->next)
                labels.push_back(record->label);
        });
        return labels;
    }
    int UndoSteps() { return static_cast<int>(UndoLabels().size()); }
    std::string UndoOnce()
    {
        std::string label;
        Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().Undo().Undo(label)); });
        return label;
    }
    // Types each input (kEsc presses Esc) and expects the command to have ended.
    void Enter(const std::vector<std::string>& inputs)
    {
        for (const std::string& input : inputs) {
            if (input == kEsc)
                Frame().PressKey(VK_ESCAPE);
            else
                Frame().TypeLine(input);
        }
        ASSERT_TRUE(Frame().WaitUntilSettled());
        EXPECT_FALSE(Engine().IsCommandRunning());
    }
    // Runs the check on the UI thread with the jigs of the type linked into the view, head first.
    template <class JigType, class Check>
    void CheckLinkedJigs(Check check)
    {
        Frame().RunOnUiThread([&] {
            std::vector<JigType*> jigs;
            for (Jig* jig = Database().View().FirstJig(); jig; jig = jig->next) {
                if (auto* typed = dynamic_cast<JigType*>(jig))
                    jigs.push_back(typed);
            }
            check(jigs);
        });
    }
    // Starts over with a new drawing; the lines the run printed from here on are HistorySince(mark).
    size_t NewDrawing()
    {
        Frame().RunOnUiThread([&] { Database().New(); });
        return Frame().HistorySize();
    }
};
