/*
 * Runs the arc dialogue and builds the arc from its answers. ArcConstruct asks for a first point
 * or "Center", then hands over to ArcFromStartPoint or ArcFromCenterStart. Those branch by keyword
 * into the start-centre and start-end steps, and each step asks for its last value while a StepJig
 * previews it. The ArcBy* functions, which ArcJig also uses, turn each answer into a centre,
 * radius and angles written into the one ArcParams passed down. SetArc stores a clockwise arc with
 * its angles exchanged, so the stored arc always runs counter-clockwise. ArcCommand then adds a
 * GxArc to the current database and pushes it as one undo step.
 */
#include "commands/ArcCommand.h"

#include "commands/ArcJig.h"
#include "commands/CommandSteps.h"
#include "drawing/Angle.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/EntityUndoRecord.h"
#include "drawing/Geometry.h"
#include "drawing/GxArc.h"
#include "drawing/LanguageTable.h"
#include "engine/AsciiCase.h"
#include "engine/CommandApi.h"
#include "platform/NumberText.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr const char* kArcName = "ARC";
constexpr const char* kArcLayer = "0";
constexpr size_t kNameBytes = 31;

// Where the request asks with the arc's name in the prompt; `colon` appends ":".
std::string ArcPrompt(const ArcParams& arc, const char* key, const char* defaultText, bool colon)
{
    // Keys whose default text already ends in ":" are passed with `colon` false, so each prompt
    // ends in exactly one colon.
    std::string prompt = SubstituteName(GetLangString(key, defaultText, true), arc.name);
    if (colon)
        prompt += ':';
    return prompt;
}

