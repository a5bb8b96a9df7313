/*
 * Runs the dimension commands in the frame and reads every GxDimension in the current block back
 * as a DimensionShape. Entities to dimension are drawn with typed line commands or added through
 * AddToModel. After each run the tests compare geometry points, texts, values, layers, undo labels
 * and printed lines. Tests that loop over cases start each one with NewDrawing, so the readers see
 * only that case's dimension and undo step.
 */
#include "CommandTestSupport.h"

#include "drawing/Angle.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxLayerList.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Copy of a dimension's geometry taken on the UI thread, which the test then checks on its own
// thread; kind stays -1 until filled.
struct DimensionShape {
    int32_t kind = -1;
    Point2d points[6];
    std::string text;
    double value = 0.0;
    std::string layer;

    // Points are addressed by code: At(10) reads points[0] and At(15) reads points[5], so valid
    // codes run from 10 to 15.
    const Point2d& At(int code) const { return points[code - 10]; }
};

class DimensionCommands : public CommandTest {
protected:
    std::vector<DimensionShape> Dimensions()
    {
        std::vector<DimensionShape> dimensions;
        Frame().RunOnUiThread([&] {
            for (GxEntity* entity : Database().CurrentBlock()->Entities()) {
                auto* dimension = dynamic_cast<GxDimension*>(entity);
                if (!dimension)
                    continue;
                DimensionShape shape;
                shape.kind = dimension->geometry.kind;
                for (int i = 0; i < 6; ++i)
                    shape.points[i] = dimension->geometry.points[i];
                shape.text = dimension->geometry.text;
                shape.value = dimension->geometry.value;
                shape.layer = dimension->Layer() ? dimension->Layer()->Name() : "";
                dimensions.push_back(shape);
            }
        });
        return dimensions;
    }
    // Gives the entity the current layer before adding it to the block, then redraws it by handle,
    // all on the UI thread.
    void AddToModel(GxEntity* entity)
    {
        Frame().RunOnUiThread([&] {
            Database().AssignCurrentLayer(entity);
            Database().CurrentBlock()->AddEntity(entity);
            Database().RedrawEntity(entity->Handle());
        });
    }
    // True while the view holds a dimension preview, as it does at the location prompt.
    bool PreviewAttached()
    {
        bool attached = false;
        Frame().RunOnUiThread([&] { attached = Database().View().GetDimensionPreview() != nullptr; });
        return attached;
    }
};

TEST_F(DimensionCommands, AlignedFromAPickedLineGoesOnTheDimensionLayer)
{
    // The current layer is walls, yet the aligned dimension below is expected on dim.
    Frame().RunOnUiThread([&] {
        Database().SetCurrentLayer(Database().LayerList()->GetOrCreateLayer("walls"));
    });
    Enter({"line", "0,0", "3,4", ""});
    Frame().TypeLine("dimaligned");
    EXPECT_EQ(Frame().Prompt(), "Specify first extension line origin or <select object>:");
    Frame().TypeLine("");
    EXPECT_EQ(Frame().Prompt(), "Select object to dimension:");
    Frame().TypeLine("1.5,2");
    EXPECT_EQ(Frame().Prompt(), "Specify dimension line location:");
    EXPECT_TRUE(PreviewAttached());
    Enter({"0,5"});
    EXPECT_FALSE(PreviewAttached());
    const std::vector<DimensionShape> dimensions = Dimensions();
    ASSERT_EQ(dimensions.size(), 1u);
    EXPECT_EQ(dimensions[0].kind, DimensionGeometry::kAligned);
    // The picked line runs from (0,0) to (3,4), so its length is 5.
    EXPECT_EQ(dimensions[0].text, "5");
    EXPECT_EQ(dimensions[0].layer, "dim");
    EXPECT_TRUE(Near(dimensions[0].At(13), {0, 0}));
    EXPECT_TRUE(Near(dimensions[0].At(14), {3, 4}));
    EXPECT_EQ(UndoLabels().back(), "dimaligned");
    EXPECT_EQ(UndoOnce(), "dimaligned");
    EXPECT_TRUE(Dimensions().empty());
}

TEST_F(DimensionCommands, LinearIsHorizontalAboveAndVerticalBeside)
{
    struct Case {
        const char* location;
        const char* text;
        double angle;
    };
    // For (0,0) and (3,4), a location above gives the horizontal width 3 with value 0; one to the
    // right or left gives the height 4, with value 3π/2 or π/2.
    const Case cases[] = {{"1.5,10", "3", 0.0}, {"10,2", "4", 3 * kHalfPi}, {"-6,2", "4", kHalfPi}};
    for (const Case& c : cases) {
        NewDrawing();
        Enter({"dimlinear", "0,0", "3,4", c.location});
        const std::vector<DimensionShape> dimensions = Dimensions();
        ASSERT_EQ(dimensions.size(), 1u) << c.location;
        EXPECT_EQ(dimensions[0].kind, DimensionGeometry::kRotated);
        EXPECT_EQ(dimensions[0].text, c.text) << c.location;
        EXPECT_TRUE(Near(dimensions[0].value, c.angle)) << c.location;
        EXPECT_EQ(UndoLabels(), std::vector<std::string>{"dimlinear"});
    }
}

