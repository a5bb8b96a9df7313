#include "CommandTestSupport.h"
#include "DimensionTextCheck.h"

#include "../common/EzdxfScript.h"
#include "../common/ScratchDir.h"
#include "display/GdiDisplayDevice.h"
#include "display/ViewTransform.h"
#include "drawing/DxfExport.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimension.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Coordinates(double x, double y)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(9);
    text << x << "," << y;
    return text.str();
}

// The point at a distance in a direction (degrees).
Point2d Polar(const Point2d& from, double distance, double degrees)
{
    const double a = degrees * kDegreesToRadians;
    return Point2d(from.x + distance * std::cos(a), from.y + distance * std::sin(a));
}

struct SegmentList {
    std::vector<std::pair<Point2d, Point2d>> segments;

    bool Near(const Point2d& p, double tolerance) const
    {
        for (const auto& [a, b] : segments) {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= tolerance)
                return true;
        }
        return false;
    }
};

// The LINE entities of the block of each DIMENSION of the file, in file order, as ezdxf reads them.
bool ReadDimensionBlockLines(const std::string& path, std::vector<SegmentList>& blocks, std::string& report)
{
    static const char* const kScript = R"(
doc = ezdxf.readfile(sys.argv[1])
for dimension in doc.modelspace().query("DIMENSION"):
    print("D")
    for e in doc.blocks.get(dimension.dxf.geometry).query("LINE"):
        print("L %r %r %r %r" % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
)";
    const EzdxfRun run = RunEzdxfScript(kScript, path);
    report = run.output;
    if (!run.available)
        return false;
    std::istringstream input(run.output);
    input.imbue(std::locale::classic());
    std::string tag;
    Point2d a, b;
    while (input >> tag) {
        if (tag == "D")
            blocks.emplace_back();
        else if (tag == "L" && !blocks.empty() && input >> a.x >> a.y >> b.x >> b.y)
            blocks.back().segments.push_back({a, b});
    }
    return true;
}

class DimensionText : public CommandTest {
protected:
    // The view around the point rendered offscreen by the view's own display device, and where world
    // points land in it.
    struct Render {
        QImage image;
        AffineMatrix worldToScreen;
        QRgb background = 0;

        bool InkAt(const Point2d& world) const
        {
            double sx = 0.0, sy = 0.0;
            worldToScreen.Apply(world.x, world.y, &sx, &sy);
            // The transform counts pixels up from the bottom row.
            const int x = int(std::lround(sx)), y = image.height() - int(std::lround(sy));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (image.valid(px, py) && (image.pixel(px, py) & 0xFFFFFFu) != (background & 0xFFFFFFu))
                        return true;
                }
            return false;
        }
    };

    Render RenderAround(const Point2d& centre, double half)
    {
        Render render;
        Frame().RunOnUiThread([&] {
            auto* device = dynamic_cast<GdiDisplayDevice*>(Database().View().Device());
            if (!device)
                return;
            ViewTransform& transform = Database().View().Transform();
            device->Resize(400, 400);
            transform.SetViewport(0, 400, 0, 400);
            transform.ZoomWindow(Point2d(centre.x - half, centre.y - half), Point2d(centre.x + half, centre.y + half));
            device->Compose(transform, true, nullptr);
            if (const QImage* frame = device->FrameBitmap().Image())
                render.image = frame->copy();
            render.worldToScreen = transform.WorldToScreenMatrix();
        });
        // The background is the colour most pixels have.
        std::map<QRgb, int> counts;
        for (int y = 0; y < render.image.height(); y += 4)
            for (int x = 0; x < render.image.width(); x += 4)
                ++counts[render.image.pixel(x, y)];
        int most = 0;
        for (const auto& [colour, count] : counts) {
            if (count > most) {
                most = count;
                render.background = colour;
            }
        }
        return render;
    }

    ScratchDir scratch_;
};

