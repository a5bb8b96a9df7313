// Support of the tests of trim, extend, chamfer, fillet and the circle commands: a drawing shown one
// unit per pixel (DrawingFrameTest), the English texts those commands show, and readers of lines,
// arcs and circles by handle.
#pragma once

#include "engine/SelectionTestSupport.h"

#include "drawing/GxCircle.h"
#include "drawing/Preference.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "platform/VirtualKeys.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Feeds "key = text" lines to the language table, giving the trim, extend, fillet, chamfer and
// circle commands the texts the tests compare prompts and history against; printf-style
// placeholders stay in the texts.
inline void LoadCurveEditTexts()
{
    static const char* const kLines[] = {
        "SL_CUT_EG = select cutting edges",
        "NO_EG = Can not find any available edge",
        "Trim_Mode_NE = the current edge mode: No extend",
        "Trim_Mode_E = the current edge mode: Extend",
        "Trim_Sel1 = select object to trim or [Extend/No extend/Undo]",
        "Trim_Sel2 = select object to trim or [Extend/No extend]",
        "Trim_inf1 = can not cut this object",
        "Ex_Ask1 = select boundary edges",
        "Ex_Sel1 = select object to extend or [Extend/No extend/Undo]:",
        "Ex_Sel2 = select object to extend or [Extend/No extend]:",
        "Ex_inf1 = can not extend this entity object",
        "Flt_Ask1 = current settings: Mode: %s, Radius: %-.4f",
        "Flt_Tr = TRIM",
        "Flt_N_Tr = NO TRIM",
        "Flt_Ask2 = select the first object or [Radius/Trim]:",
        "Flt_Ask3 = specify fillet radius <%-.4f>",
        "Flt_Ask4 = enter Trim mode option [Trim/No trim]",
        "Flt_Ask5 = Select the second object",
        "Flt_Info1 = radius is too large",
        "Cham_Ask1 = (%s mode) Current chamfer Dist1: %-.4f, Dist2: %-.4f",
        "Cham_Ask2 = (%s mode) Current chamfer Length: %-.4f, Angle: %-.2f",
        "Cham_Ask3 = select first line or [Distance/Angle/Trim/mEthod]:",
        "Cham_Ask4 = specify first chamfer distance",
        "Cham_Ask5 = specify second chamfer distance",
        "Cham_Ask6 = specify chamfer length on the first line",
        "Cham_Ask7 = specify chamfer angle from the first line",
        "Cham_Ask8 = enter trim method [Distance/Angle] <Distance>:",
        "Cham_Ask9 = enter trim method [Distance/Angle] <Angle>:",
        "Cham_Ask10 = select second line",
        "CIR_R_D = Specify the radius of circle or [Diameter]",
        "CIR_Ask1 = Specify the center point for circle or [3P/2P/Ttr (tan tan radius)]",
        "CIR_D = Specify the diameter of circle",
        "CIR_R = Specify radius of circle",
        "CIR_P1 = Specify the first point on circle",
        "CIR_P2 = Specify the second point on circle",
        "CIR_P3 = Specify the third point on circle",
        "CIR_2P_P1 = Specify the first end point of circle's diameter",
        "CIR_2P_P2 = Specify the second end point of circle's diameter",
        "CIR_1P_TAN = Specify point on object for first tangent of circle:",
        "CIR_2P_TAN = Specify point on object for second tangent of circle:",
        "CIR_NEED_OBJ = *Requires a TAN object-snap and selection of Circle, Arc, or Line.",
        "CIR_NO_EXIST = Circle does not exist",
        "NEED_OBJECT = requires a entity",
    };
    for (const char* line : kLines)
        GetLanguageTable().ParseLine(line);
}

// Compares each coordinate on its own, so the allowed gap is a square of side 2 × tolerance rather
// than a circle.
inline bool NearPoint(const Point2d& a, const Point2d& b, double tolerance = 1e-6)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

struct Segment2d {
    Point2d start;
    Point2d end;
};

// One circle or arc as read back; isArc tells which, and only arcs fill start and end.
struct ArcData {
    Point2d centre;
    double radius = 0.0;
    double start = 0.0;  // degrees; a circle has none
    double end = 0.0;
    bool isArc = false;
};

// Fixture of the curve-editing command tests. It loads the texts and resets EdgeMode, then offers
// input, view and read-back helpers that touch the drawing only inside RunOnUiThread.
class CurveEditTest : public DrawingFrameTest {
protected:
    CurveEditTest()
    {
        LoadCurveEditTexts();
        // EdgeMode is a global preference; setting 0 here and in the destructor keeps one test's
        // edge mode from reaching the next.
        GetPreference().EdgeMode = 0;
    }
    ~CurveEditTest() override { GetPreference().EdgeMode = 0; }