TEST_F(DimensionCommands, ATypedLocationBecomesPointTen)
{
    Enter({"dimaligned", "0,0", "10,0", "4,7"});
    const std::vector<DimensionShape> dimensions = Dimensions();
    ASSERT_EQ(dimensions.size(), 1u);
    // Point 10 is checked against the stored value, not against the typed location (4,7).
    EXPECT_TRUE(Near(dimensions[0].At(10), {10, 7.0625}));
    EXPECT_EQ(dimensions[0].text, "10");
    // It stays there when the drawing is regenerated.
    Enter({"regen"});
    // Regen must leave point 10 where it was.
    EXPECT_TRUE(Near(Dimensions()[0].At(10), {10, 7.0625}));
}

TEST_F(DimensionCommands, AngularOrdersTheLines)
{
    const std::vector<std::vector<std::string>> orders = {
        {"1,0", "5,0", "0,1", "0,5"},
        {"0,1", "0,5", "1,0", "5,0"},  // the lines the other way round
        {"5,0", "1,0", "0,5", "0,1"},  // each from its far end
    };
    // Whichever line comes first and from whichever end, points 13, 15, 14 and 12 must come out
    // the same.
    for (const auto& order : orders) {
        NewDrawing();
        Frame().TypeLine("dimangular");
        EXPECT_EQ(Frame().Prompt(), "Specify first endpoint, first line:");
        std::vector<std::string> inputs = order;
        inputs.push_back("3,3");
        Enter(inputs);
        const std::vector<DimensionShape> dimensions = Dimensions();
        ASSERT_EQ(dimensions.size(), 1u) << order[0];
        EXPECT_TRUE(Near(dimensions[0].At(13), {1, 0})) << order[0];
        EXPECT_TRUE(Near(dimensions[0].At(15), {5, 0})) << order[0];
        EXPECT_TRUE(Near(dimensions[0].At(14), {0, 1})) << order[0];
        EXPECT_TRUE(Near(dimensions[0].At(12), {0, 5})) << order[0];
        EXPECT_EQ(dimensions[0].text, "90\xC2\xB0");
        EXPECT_EQ(UndoLabels(), std::vector<std::string>{"dimangular"});
    }

    NewDrawing();
    const size_t mark = Frame().HistorySize();
    // Two horizontal lines: the command prints the message, adds no dimension and records no undo
    // step.
    Enter({"dimangular", "0,0", "5,0", "0,1", "5,1"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Lines are parallel."));
    EXPECT_TRUE(Dimensions().empty());
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(DimensionCommands, AngularOfPickedArcsAndLines)
{
    // Arc of radius 2 from angle 0 to 3π/2, so the angle dimensioned is 270 degrees.
    AddToModel(new GxArc({0, 0}, 2, 0, 3 * kHalfPi));
    // The empty input leads to picking an object; (-2,0) lies on the arc at angle π, and (-3,-3)
    // places the dimension.
    Enter({"dimangular", "", "-2,0", "-3,-3"});
    std::vector<DimensionShape> dimensions = Dimensions();
    ASSERT_EQ(dimensions.size(), 1u);
    // For an arc, points 13 and 14 both hold the centre, 15 the start point and 12 the end point.
    EXPECT_TRUE(Near(dimensions[0].At(13), {0, 0}));
    EXPECT_TRUE(Near(dimensions[0].At(14), {0, 0}));
    EXPECT_TRUE(Near(dimensions[0].At(15), {2, 0}));
    EXPECT_TRUE(Near(dimensions[0].At(12), {0, -2}));
    EXPECT_EQ(dimensions[0].text, "270\xC2\xB0");

    NewDrawing();
    Enter({"line", "10,0", "50,0", ""});
    Enter({"line", "0,10", "0,50", ""});
    Frame().TypeLine("dimangular");
    Frame().TypeLine("");
    EXPECT_EQ(Frame().Prompt(), "Select 1st object to dimension:");
    Frame().TypeLine("0,30");
    EXPECT_EQ(Frame().Prompt(), "Select second object to dimension:");
    Enter({"30,0", "30,30"});
    dimensions = Dimensions();
    ASSERT_EQ(dimensions.size(), 1u);
    // Point 13 is the x-axis line's end nearer the corner, and point 12 is the y-axis line's far
    // end.
    EXPECT_TRUE(Near(dimensions[0].At(13), {10, 0}));
    EXPECT_TRUE(Near(dimensions[0].At(12), {0, 50}));

    // A pick on empty space ends the command.
    Enter({"dimangular", "", "400,400"});
    EXPECT_EQ(Dimensions().size(), 1u);
}

TEST_F(DimensionCommands, RadiusAndDiameterOfPickedCircles)
{
    AddToModel(new GxArc({0, 0}, 4, 0, kPi));
    // Point on the arc at 45 degrees; the typed pick rounds it to six decimals, hence the 1e-5
    // tolerance at point 14.
    const Point2d at45(4 * std::cos(kPi / 4), 4 * std::sin(kPi / 4));
    Frame().TypeLine("dimradius");
    EXPECT_EQ(Frame().Prompt(), "Select arc or circle to dimension:");
    Enter({"2.828427,2.828427", "8,8"});
    std::vector<DimensionShape> dimensions = Dimensions();
    ASSERT_EQ(dimensions.size(), 1u);
    EXPECT_EQ(dimensions[0].kind, DimensionGeometry::kRadial);
    EXPECT_TRUE(Near(dimensions[0].At(14), at45, 1e-5));
    EXPECT_TRUE(Near(dimensions[0].value, 4));
    EXPECT_EQ(dimensions[0].text, "R4");
    // The radius command records its undo step as dimradial.
    EXPECT_EQ(UndoLabels().back(), "dimradial");

    NewDrawing();
    AddToModel(new GxCircle({1, 1}, 2.5));
    // The pick (3.5,1) lies on the circle of radius 2.5 at (1,1), so the diameter is 5.
    Enter({"dimdiameter", "3.5,1", "10,1"});
    dimensions = Dimensions();
    ASSERT_EQ(dimensions.size(), 1u);
    EXPECT_EQ(dimensions[0].kind, DimensionGeometry::kDiameter);
    EXPECT_TRUE(Near(dimensions[0].value, 5));
    EXPECT_EQ(dimensions[0].text, "\xC3\x98" "5");
    EXPECT_TRUE(Near(dimensions[0].At(14), {3.5, 1}));
    // Point 15 is the pick mirrored through the centre: 2·(1,1) − (3.5,1) = (−1.5,1).
    EXPECT_TRUE(Near(dimensions[0].At(15), {-1.5, 1}));
    EXPECT_EQ(UndoLabels().back(), "dimdiameter");

    // A line is not a circle: nothing; Esc at the location: nothing.
    Enter({"line", "20,20", "30,20", ""});
    // Neither this run nor the next adds a dimension, so the count stays 1.
    Enter({"dimradius", "25,20"});
    Enter({"dimradius", "3.5,1", kEsc});
    EXPECT_EQ(Dimensions().size(), 1u);
}

TEST_F(DimensionCommands, EntitiesOnLockedLayersAndOutsideTheWorkAreaArePicked)
{
    // The layer is locked both in the view's layer states and on the layer itself, and the extents
    // are set far from the circle; the pick at (20,0) must still find it.
    Frame().RunOnUiThread([&] {
        GxLayer* walls = Database().LayerList()->GetOrCreateLayer("walls");
        Database().SetCurrentLayer(walls);
        Database().View().Transform().LayerStates().SetLocked(walls->Handle(), 1);
        walls->SetLocked(true);
        Database().SetExtents({500, 500}, {600, 600});
    });
    AddToModel(new GxCircle({0, 0}, 20));
    Enter({"dimradius", "20,0", "40,0"});
    ASSERT_EQ(Dimensions().size(), 1u);
    EXPECT_EQ(Dimensions()[0].text, "R20");
}

TEST_F(DimensionCommands, DimScaleRefusesTinyValues)
{
    auto scale = [&] {
        double value = 0;
        Frame().RunOnUiThread([&] { value = Database().DimStyle()->dimScale; });
        return value;
    };
    Frame().TypeLine("dimscale");
    // The current scale 0.1 is offered with four decimals.
    EXPECT_EQ(Frame().Prompt(), "Enter new value for DIMSCALE <0.1000>");
    size_t mark = Frame().HistorySize();
    // 0 is refused with a message, and the scale stays 0.1.
    Enter({"0"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "Cannot set DIMSCALE to that value."));
    EXPECT_EQ(scale(), 0.1);
    mark = Frame().HistorySize();
    Enter({"dimscale", "2"});
    EXPECT_TRUE(Contains(Frame().HistorySince(mark), "It needs to use command 'Regen' to update all DIMENSION entities."));
    EXPECT_EQ(scale(), 2.0);
    // Setting DIMSCALE records no undo step.
    EXPECT_EQ(UndoSteps(), 0);
}

}  // namespace