// Every dimension text reads upright: from left to right, or upward when the text runs straight up
// or down. Each dimension is made as a user makes it (each in a place of its own), then its text is
// looked for in the view rendered offscreen and among the strokes of its DXF block.
TEST_F(DimensionText, ReadsUprightOnScreenAndInTheDxfBlock)
{
    const Point2d shallow = Polar({0, 0}, 12.5, 20), steep = Polar({0, 0}, 12.5, 110);
    struct Case {
        const char* what;
        const char* command;
        std::vector<Point2d> points;  // as typed, each case shifted to a place of its own
        double readingDegrees;
    };
    const Case cases[] = {
        {"linear above", "dimlinear", {{0, 0}, {12.5, 12.5}, {6, 20}}, 0},
        {"linear below", "dimlinear", {{0, 0}, {12.5, 12.5}, {6, -8}}, 0},
        {"linear left", "dimlinear", {{0, 0}, {12.5, 12.5}, {-8, 6}}, 90},
        {"linear right", "dimlinear", {{0, 0}, {12.5, 12.5}, {20, 6}}, 90},
        {"aligned above", "dimaligned", {{0, 0}, shallow, Polar(Point2d(shallow.x / 2, shallow.y / 2), 5, 110)}, 20},
        {"aligned below", "dimaligned", {{0, 0}, shallow, Polar(Point2d(shallow.x / 2, shallow.y / 2), 5, -70)}, 20},
        {"aligned left", "dimaligned", {{0, 0}, steep, Polar(Point2d(steep.x / 2, steep.y / 2), 5, 200)}, 290},
        {"aligned right", "dimaligned", {{0, 0}, steep, Polar(Point2d(steep.x / 2, steep.y / 2), 5, 20)}, 290},
        // A circle of radius 12.5 around (0, 0), picked on its edge.
        {"radius up right", "dimradius", {Polar({0, 0}, 12.5, 30), Polar({0, 0}, 20, 30)}, 30},
        {"radius up left", "dimradius", {Polar({0, 0}, 12.5, 150), Polar({0, 0}, 20, 150)}, 330},
        {"radius down left", "dimradius", {Polar({0, 0}, 12.5, 210), Polar({0, 0}, 20, 210)}, 30},
        {"radius straight down", "dimradius", {Polar({0, 0}, 12.5, 270), Polar({0, 0}, 20, 270)}, 90},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Point2d place(100.0 * double(i), 0);
        if (std::string(c.command) == "dimradius") {
            Frame().RunOnUiThread([&] {
                auto* circle = new GxCircle(place, 12.5);
                Database().AssignCurrentLayer(circle);
                Database().CurrentBlock()->AddEntity(circle);
                Database().RedrawEntity(circle->Handle());
            });
        }
        std::vector<std::string> inputs = {c.command};
        for (const Point2d& point : c.points)
            inputs.push_back(Coordinates(point.x + place.x, point.y + place.y));
        Enter(inputs);
    }
    std::vector<DimensionTextBox> boxes;
    Frame().RunOnUiThread([&] {
        for (GxEntity* entity : Database().CurrentBlock()->Entities())
            if (auto* dimension = dynamic_cast<GxDimension*>(entity))
                boxes.push_back(TextBoxOf(Database(), dimension->geometry));
    });
    ASSERT_EQ(boxes.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const DimensionTextBox& box = boxes[i];
        EXPECT_EQ(box.text, std::string(c.command) == "dimradius" ? "R12.5" : "12.5") << c.what;
        const Render render = RenderAround(box.centre, box.width);
        ASSERT_FALSE(render.image.isNull()) << c.what;
        UprightShares shares;
        Frame().RunOnUiThread([&] {
            shares = MeasureUpright(Database(), box, c.readingDegrees * kDegreesToRadians,
                                    [&](const Point2d& p) { return render.InkAt(p); });
        });
        EXPECT_GT(shares.upright, 0.97) << c.what << " on screen";
        EXPECT_LT(shares.turned, 0.6) << c.what << " on screen";
    }

    const std::string path = scratch_.File("dimensions.dxf");
    int exported = -1;
    Point2d origin;
    Frame().RunOnUiThread([&] {
        exported = ExportDxf(Database(), path);
        origin = Database().WorkAreaCentre();
    });
    ASSERT_EQ(exported, kDxfSaved);
    std::vector<SegmentList> blocks;
    std::string report;
    if (!ReadDimensionBlockLines(path, blocks, report))
        GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(blocks.size(), std::size(cases)) << report;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const DimensionTextBox& box = boxes[i];
        UprightShares shares;
        Frame().RunOnUiThread([&] {
            shares = MeasureUpright(Database(), box, cases[i].readingDegrees * kDegreesToRadians, [&](const Point2d& p) {
                return blocks[i].Near(Point2d(p.x - origin.x, p.y - origin.y), box.height / 40.0);
            });
        });
        EXPECT_GT(shares.upright, 0.99) << cases[i].what << " in the DXF block";
        EXPECT_LT(shares.turned, 0.6) << cases[i].what << " in the DXF block";
    }
}

