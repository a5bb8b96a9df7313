/*
 * Builds circles from user input. CircleCommand asks for a centre or for a keyword that hands over
 * to the two-point, three-point or tangent form, then for a radius or, after the Diameter keyword,
 * a diameter. Each form shows a CircleJig preview through FormJig while its last value is asked
 * for, and ends in AddCircle, which adds the circle on layer "0" and pushes one undo step. Only
 * the centre form's radius becomes the drawing's default.
 */
#include "commands/CircleCommand.h"

#include "commands/CircleJig.h"
#include "commands/CircleTTRCommand.h"
#include "commands/CommandSteps.h"
#include "drawing/CommandSettings.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxCircle.h"
#include "drawing/LanguageTable.h"
#include "drawing/StringHelpers.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "engine/SessionContext.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kCircleName = "CIRCLE";
constexpr const char* kCircleLayer = "0";
// These flags refuse zero and negative distances. The required form also refuses an empty answer,
// for when no default exists.
constexpr InputFlags kPositive = kInputRefuseZero | kInputRefuseNegative;
constexpr InputFlags kPositiveRequired = kInputRefuseEmpty | kPositive;

// The circle by the drawing commands' steps, as one undo step "CIRCLE".
CommandResult AddCircle(const Point2d& centre, double radius)
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    auto undo = std::make_unique<EntityUndoRecord>();
    AddNewEntity(*database, *undo, std::make_unique<GxCircle>(centre, radius), kCircleLayer);
    PushUndoStep(*database, std::move(undo), kCircleName);
    RefreshView(*database, true);
    return CMD_OK;
}

// The form's preview for its last request.
class FormJig {
public:
    // Because jig_ is declared before link_, it exists when link_ is built from it and outlives
    // link_ on destruction.
    FormJig() : link_(GetCurrentDatabase(), jig_) {}

    void Show(int32_t mode, const Point2d& a, const Point2d& b = Point2d())
    {
        // The fields are set before Link so the preview starts from the new form; B defaults to
        // the origin where a form needs no second point.
        jig_.mode = mode;
        jig_.a = a;
        jig_.b = b;
        link_.Link();
    }

private:
    CircleJig jig_;
    JigLink link_;
};

bool AskPoint(const Point2d* base, const char* key, const char* defaultText, Point2d& point)
{
    std::string text;
    return CmdGetPoint(base, LangPrompt(key, defaultText).c_str(), point, text) == CMD_OK;
}

}  // namespace

CommandResult CircleCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    if (!database)
        return CMD_OK;
    CmdPrintf("%s", kCircleName);
    CmdSetInputOptions(0, "3Points,3P 2Points,2P Tangent");
    Point2d centre;
    std::string text;
    const std::string first =
        LangPrompt("CIR_Ask1", "指定圆的圆心或者[三点(3P)/两点(2P)/相切、相切、半径(T)]");
    CommandResult result = CmdGetPoint(nullptr, first.c_str(), centre, text);
    if (result == CMD_KEYWORD) {
        if (EqualsIgnoringAsciiCase(text, "2Points"))
            return Circle2PCommand();
        if (EqualsIgnoringAsciiCase(text, "3Points"))
            return Circle3PCommand();
        if (EqualsIgnoringAsciiCase(text, "Tangent"))
            return CircleTTRCommand();
        return CMD_OK;
    }
    if (result != CMD_OK)
        return CMD_OK;

    FormJig jig;
    jig.Show(CircleJig::kCentreRadius, centre);
    // This is a reference, so storing a radius writes the drawing's setting directly.
    double& defaultRadius = database->Settings().circleRadius;
    const std::string radiusText = GetLangString("CIR_R_D", "请输入圆半径或者[直径(D)]", true);
    double radius = 0.0;
    // With a positive default, an empty answer takes the default; with none, an empty answer is
    // refused.
    if (defaultRadius > 0.0) {
        CmdSetInputOptions(kPositive, "Diameter");
        const std::string prompt = radiusText + "<" + FormatReal(defaultRadius, 2) + ">:";
        result = CmdGetDistance(&centre, prompt.c_str(), radius, text);
        if (result == CMD_NONE) {
            radius = defaultRadius;
            result = CMD_OK;
        }
    } else {
        CmdSetInputOptions(kPositiveRequired, "Diameter");
        result = CmdGetDistance(&centre, (radiusText + ":").c_str(), radius, text);
    }
    if (result == CMD_OK) {
        // Only a radius from this request becomes the default; a diameter never does.
        if (radius >= 0.0)
            defaultRadius = radius;
        return AddCircle(centre, radius);
    }
    if (result != CMD_KEYWORD)
        return CMD_OK;
    // The Diameter keyword switches the preview to half the cursor distance, and the diameter is
    // then halved: 10 gives radius 5.
    jig.Show(CircleJig::kCentreDiameter, centre);
    CmdSetInputOptions(kPositiveRequired, nullptr);
    double diameter = 0.0;
    if (CmdGetDistance(&centre, LangPrompt("CIR_D", "指定直径").c_str(), diameter, text) != CMD_OK)
        return CMD_OK;
    return AddCircle(centre, diameter / 2.0);
}

CommandResult Circle2PCommand()
{
    Point2d first;
    if (!AskPoint(nullptr, "CIR_2P_P1", "指定圆直径的第一个端点", first))
        return CMD_OK;
    FormJig jig;
    jig.Show(CircleJig::kTwoPoints, first);
    Point2d second;
    if (!AskPoint(&first, "CIR_2P_P2", "指定圆直径的第二个端点", second))
        return CMD_OK;
    Point2d centre;
    // Example: ends (0,0) and (4,0) give centre (2,0) and radius 2.
    Midpoint(first, second, centre);
    return AddCircle(centre, PointDistance(centre, second));
}

CommandResult Circle3PCommand()
{
    Point2d first;
    Point2d second;
    if (!AskPoint(nullptr, "CIR_P1", "指定圆上的第一个点", first)
        || !AskPoint(&first, "CIR_P2", "指定圆上的第二个点", second))
        return CMD_OK;
    // The preview starts only once both fixed points are known.
    FormJig jig;
    jig.Show(CircleJig::kThreePoints, first, second);
    Point2d third;
    if (!AskPoint(&second, "CIR_P3", "指定圆上的第三个点", third))
        return CMD_OK;
    Point2d centre;
    double radius = 0.0;
    // When CircleFrom3Points finds no circle, the command ends without adding anything.
    if (!CircleFrom3Points(first, second, third, centre, &radius))
        return CMD_OK;
    return AddCircle(centre, radius);
}
