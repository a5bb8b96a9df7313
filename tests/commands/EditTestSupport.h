// Support of the tests of the editing commands that pick single entities (break, offset, join, the
// common tangent) or stretch and mirror a set: a drawing shown at ten pixels per drawing unit, so
// that the pick box (five pixels) is half a unit wide and the small figures of the tests can be
// picked by typed points; the English texts those commands show; readers of the drawing.
#pragma once

#include "engine/SelectionTestSupport.h"

#include "drawing/GxCircle.h"
#include "drawing/UndoHistory.h"
#include "drawing/UndoRecord.h"
#include "platform/VirtualKeys.h"

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

inline void LoadEditTexts()
{
    static const char* const kLines[] = {
        "Mi_1P = Specify first point of mirror line",
        "Mi_2P = Specify second point of mirror line",
        "Mi_Ask_Er = Erase source objects? [Yes/No] <N>",
        "Off_Ask1 = Specify offset distance or [Through/Erase] <Through>",
        "Off_Ask2 = Specify offset distance or [Through/Erase]",
        "Off_Ask3 = Select object to offset or [Undo]",
        "Off_Ask4 = Select object to offset",
        "Off_Ask5 = Specify point on side to offset",
        "Bk_Ask1 = specify second break point or [First point]:",
        "Bk_info1 = specify first break point",
        "Bk_info2 = specify second break point",
        "Bk_Ask4 = Select a object to break:",
        "Tan_Ask1 = One circle within the other, the inner common tangent line does not exist",
        "Tan_Ask2 = Two circles intersecting, the inner common tangent line does not exist",
        "Tan_Ask3 = select the first arc",
        "Tan_Ask4 = select the second arc",
        "Tan_Ask5 = no arc selected",
    };
    for (const char* line : kLines)
        GetLanguageTable().ParseLine(line);
}

inline bool Close(const Point2d& a, const Point2d& b, double tolerance = 1e-7)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

class EditFrameTest : public DrawingFrameTest {
protected:
    EditFrameTest()
    {
        LoadEditTexts();
        // The viewport 0..800 x 0..600 shows the world -40..40 x -30..30.
        Frame().RunOnUiThread(
            [&] { Database().View().Transform().ZoomWindow(Point2d(-40, -30), Point2d(40, 30)); });
    }

    // The view pixel of a world point.
    static int32_t PixelX(double x) { return static_cast<int32_t>(std::lround((x + 40) * 10)); }
    static int32_t PixelY(double y) { return static_cast<int32_t>(std::lround(600 - (y + 30) * 10)); }

    ObjectHandle AddCircle(const Point2d& centre, double radius, const char* layer = "0")
    {
        return Add(std::make_unique<GxCircle>(centre, radius), layer);
    }
    // Types each input ("<esc>" presses Esc) and waits for the engine.
    void Enter(const std::vector<std::string>& inputs)
    {
        start_ = Frame().HistorySize();
        for (const std::string& input : inputs) {
            if (input == "<esc>")
                Frame().PressKey(VK_ESCAPE);
            else
                Frame().TypeLine(input);
        }
        ASSERT_TRUE(Frame().WaitUntilSettled());
    }
    std::vector<std::string> Printed() { return Frame().HistorySince(start_); }

    template <class Entity>
    Entity* Find(ObjectHandle handle)
    {
        return dynamic_cast<Entity*>(Database().CurrentBlock()->FindEntity(handle));
    }
    // Every entity of the kind in handle order, copied out on the UI thread.
    template <class Entity, class Shape, class Reader>
    std::vector<Shape> Read(Reader read)
    {
        std::vector<Shape> shapes;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                if (auto* typed = dynamic_cast<Entity*>(entity); typed && typeid(*typed) == typeid(Entity))
                    shapes.push_back(read(*typed));
            }
        });
        return shapes;
    }
    struct LineCopy {
        ObjectHandle handle;
        Point2d start, end;
        std::string layer;
    };
    std::vector<LineCopy> Lines()
    {
        return Read<GxLine, LineCopy>([](const GxLine& line) {
            return LineCopy{line.Handle(), line.Start(), line.End(), line.Layer() ? line.Layer()->Name() : ""};
        });
    }
    struct ArcCopy {
        ObjectHandle handle;
        Point2d centre;
        double radius, start, end;
        std::string layer;
    };
    std::vector<ArcCopy> Arcs()
    {
        return Read<GxArc, ArcCopy>([](const GxArc& arc) {
            return ArcCopy{arc.Handle(),     arc.Centre(),  arc.Radius(), arc.StartAngle(),
                           arc.EndAngle(),   arc.Layer() ? arc.Layer()->Name() : ""};
        });
    }
    struct CircleCopy {
        ObjectHandle handle;
        Point2d centre;
        double radius;
    };
    std::vector<CircleCopy> Circles()
    {
        return Read<GxCircle, CircleCopy>(
            [](const GxCircle& circle) { return CircleCopy{circle.Handle(), circle.Centre(), circle.Radius()}; });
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
    std::string UndoOnce()
    {
        std::string label;
        Frame().RunOnUiThread([&] { EXPECT_TRUE(Database().Undo().Undo(label)); });
        return label;
    }

    size_t start_ = 0;
};