// Per DIMENSION of the file, as ezdxf reads it: its text (group 1) as written and as the character
// codes it stands for, and the text of ezdxf's own rebuild of the dimension from its definition points.
struct ReadDimensionText {
    std::string raw, read, rebuilt, error;
};

bool ReadDimensionTexts(const std::string& path, std::vector<ReadDimensionText>& texts, std::string& report)
{
    static const char* const kScript = R"(
import json
from ezdxf.tools.text import plain_mtext, plain_text
doc = ezdxf.readfile(sys.argv[1])
texts = []
for dimension in doc.modelspace().query("DIMENSION"):
    raw = dimension.dxf.get("text", "")
    item = {"raw": raw, "read": plain_mtext(raw)}
    try:
        dimension.override().render()
        block = doc.blocks.get(dimension.dxf.geometry)
        item["rebuilt"] = "|".join(e.plain_text() if e.dxftype() == "MTEXT" else plain_text(e.dxf.text)
                                   for e in block if e.dxftype() in ("TEXT", "MTEXT"))
    except Exception as error:
        item["error"] = "%s %s" % (type(error).__name__, error)
    texts.append(item)
print(json.dumps(texts))
)";
    const EzdxfRun run = RunEzdxfScript(kScript, path);
    report = run.output;
    if (!run.available)
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.output));
    for (const QJsonValue& value : json.array()) {
        const QJsonObject item = value.toObject();
        texts.push_back({item["raw"].toString().toStdString(), item["read"].toString().toStdString(),
                         item["rebuilt"].toString().toStdString(), item["error"].toString().toStdString()});
    }
    return true;
}

// Each kind of dimension made as a user makes it carries the text the drawing shows into the DXF file:
// a reader that rebuilds the dimension from its definition points shows that text, not its own measure
// in its own precision. The diameter and degree signs are written as DXF's codes for them.
TEST_F(DimensionText, TheDxfDimensionCarriesTheTextTheDrawingShows)
{
    struct Case {
        const char* what;
        std::vector<std::string> typed;  // a circle to pick first where the kind measures one
        std::vector<std::string> inputs;
        const char* shown;               // the text kespcad draws
        const char* written;             // group 1 as written
    };
    const Case cases[] = {
        {"linear", {}, {"dimlinear", "0,0", "4,3", "2,8"}, "4", "4"},
        {"aligned", {}, {"dimaligned", "100,0", "103,4.5", "99,4"}, "5.4083", "5.4083"},
        // Lines through the vertex (200, 0) at 0 and at atan(2 / 3).
        {"angular", {}, {"dimangular", "201,0", "205,0", "201.5,1", "206,4", "204,1"}, "33.69\xC2\xB0", "33.69%%d"},
        {"radius", {"circle", "300,0", "6.125"}, {"dimradius", "306.125,0", "310,3"}, "R6.125", "R6.125"},
        {"diameter", {"circle", "400,0", "2.3"}, {"dimdiameter", "402.3,0", "408,2"}, "\xC3\x98" "4.6", "%%c4.6"},
    };
    for (const Case& c : cases) {
        if (!c.typed.empty())
            Enter(c.typed);
        Enter(c.inputs);
    }
    std::vector<std::string> shown;
    Frame().RunOnUiThread([&] {
        for (GxEntity* entity : Database().CurrentBlock()->Entities())
            if (auto* dimension = dynamic_cast<GxDimension*>(entity))
                shown.push_back(dimension->geometry.text);
    });
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown[i], cases[i].shown) << cases[i].what;

    const std::string path = scratch_.File("texts.dxf");
    int exported = -1;
    Frame().RunOnUiThread([&] { exported = ExportDxf(Database(), path); });
    ASSERT_EQ(exported, kDxfSaved);
    std::vector<ReadDimensionText> texts;
    std::string report;
    if (!ReadDimensionTexts(path, texts, report))
        GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(texts.size(), std::size(cases)) << report;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(texts[i].raw, c.written) << c.what;
        EXPECT_EQ(texts[i].read, shown[i]) << c.what;
        EXPECT_EQ(texts[i].error, "") << c.what;
        // ezdxf's rebuild of a diameter dimension puts its own diameter sign before a text that does
        // not begin with the character itself (this one begins with its code); the rest is the text.
        const std::string prefix = std::string(c.what) == "diameter" ? "\xC3\x98" : "";
        EXPECT_EQ(texts[i].rebuilt, prefix + shown[i]) << c.what;
    }
}

}  // namespace