// The arc's language text, cut to the name's 31 bytes without splitting a UTF-8 character.
std::string ArcName()
{
    std::string name = LangText("ARC", "圆弧");
    if (name.size() > kNameBytes) {
        size_t cut = kNameBytes;
        // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to a lead
        // byte or an ASCII byte. For example, with 3-byte characters the eleventh character takes
        // bytes 30 to 32; name[31] is a continuation byte, so the cut stops at 30 and ten whole
        // characters remain.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

// The refusal of a construction: "invalid input." with "!", and the built-in default of the case.
void Refuse(const char* defaultText, bool beep)
{
    const std::string message = LangText("INVALID_INPUT", defaultText) + "!";
    if (beep)
        CmdBeepPrint(message.c_str());
    else
        CmdPrint(message);
}

double Angle(const Point2d& from, const Point2d& to)
{
    return VectorAngle(from, to);
}

double Normalized(double angle)
{
    NormalizeAngle(angle);
    return angle;
}

bool SameAngle(double a, double b)
{
    // Both angles are normalised first, so angles a whole turn apart compare as the same.
    return std::fabs(Normalized(a) - Normalized(b)) < kGeometryTolerance;
}

// A typed answer below zero turns the arc clockwise; a picked point or other text does not.
bool TypedNegative(const std::string& text)
{
    const auto value = NumberText::ParseDouble(text);
    // Text that does not parse as a number counts as not negative, so such an answer keeps the arc
    // counter-clockwise.
    return value && *value < 0.0;
}

bool IsKeyword(const std::string& text, const char* keyword)
{
    return EqualsIgnoringAsciiCase(text, keyword);
}

void SetArc(ArcParams& arc, const Point2d& centre, double radius, double start, double end, bool clockwise)
{
    arc.centre = centre;
    arc.radius = radius;
    // A clockwise arc is kept as the counter-clockwise arc between the same points. For example,
    // start 0 and end π/2 taken clockwise are stored as start π/2 and end 0, which gives the three
    // quarters through π.
    arc.startAngle = clockwise ? end : start;
    arc.endAngle = clockwise ? start : end;
}

// The arc of a construction step's drag preview, linked before each request it previews.
class StepJig {
public:
    // Members are built in declaration order, so jig_ exists before link_ is bound to it. Show
    // fills the jig before Link, so the linked preview already uses the new mode and points.
    StepJig() : link_(GetCurrentDatabase(), jig_) {}

    void Show(int32_t mode, const Point2d& a, const Point2d& b)
    {
        jig_.mode = mode;
        jig_.a = a;
        jig_.b = b;
        link_.Link();
    }

private:
    ArcJig jig_;
    JigLink link_;
};

// The three answers after start and centre: the end point, "Angle" or "Length". The centre-first form
// (`centreFirst`) has its own message for equal angles and beeps at a chord that is too long.
CommandResult ArcAroundCentre(const Point2d& start, const Point2d& centre, bool centreFirst, ArcParams& arc)
{
    StepJig jig;
    jig.Show(ArcJig::kCentreStartToEnd, centre, start);
    CmdSetInputOptions(0, "Angle Length");
    Point2d end;
    std::string text;
    const std::string prompt = ArcPrompt(arc, "ARC_EndOrAngOrChord", "请输入%s终点或者[包角(A)/弦长(L)]", true);
    // The centre is the base point, so the cursor's rubber line runs from the centre.
    const CommandResult result = CmdGetPoint(&centre, prompt.c_str(), end, text);
    // The radius always comes from the start, so a picked end point only fixes the end angle.
    const double startAngle = Angle(centre, start);
    const double radius = PointDistance(start, centre);

    if (result == CMD_OK) {
        const double endAngle = Angle(centre, end);
        // An end on the start's own ray would give a zero or full-turn arc, so it is refused.
        if (SameAngle(startAngle, endAngle)) {
            Refuse(centreFirst ? "起点和终点重合" : "起点与终点重合", true);
            return CMD_NONE;
        }
        SetArc(arc, centre, radius, startAngle, endAngle, false);
        return CMD_OK;
    }
    if (result == CMD_KEYWORD && IsKeyword(text, "Angle")) {
        jig.Show(ArcJig::kCentreStartAngle, centre, start);
        CmdSetInputOptions(kInputRefuseZero, nullptr);
        double included = 0.0;
        const std::string anglePrompt = LangPrompt("ARC_IN_Ang", "请输入包角");
        if (CmdGetAngle(&centre, anglePrompt.c_str(), included, text) != CMD_OK)
            return CMD_NONE;
        // For example, start 0 with a typed -π/2 gives end 3π/2. Because of the minus sign,
        // TypedNegative makes SetArc store start 3π/2 and end 0, which is the quarter turned
        // clockwise from the start.
        const double endAngle = Normalized(startAngle + included);
        // An included angle of a whole turn, such as 2π, ends where it starts and is rejected
        // without a message.
        if (SameAngle(startAngle, endAngle))
            return CMD_NONE;
        SetArc(arc, centre, radius, startAngle, endAngle, TypedNegative(text));
        return CMD_OK;
    }
    if (result == CMD_KEYWORD && IsKeyword(text, "Length")) {
        jig.Show(ArcJig::kCentreStartChord, centre, start);
        CmdSetInputOptions(kInputRefuseZero, nullptr);
        double chord = 0.0;
        const std::string chordPrompt = LangPrompt("ARC_Cho_Len", "请输入弦长");
        // The chord is measured from the start point, which is the base of the distance request.
        if (CmdGetDistance(&start, chordPrompt.c_str(), chord, text) != CMD_OK)
            return CMD_NONE;
        // The sign chooses the direction, and ArcByChord receives only the length.
        const bool clockwise = chord < 0.0;
        if (!ArcByChord(centre, start, std::fabs(chord), clockwise, arc)) {
            // Only the centre-first form beeps at this refusal.
            Refuse("弦长太长", centreFirst);
            return CMD_NONE;
        }
        return CMD_OK;
    }
    // Any other keyword or input result ends the step with no arc.
    return CMD_NONE;
}

}  // namespace

// ---- Geometry ----

bool ArcByIncludedAngle(const Point2d& start, const Point2d& end, double angle, bool clockwise, ArcParams& arc)
{
    // A zero included angle has no centre, since the tangent in the offset below would be zero.
    if (SameAngle(angle, 0.0))
        return false;
    Point2d middle;
    Midpoint(start, end, middle);
    const double chordAngle = Angle(start, end);
    const double halfChord = PointDistance(start, end) / 2.0;
    // A half turn puts the centre on the chord; otherwise it lies off the chord's middle on the left,
    // on the right once the angle passes a half turn.
    const double offset = angle == kPi ? 0.0 : halfChord / std::tan(angle / 2.0);
    // chordAngle + π/2 points left of start-to-end. A negative offset, from an angle past π, moves
    // the centre to the right.
    const Point2d centre = PointOnCircle(middle, offset, chordAngle + kHalfPi);
    // For example, start (0,0), end (2,0) and angle π/2 give half chord 1, offset 1 and centre
    // (1,1). The radius is √2, and the arc runs from direction 5π/4 to 7π/4 below the chord.
    SetArc(arc, centre, PointDistance(start, centre), Angle(centre, start), Angle(centre, end), clockwise);
    return true;
}

bool ArcByStartDirection(const Point2d& start, const Point2d& end, const Point2d& direction, ArcParams& arc)
{
    const int side = PointSideOfLine(end, start, direction);
    // A direction point on the line through start and end gives no circle, and the caller reports
    // this.
    if (side == 0)
        return false;
    // The direction from the start to the centre: a quarter turn from the tangent towards the end.
    const double towardsCentre = Normalized(Angle(start, direction) + (side < 0 ? -kHalfPi : kHalfPi));
    // This is the angle between the centre direction and the chord, folded into 0..π.
    double between = Normalized(towardsCentre - Angle(start, end));
    if (between > kPi)
        between = kTwoPi - between;
    // Start, end and centre form an isosceles triangle with base angle `between`. For example,
    // start (0,0), tangent towards (1,0), end (1,1) and centre direction π/2 give between π/4,
    // radius (√2/2)/cos(π/4) = 1 and centre (0,1).
    const double radius = (PointDistance(start, end) / 2.0) / std::cos(between);
    const Point2d centre = PointOnCircle(start, radius, towardsCentre);
    // With the end right of the tangent the arc turns clockwise from the start: its counter-clockwise
    // form runs from the end to the start, so that it leaves the start along the tangent.
    SetArc(arc, centre, radius, Angle(centre, start), Angle(centre, end), side < 0);
    return true;
}

bool ArcByRadius(const Point2d& start, const Point2d& end, double radius, ArcParams& arc)
{
    const double size = std::fabs(radius);
    const double halfChord = PointDistance(start, end) / 2.0;
    // A radius below half the chord cannot reach both points.
    if (size < halfChord)
        return false;
    const double side = Normalized(Angle(start, end) + (radius < 0.0 ? -kHalfPi : kHalfPi));
    Point2d middle;
    Midpoint(start, end, middle);
    // The centre lies on the chord's perpendicular bisector, sqrt(r² − h²) from the middle. For
    // example, start (0,0), end (2,0) and radius √2 give centre (1,1) and the quarter below the
    // chord; radius 1 gives centre (1,0) and a half circle.
    const Point2d centre = PointOnCircle(middle, std::sqrt(size * size - halfChord * halfChord), side);
    SetArc(arc, centre, size, Angle(centre, start), Angle(centre, end), false);
    return true;
}

bool ArcByChord(const Point2d& centre, const Point2d& start, double chord, bool clockwise, ArcParams& arc)
{
    const double radius = PointDistance(start, centre);
    if (chord > 2.0 * radius || radius == 0.0)
        return false;
    const double startAngle = Angle(centre, start);
    // The chord subtends a central angle of 2·asin(c/2r). For example, radius 1 and chord √2 give
    // π/2, and a chord equal to the diameter gives a half circle.
    const double endAngle = Normalized(startAngle + 2.0 * std::asin(chord / (2.0 * radius)));
    SetArc(arc, centre, radius, startAngle, endAngle, clockwise);
    return true;
}

// ---- The dialogue ----

CommandResult ArcFromStartCenter(const Point2d& start, const Point2d& centre, ArcParams& arc)
{
    // A start on the centre leaves no radius.
    if (PointDistance(start, centre) == 0.0)
        return CMD_NONE;
    return ArcAroundCentre(start, centre, false, arc);
}

CommandResult ArcFromCenterStart(const Point2d& centre, ArcParams& arc)
{
    Point2d start;
    std::string text;
    // The default text ends in ":", so no colon is appended.
    const std::string prompt = ArcPrompt(arc, "ARC_ST_PT", "请输入%s起点:", false);
    if (CmdGetPoint(&centre, prompt.c_str(), start, text) != CMD_OK)
        return CMD_NONE;
    return ArcAroundCentre(start, centre, true, arc);
}

CommandResult ArcFromStartEnd(const Point2d& start, const Point2d& end, ArcParams& arc)
{
    // Start and end too close together leave no chord to build on.
    if (ArePointsClose(start, end))
        return CMD_NONE;
    StepJig jig;
    jig.Show(ArcJig::kStartEndCentre, start, end);
    CmdSetInputOptions(0, "Angle Direction Radius");
    Point2d centre;
    std::string text;
    const std::string prompt = ArcPrompt(arc, "ARC_A_D_R", "请输入%s的圆心或者[包角(A)/方向(D)/半径(R)]", true);
    // The centre is asked for without a base point.
    const CommandResult result = CmdGetPoint(nullptr, prompt.c_str(), centre, text);

    if (result == CMD_OK) {
        const double startAngle = Angle(centre, start);
        const double endAngle = Angle(centre, end);
        const double radius = PointDistance(start, centre);
        // A centre on the start, or on the ray through both points, is refused.
        if (radius == 0.0 || SameAngle(startAngle, endAngle)) {
            Refuse("输入错误", true);
            return CMD_NONE;
        }
        // The end point only fixes the end angle.
        SetArc(arc, centre, radius, startAngle, endAngle, false);
        return CMD_OK;
    }
    if (result != CMD_KEYWORD)
        return CMD_NONE;
    if (IsKeyword(text, "Angle")) {
        jig.Show(ArcJig::kStartEndAngle, start, end);
        CmdSetInputOptions(kInputRefuseZero, nullptr);
        double included = 0.0;
        const std::string anglePrompt = LangPrompt("ARC_IN_Ang", "请输入包角");
        if (CmdGetAngle(&start, anglePrompt.c_str(), included, text) != CMD_OK)
            return CMD_NONE;
        // A typed negative angle is passed as clockwise, which makes ArcByIncludedAngle exchange
        // the angles.
        return ArcByIncludedAngle(start, end, included, TypedNegative(text), arc) ? CMD_OK : CMD_NONE;
    }
    if (IsKeyword(text, "Direction")) {
        jig.Show(ArcJig::kStartEndDirection, start, end);
        Point2d direction;
        const std::string directionPrompt = ArcPrompt(arc, "ARC_D", "请输入%s方向", true);
        if (CmdGetPoint(&start, directionPrompt.c_str(), direction, text) != CMD_OK)
            return CMD_NONE;
        if (!ArcByStartDirection(start, end, direction, arc)) {
            Refuse("三点共线！错误", true);
            return CMD_NONE;
        }
        return CMD_OK;
    }
    if (IsKeyword(text, "Radius")) {
        jig.Show(ArcJig::kStartEndRadius, start, end);
        // The radius is measured from the end point. Empty and zero answers are refused, and a
        // typed negative value selects the larger arc.
        CmdSetInputOptions(kInputRefuseEmpty | kInputRefuseZero, nullptr);
        double radius = 0.0;
        const std::string radiusPrompt = ArcPrompt(arc, "ARC_R", "请输入%s半径", true);
        if (CmdGetDistance(&end, radiusPrompt.c_str(), radius, text) != CMD_OK)
            return CMD_NONE;
        if (!ArcByRadius(start, end, radius, arc)) {
            Refuse("半径太小", false);
            return CMD_NONE;
        }
        return CMD_OK;
    }
    return CMD_NONE;
}

CommandResult ArcFromStartPoint(const Point2d& start, ArcParams& arc)
{
    CmdSetInputOptions(0, "Center Endpoint");
    Point2d second;
    std::string text;
    const std::string prompt = ArcPrompt(arc, "ARC_2P_C_E", "请输入%s第二点或者[圆心(C)/终点(E)]", true);
    const CommandResult result = CmdGetPoint(&start, prompt.c_str(), second, text);

    if (result == CMD_OK) {
        StepJig jig;
        // The preview starts only after the second point is known.
        jig.Show(ArcJig::kThreePoints, start, second);
        Point2d end;
        const std::string endPrompt = ArcPrompt(arc, "ARC_EN_PT", "请输入%s终点", true);
        if (CmdGetPoint(nullptr, endPrompt.c_str(), end, text) != CMD_OK)
            return CMD_NONE;
        // ArcFrom3Points writes straight into the arc's fields. When it fails, the dialogue ends
        // without a message.
        if (!ArcFrom3Points(start, second, end, arc.centre, arc.radius, arc.startAngle, arc.endAngle))
            return CMD_NONE;
        return CMD_OK;
    }
    if (result == CMD_KEYWORD && IsKeyword(text, "Center")) {
        Point2d centre;
        const std::string centrePrompt = ArcPrompt(arc, "ARC_CP_PT", "请输入%s圆心:", false);
        if (CmdGetPoint(&start, centrePrompt.c_str(), centre, text) != CMD_OK)
            return CMD_NONE;
        // ArcFromStartCenter refuses a centre picked on the start before any further request.
        return ArcFromStartCenter(start, centre, arc);
    }
    if (result == CMD_KEYWORD && IsKeyword(text, "Endpoint")) {
        Point2d end;
        const std::string endPrompt = ArcPrompt(arc, "ARC_EN_PT", "请输入%s终点", true);
        if (CmdGetPoint(&start, endPrompt.c_str(), end, text) != CMD_OK)
            return CMD_NONE;
        return ArcFromStartEnd(start, end, arc);
    }
    return CMD_NONE;
}

CommandResult ArcConstruct(ArcParams& arc)
{
    // The command name is echoed before the first prompt.
    CmdPrintf("%s", kArcName);
    CmdSetInputOptions(0, "Center");
    Point2d first;
    std::string text;
    const std::string prompt = ArcPrompt(arc, "ARC_CEN_HINT", "请输入%s起点或者[圆心(C)]:", false);
    const CommandResult result = CmdGetPoint(nullptr, prompt.c_str(), first, text);

    CommandResult constructed = CMD_NONE;
    if (result == CMD_OK) {
        constructed = ArcFromStartPoint(first, arc);
    } else if (result == CMD_KEYWORD) {
        Point2d centre;
        const std::string centrePrompt = ArcPrompt(arc, "ARC_CP_PT", "请输入%s圆心:", false);
        if (CmdGetPoint(nullptr, centrePrompt.c_str(), centre, text) == CMD_OK)
            constructed = ArcFromCenterStart(centre, arc);
    }
    if (constructed != CMD_OK)
        return CMD_NONE;
    // After normalising, the end is lifted to at least the start. This is the form ArcConstruct
    // promises, with the end above the start.
    NormalizeAngle(arc.startAngle);
    NormalizeAngle(arc.endAngle);
    arc.endAngle = RaiseAngleToAtLeast(arc.endAngle, arc.startAngle);
    return CMD_OK;
}

CommandResult ArcCommand()
{
    DrawingDatabase* database = GetCurrentDatabase();
    // Every outcome returns CMD_OK, including no database, a cancel or a refused construction.
    if (!database)
        return CMD_OK;
    ArcParams params;
    params.name = ArcName();
    if (ArcConstruct(params) != CMD_OK)
        return CMD_OK;

    auto arc = std::make_unique<GxArc>(params.centre, params.radius, params.startAngle, params.endAngle);
    arc->NormalizeAngles();
    // AddNewEntity adds the arc to the record, which is then pushed as the single "ARC" step
    // before the view is refreshed.
    auto undo = std::make_unique<EntityUndoRecord>();
    AddNewEntity(*database, *undo, std::move(arc), kArcLayer);
    PushUndoStep(*database, std::move(undo), kArcName);
    RefreshView(*database, true);
    return CMD_OK;
}