    // Types each input ("<esc>" presses Esc); the history lines from here on are Printed().
    void Enter(const std::vector<std::string>& inputs)
    {
        // Marks the history before typing, so Printed() shows only what this call's inputs caused.
        start_ = Frame().HistorySize();
        for (const std::string& input : inputs) {
            if (input == "<esc>")
                Frame().PressKey(VK_ESCAPE);
            else
                Frame().TypeLine(input);
        }
        // Waits for the frame to settle but does not require the command to have ended; tests
        // check that with Running().
        ASSERT_TRUE(Frame().WaitUntilSettled());
    }
    std::vector<std::string> Printed() { return Frame().HistorySince(start_); }
    // Shows the world window in the viewport, for drawings in small units (the pick box stays 5 pixels).
    void ZoomTo(const Point2d& corner1, const Point2d& corner2)
    {
        Frame().RunOnUiThread([&] { Database().View().Transform().ZoomWindow(corner1, corner2); });
    }
    bool Running() { return Engine().IsCommandRunning(); }

    ObjectHandle AddCircle(const Point2d& centre, double radius)
    {
        return Add(std::make_unique<GxCircle>(centre, radius));
    }

    // Empty when the handle is not in the current block or the entity there is not a line.
    std::optional<Segment2d> LineOf(ObjectHandle handle)
    {
        std::optional<Segment2d> result;
        Frame().RunOnUiThread([&] {
            if (auto* line = dynamic_cast<GxLine*>(Database().CurrentBlock()->FindEntity(handle)))
                result = Segment2d{line->Start(), line->End()};
        });
        return result;
    }
    // Empty unless the handle names an entity in the current block that casts to GxCircle.
    std::optional<ArcData> CircleOf(ObjectHandle handle)
    {
        std::optional<ArcData> result;
        Frame().RunOnUiThread([&] {
            if (auto* circle = dynamic_cast<GxCircle*>(Database().CurrentBlock()->FindEntity(handle)))
                result = Describe(*circle);
        });
        return result;
    }
    // Every entity of the kind other than the listed handles: what the run added.
    std::vector<Segment2d> NewLines(const std::vector<ObjectHandle>& known)
    {
        std::vector<Segment2d> lines;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                auto* line = dynamic_cast<GxLine*>(entity);
                if (line && !IsKnown(known, entity->Handle()))
                    lines.push_back({line->Start(), line->End()});
            }
        });
        return lines;
    }
    // Any entity that casts to GxCircle counts; Describe marks those that are also GxArc.
    std::vector<ArcData> NewCircles(const std::vector<ObjectHandle>& known)
    {
        std::vector<ArcData> circles;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                auto* circle = dynamic_cast<GxCircle*>(entity);
                if (circle && !IsKnown(known, entity->Handle()))
                    circles.push_back(Describe(*circle));
            }
        });
        return circles;
    }
    std::vector<std::string> UndoLabels()
    {
        std::vector<std::string> labels;
        Frame().RunOnUiThread([&] {
            for (UndoRecord* record = Database().Undo().First(); record; record = record->next)
                labels.push_back(record->label);
        });
        return labels;
    }
    std::string UndoOnce()
    {
        std::string label;
        // The result of Undo is not checked; the caller gets whatever label it wrote.
        Frame().RunOnUiThread([&] { Database().Undo().Undo(label); });
        return label;
    }

    // History size at the last Enter call; Printed() reads from here on.
    size_t start_ = 0;

private:
    // Linear scan of known for an equal handle.
    static bool IsKnown(const std::vector<ObjectHandle>& known, ObjectHandle handle)
    {
        for (ObjectHandle k : known)
            if (k == handle)
                return true;
        return false;
    }
    // Arc angles are stored in radians and converted to degrees, so π/2 becomes 90.
    static ArcData Describe(const GxCircle& circle)
    {
        ArcData data;
        data.centre = circle.Centre();
        data.radius = circle.Radius();
        if (auto* arc = dynamic_cast<const GxArc*>(&circle)) {
            data.isArc = true;
            data.start = arc->StartAngle() * 180.0 / 3.14159265358979323846;
            data.end = arc->EndAngle() * 180.0 / 3.14159265358979323846;
        }
        return data;
    }
};

// False when the line was not found; start and end are compared in order, so a reversed segment
// does not match.
inline bool SameSegment(const std::optional<Segment2d>& line, const Point2d& start, const Point2d& end)
{
    return line && NearPoint(line->start, start) && NearPoint(line->end, end);
}
