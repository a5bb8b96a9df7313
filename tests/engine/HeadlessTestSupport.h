// Support of the engine and command tests: the English texts of the language package that the tests
// read, and a headless frame fixture.
#pragma once

#include "commands/DrawingCommands.h"
#include "drawing/LanguageTable.h"
#include "engine/HeadlessFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The lines of the menu file's language package that the engine and the line command show. The
// table keeps the first entry of a key, so loading twice changes nothing.
inline void LoadEnglishTexts()
{
    static const char* const kLines[] = {
        "UnknowCmd = Unknown command",
        "HasCommandRunning = There is a command is still running, please end it first.",
        "HasCommandRunning1 = There is a command is still running, cannot run new command util it is end.",
        "NEED_POINT = requires a point",
        "NEED_CORNER = requires a corner point",
        "NEED_DIST = requires a distance",
        "NEED_ANGLE = requires an angle",
        "NEED_REAL = requires a real number",
        "NEED_POSI_REAL = requires a positive real number",
        "NEED_INT = requires a integer",
        "NEED_POSI_INT = requires a positive integer",
        "NEED_STR = requires a non empty string",
        "NEED_KEYWORD = requires a keyword",
        "NEED_DIST_2POINTS = requires numeric distance or two points",
        "CANNT_0 = requires a non-zero value",
        "CANNT_NEG = can not be negative",
        "SP_SECOND_POINT = Specify Second point",
        "INVALID_INPUT = invalid input.",
        "Line_1P = LINE Specify the first point",
        "Line_2P = Specify next point",
        "Line_2p_Cl = Specify next point or [Close]",
        "SelectObject = select objects",
        "RemoveObject = remove object",
        "OPPOSITE_CORNER = opposite corner",
        "SP_FIRST_CORNER = Specify first corner point",
        "FIRST_POLY_POINT = First polygon point",
        "DRAG_FENCE = Specify the endpoints of the Fence segments",
        "DRAG_LINE = Specify the endpoints of the line segments",
        "ASK_UNDO = [Undo]",
        "Select_Count1 = %d Found",
        "Select_Count2 = %d found, %d removed",
        "Select_Count3 = , %d locked",
        "MoveOSnap = Move OSnap",
        "SP_BasePt = Specify base point",
        "SP_BasePtOrUndo = Specify second point or [Undo]",
        "NotUndo = Nothing to undo!",
        "SP_AngleOrCopy = Specify rotation angle or [Copy/Reference]",
        "SP_AngleOr = Specify rotation angle or [Reference]",
        "SP_RefAng = Specify the reference angle",
        "SP_RefNewAng = Specify the new angle",
        "SP_SC = Specify scale factor or [Reference]",
        "SP_RefLen = Specify reference length",
        "SP_NewLen = Specify new length",
        "UnstorableChange = Nothing was changed: a drawing cannot keep the result.",
        "NumberBeyondBound = A drawing keeps no number beyond 1e15 (nor one that is not a number).",
    };
    for (const char* line : kLines)
        GetLanguageTable().ParseLine(line);
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool AnyContains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// A running headless frame with the built-in commands and a new drawing, English texts loaded.
class HeadlessFrameTest : public ::testing::Test {
protected:
    HeadlessFrameTest()
    {
        LoadEnglishTexts();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
    }

    HeadlessFrame& Frame() { return *frame_; }
    CommandEngine& Engine() { return frame_->Engine(); }
    DrawingDatabase& Database() { return frame_->Database(); }
    // Registers a command on the UI thread, as the frame registers its own.
    CommandResult AddCommand(const char* name, CommandHandler handler)
    {
        CommandResult result = CMD_OK;
        frame_->RunOnUiThread([&] { result = Engine().GetCommandThread().AddCommand(name, handler); });
        return result;
    }

    std::unique_ptr<HeadlessFrame> frame_;
};
