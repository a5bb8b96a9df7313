/*
 * Tests how the engine answers a command's input requests: points, distances, angles, reals,
 * strings and keywords typed on the command line, clicks, keyword popup menus, queued macro tokens
 * and the state the view is left in. Each case runs ProbeCommand with a ProbeSetup that gives the
 * request kind, flags, keywords, base point, prompt and number of asks, and the probe records a
 * ProbeAnswer for each ask in ProbeState. Ask feeds the inputs through the frame and waits until
 * the engine settles. Check compares the one answer and the history with a TypedCase. Keyword
 * matching and menu building are tested as static CommandInput functions with no frame.
 */
#include "engine/HeadlessTestSupport.h"
#include "engine/ProbeCommand.h"

#include "display/ViewContext.h"
#include "drawing/Angle.h"
#include "platform/VirtualKeys.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Ask presses Esc for this entry of an inputs list instead of typing it.
constexpr const char* kEsc = "<esc>";

// The constructor's defaults let a row stop after the last field that matters to it. Point and
// number are compared only when result is CMD_OK, but text and keyword always are.
struct TypedCase {
    TypedCase(const char* name_, ProbeSetup setup_, std::vector<std::string> inputs_, CommandResult result_,
              Point2d point_ = {}, double number_ = 0.0, std::string text_ = {}, std::string keyword_ = {},
              std::vector<std::string> messages_ = {})
        : name(name_), setup(std::move(setup_)), inputs(std::move(inputs_)), result(result_), point(point_),
          number(number_), text(std::move(text_)), keyword(std::move(keyword_)), messages(std::move(messages_))
    {
    }

    const char* name;
    ProbeSetup setup;
    std::vector<std::string> inputs;  // each typed and submitted with Enter; kEsc presses Esc
    CommandResult result;
    Point2d point;
    double number;
    std::string text;
    std::string keyword;
    std::vector<std::string> messages;  // lines the history must hold
};

class InputRequests : public HeadlessFrameTest {
protected:
    // Registers the probe command that every typed case starts.
    InputRequests() { EXPECT_EQ(AddCommand("probe", &ProbeCommand), CMD_OK); }

    // Resets ProbeState with the setup, so no answer from an earlier row remains, then starts
    // probe and feeds the inputs in order.
    std::vector<ProbeAnswer> Ask(const ProbeSetup& setup, const std::vector<std::string>& inputs)
    {
        ProbeState::Instance().Reset(setup);
        Frame().TypeLine("probe");
        for (const std::string& input : inputs) {
            if (input == kEsc)
                Frame().PressKey(VK_ESCAPE);
            else
                Frame().TypeLine(input);
        }
        // Once the engine has settled, the probe must have ended, or the row's inputs did not
        // finish its request.
        EXPECT_TRUE(Frame().WaitUntilSettled());
        EXPECT_FALSE(Engine().IsCommandRunning());
        return ProbeState::Instance().Answers();
    }

    void Check(const TypedCase& c)
    {
        const size_t historyStart = Frame().HistorySize();
        const std::vector<ProbeAnswer> answers = Ask(c.setup, c.inputs);
        // Each row's setup asks once, so exactly one answer is expected.
        ASSERT_EQ(answers.size(), 1u) << c.name;
        const ProbeAnswer& answer = answers[0];
        EXPECT_EQ(answer.result, c.result) << c.name;
        // Only CMD_OK answers compare point and number, with a 1e-9 tolerance for computed values.
        if (c.result == CMD_OK) {
            EXPECT_NEAR(answer.point.x, c.point.x, 1e-9) << c.name;
            EXPECT_NEAR(answer.point.y, c.point.y, 1e-9) << c.name;
            EXPECT_NEAR(answer.number, c.number, 1e-9) << c.name;
        }
        EXPECT_EQ(answer.text, c.text) << c.name;
        EXPECT_EQ(answer.keyword, c.keyword) << c.name;
        const std::vector<std::string> history = Frame().HistorySince(historyStart);
        // The history only has to contain each message, and other lines may appear.
        for (const std::string& message : c.messages)
            EXPECT_TRUE(Contains(history, message)) << c.name << ": no \"" << message << "\"";
    }
};

// Thin wrappers over ProbeOf and ProbeFrom keep the tables short. The From forms give the request
// a base point.
ProbeSetup Point(InputFlags flags = 0, const char* keywords = "")
{
    return ProbeOf(kInputPoint, flags, keywords);
}

ProbeSetup PointFrom(const Point2d& base)
{
    return ProbeFrom(kInputPoint, base);
}

ProbeSetup Of(InputKind kind, InputFlags flags = 0, const char* keywords = "")
{
    return ProbeOf(kind, flags, keywords);
}

ProbeSetup From(InputKind kind, const Point2d& base, InputFlags flags = 0)
{
    return ProbeFrom(kind, base, flags);
}

TEST_F(InputRequests, PointRequests)
{
    // The history line starts with a capital, though the NEED_POINT text is loaded in lower case.
    const std::string needPoint = "Requires a point";
    // @5,0 from base 3,4 gives 8,4, and without a base it counts from 0,0. 10<90 gives 0,10. @2<0
    // from 1,1 gives 3,1. Empty input answers CMD_NONE unless a flag refuses it or takes it as
    // text. A refused input keeps the request open, so a row then needs a later valid input or
    // Esc.
    const TypedCase cases[] = {
        {"absolute", Point(), {"10,20"}, CMD_OK, {10, 20}, 0, "10,20"},
        {"relative to the base", PointFrom({3, 4}), {"@5,0"}, CMD_OK, {8, 4}, 0, "@5,0"},
        {"relative without base", Point(), {"@5,0"}, CMD_OK, {5, 0}, 0, "@5,0"},
        {"polar", Point(), {"10<90"}, CMD_OK, {0, 10}, 0, "10<90"},
        {"relative polar", PointFrom({1, 1}), {"@2<0"}, CMD_OK, {3, 1}, 0, "@2<0"},
        {"empty is nothing", Point(), {""}, CMD_NONE},
        {"empty refused", Point(kInputRefuseEmpty), {"", kEsc}, CMD_CANCEL, {}, 0, "", "", {needPoint}},
        {"empty as text", Point(kInputAcceptText), {""}, CMD_TEXT, {}, 0, ""},
        {"keyword", Point(0, "Close"), {"c"}, CMD_KEYWORD, {}, 0, "Close"},
        {"free text", Point(kInputAcceptText), {"abc"}, CMD_TEXT, {}, 0, "abc"},
        {"refused, then a point", Point(), {"abc", "1,2"}, CMD_OK, {1, 2}, 0, "1,2", "", {needPoint}},
        {"keyword list without match", Point(0, "Close"), {"x", kEsc}, CMD_CANCEL, {}, 0, "", "", {needPoint}},
        {"Esc", Point(), {kEsc}, CMD_CANCEL},
    };
    for (const TypedCase& c : cases)
        Check(c);
}

TEST_F(InputRequests, DistanceRequests)
{
    const std::string needDistance = "Requires numeric distance or two points!";
    // 3,4 from base 0,0 gives sqrt(9 + 16) = 5. @3,4 from base 1,1 is the point 4,4, which is 3,3
    // away, yet the row expects 5 because the @ offset itself is 3,4. Two points 3,4 and 6,8 give
    // 5 as well, and the history shows the second-point prompt followed by the typed point.
    const TypedCase cases[] = {
        {"number", Of(kInputDistance), {"5"}, CMD_OK, {}, 5},
        {"point from the base", From(kInputDistance, {0, 0}), {"3,4"}, CMD_OK, {}, 5},
        {"relative point from the base", From(kInputDistance, {1, 1}), {"@3,4"}, CMD_OK, {}, 5},
        {"two points", Of(kInputDistance), {"3,4", "6,8"}, CMD_OK, {}, 5, "", "", {"Specify Second point6,8"}},
        {"negative refused", Of(kInputDistance, 6), {"-2", "2"}, CMD_OK, {}, 2, "", "", {"Can not be negative"}},
        {"zero refused", Of(kInputDistance, 6), {"0", "2"}, CMD_OK, {}, 2, "", "", {"Requires a non-zero value"}},
        {"negative allowed", Of(kInputDistance), {"-2"}, CMD_OK, {}, -2},
        {"empty is nothing", Of(kInputDistance), {""}, CMD_NONE},
        {"empty refused", Of(kInputDistance, kInputRefuseEmpty), {"", "1"}, CMD_OK, {}, 1, "", "", {needDistance}},
        {"no value", Of(kInputDistance), {"x", kEsc}, CMD_CANCEL, {}, 0, "", "", {needDistance}},
        {"free text", Of(kInputDistance, kInputAcceptText), {"x"}, CMD_TEXT, {}, 0, "x"},
    };
    for (const TypedCase& c : cases)
        Check(c);
}

TEST_F(InputRequests, AngleRequests)
{
    // Degrees come back in radians from 0 up to but not including 2π: -90 gives 3π/2 and 360 gives
    // 0. 360 passes the zero refusal yet answers 0. The point 0,5 from 0,0, and the two points 1,1
    // then 1,2, both point along +y, which is π/2.
    const TypedCase cases[] = {
        {"degrees", Of(kInputAngle), {"90"}, CMD_OK, {}, kPi / 2, "90"},
        {"negative degrees", Of(kInputAngle), {"-90"}, CMD_OK, {}, 3 * kPi / 2, "-90"},
        {"a full turn", Of(kInputAngle), {"360"}, CMD_OK, {}, 0, "360"},
        {"zero refused", Of(kInputAngle, kInputRefuseZero), {"0", "360"}, CMD_OK, {}, 0, "360", "",
         {"Requires a non-zero value"}},
        {"point from the base", From(kInputAngle, {0, 0}), {"0,5"}, CMD_OK, {}, kPi / 2, "0,5"},
        {"two points", Of(kInputAngle), {"1,1", "1,2"}, CMD_OK, {}, kPi / 2, "1,2"},
        {"empty is nothing", Of(kInputAngle), {""}, CMD_NONE},
        {"no angle", Of(kInputAngle), {"x", kEsc}, CMD_CANCEL, {}, 0, "", "", {"Requires an angle"}},
        {"keyword", Of(kInputAngle, 0, "Reference"), {"r"}, CMD_KEYWORD, {}, 0, "Reference"},
    };
    for (const TypedCase& c : cases)
        Check(c);
}

TEST_F(InputRequests, RealStringAndKeywordRequests)
{
    // Empty input answers CMD_OK with 0 even with both RefuseEmpty and RefuseZero set. A keyword
    // request answers CMD_OK with text and keyword both set to the list's spelling, so "y" gives
    // Yes. "maybe" is refused, and "YES" then matches without regard to case.
    const TypedCase cases[] = {
        {"real", Of(kInputReal), {"2.5"}, CMD_OK, {}, 2.5},
        {"empty real is 0", Of(kInputReal, kInputRefuseEmpty | kInputRefuseZero), {""}, CMD_OK, {}, 0},
        {"negative real refused", Of(kInputReal, kInputRefuseNegative), {"-1", "1"}, CMD_OK, {}, 1, "", "",
         {"Requires a positive real number"}},
        {"zero real refused", Of(kInputReal, kInputRefuseZero), {"0", "3"}, CMD_OK, {}, 3, "", "",
         {"Requires a non-zero value"}},
        {"no real", Of(kInputReal), {"1,2", kEsc}, CMD_CANCEL, {}, 0, "", "", {"Requires a real number"}},
        {"string with blanks", Of(kInputString), {"hello wide world"}, CMD_OK, {}, 0, "hello wide world"},
        {"empty string", Of(kInputString), {""}, CMD_OK, {}, 0, ""},
        {"empty string refused", Of(kInputString, kInputRefuseEmpty), {"", "x"}, CMD_OK, {}, 0, "x", "",
         {"Requires a non empty string"}},
        {"keyword", Of(kInputKeyword, 0, "Yes No"), {"y"}, CMD_OK, {}, 0, "Yes", "Yes"},
        {"keyword n", Of(kInputKeyword, 0, "Yes No"), {"n"}, CMD_OK, {}, 0, "No", "No"},
        {"no keyword", Of(kInputKeyword, 0, "Yes No"), {"maybe", "YES"}, CMD_OK, {}, 0, "Yes", "Yes",
         {"Requires a keyword"}},
        {"keyword as text", Of(kInputKeyword, kInputAcceptText, "Yes No"), {"maybe"}, CMD_TEXT, {}, 0, "maybe"},
        {"empty keyword", Of(kInputKeyword, 0, "Yes No"), {""}, CMD_NONE},
        {"empty keyword refused", Of(kInputKeyword, kInputRefuseEmpty, "Yes No"), {"", kEsc}, CMD_CANCEL, {}, 0, "",
         "", {"Requires a keyword"}},
    };
    for (const TypedCase& c : cases)
        Check(c);
}

TEST_F(InputRequests, CornerIsRelativeToTheFirstCorner)
{
    // @2,3 counts from the first corner, 1,1, which gives 3,4.
    const TypedCase corner{"corner", ProbeFrom(kProbeCorner, {1, 1}), {"@2,3"}, CMD_OK, {3, 4}};
    Check(corner);
}

TEST(KeywordMatching, ByAbbreviationFullWordOrPart)
{
    // One request is reused. Each row replaces its keyword list before matching.
    InputRequest request;
    struct Case {
        const char* list;
        const char* typed;
        const char* keyword;  // null: no match
    };
    // "_u" still matches Undo. A keyword with an alias after a comma, such as 3Points,3P, answers
    // with the part before the comma. A list without capitals matches only the whole word. After
    // two blanks the rest of the list is not read.
    const Case cases[] = {
        {"Extend Noextend Undo", "e", "Extend"},
        {"Extend Noextend Undo", "ext", "Extend"},
        {"Extend Noextend Undo", "EXTEND", "Extend"},
        {"Extend Noextend Undo", "end", "Extend"},
        {"Extend Noextend Undo", "n", "Noextend"},
        {"Extend Noextend Undo", "noext", "Noextend"},
        {"Extend Noextend Undo", "x", nullptr},
        {"Extend Noextend Undo", "_u", "Undo"},
        {"Distance Angle Trim mEthod", "e", "mEthod"},
        {"Distance Angle Trim mEthod", "meth", nullptr},  // does not begin with the abbreviation
        {"3Points,3P 2Points,2P Tangent", "3p", "3Points"},
        {"3Points,3P 2Points,2P Tangent", "2points", "2Points"},
        {"3Points,3P 2Points,2P Tangent", "tan", "Tangent"},
        {"Yes  No", "n", nullptr},  // two blanks end the list
        {"close", "close", "close"},  // no capitals: only the whole word
        {"close", "c", nullptr},
        {"", "c", nullptr},
        {"Close", "", nullptr},
    };
    for (const Case& c : cases) {
        request.keywords = c.list;
        std::string text = c.typed;
        // The result says whether a keyword matched. On a match, text is replaced by the keyword's
        // spelling from the list.
        EXPECT_EQ(CommandInput::MatchKeyword(request, text), c.keyword != nullptr) << c.list << " / " << c.typed;
        if (c.keyword) {
            EXPECT_EQ(text, c.keyword) << c.list << " / " << c.typed;
        }
    }
}

TEST(KeywordMenuBuilding, OptionsInBracketsBecomeItems)
{
    InputRequest request;
    KeywordMenu menu;
    request.prompt = "Specify second point or [Undo]";
    // Each bracketed option between slashes becomes an item. Ids count down from 40000, and
    // lowestMenuId records the last id given.
    ASSERT_TRUE(CommandInput::BuildKeywordMenu(request, menu));
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0].id, 40000);
    EXPECT_EQ(menu.items[0].text, "Undo");
    EXPECT_EQ(request.lowestMenuId, 40000);
    std::string keyword;
    ASSERT_TRUE(CommandInput::KeywordFromMenuId(40000, menu, keyword));  // no letter in brackets: the word
    EXPECT_EQ(keyword, "Undo");

    request.prompt = "请选取要裁剪的图形对象或者[延伸边界(E)/不延伸边界(N)/取消(U)]";
    ASSERT_TRUE(CommandInput::BuildKeywordMenu(request, menu));
    ASSERT_EQ(menu.items.size(), 3u);
    EXPECT_EQ(menu.items[0].id, 40000);
    EXPECT_EQ(menu.items[1].id, 39999);
    EXPECT_EQ(menu.items[2].id, 39998);
    // The letter in parentheses gets an & before it, which marks it as the item's accelerator.
    EXPECT_EQ(menu.items[0].text, "延伸边界(&E)");
    EXPECT_EQ(menu.items[1].text, "不延伸边界(&N)");
    EXPECT_EQ(request.lowestMenuId, 39998);
    ASSERT_TRUE(CommandInput::KeywordFromMenuId(39999, menu, keyword));
    // An item with a letter gives back only the letter, N, not its whole text.
    EXPECT_EQ(keyword, "N");
    // Ids outside 39998 to 40000 find no item.
    EXPECT_FALSE(CommandInput::KeywordFromMenuId(39997, menu, keyword));
    EXPECT_FALSE(CommandInput::KeywordFromMenuId(40001, menu, keyword));

    // A prompt without a usable bracketed option builds no menu, and lowestMenuId goes back to
    // kNoKeywordMenuId even after an earlier menu.
    for (const char* none : {"", "no options", "a ] then [b]", "[]", "[//]"}) {
        request.prompt = none;
        EXPECT_FALSE(CommandInput::BuildKeywordMenu(request, menu)) << none;
        EXPECT_EQ(request.lowestMenuId, kNoKeywordMenuId) << none;
    }
}

TEST_F(InputRequests, ChoosingAPopupItemFeedsItsLetterAsTypedInput)
{
    ProbeSetup setup = Of(kInputKeyword, 0, "Extend Noextend Undo");
    setup.prompt = "请选取要裁剪的图形对象或者[延伸边界(E)/不延伸边界(N)/取消(U)]";
    ProbeState::Instance().Reset(setup);
    Frame().TypeLine("probe");
    ASSERT_TRUE(Engine().IsCommandRunning());
    // The Down arrow shows the popup next to the cursor.
    Frame().PressKey(VK_DOWN);
    ASSERT_TRUE(Frame().WaitUntilSettled());
    EXPECT_EQ(Frame().KeywordMenusShown(), 1);
    EXPECT_EQ(Frame().LastKeywordMenu().items.size(), 3u);
    // Choosing item 39999 feeds N as typed input, and the keyword request matches it to Noextend.
    Frame().ChooseCommand(39999);
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, CMD_OK);
    EXPECT_EQ(answers[0].keyword, "Noextend");
}

TEST_F(InputRequests, QueuedTokensAnswerAtOnceAndABackslashWaitsForTheUser)
{
    ProbeSetup setup = Point();
    setup.asks = 3;
    ProbeState::Instance().Reset(setup);
    // The queue holds 10,10, a backslash and 5,5. The first ask takes 10,10 at once, the backslash
    // makes the second ask wait for the user, and the third takes 5,5 from the queue.
    Frame().RunMacro("probe 10,10 \\ 5,5");
    ASSERT_TRUE(Engine().IsCommandRunning());  // the backslash made the second request wait
    Frame().TypeLine("1,1");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].point, Point2d(10, 10));
    EXPECT_EQ(answers[1].point, Point2d(1, 1));
    EXPECT_EQ(answers[2].point, Point2d(5, 5));
}

TEST_F(InputRequests, AQueuedTokenThatIsNoPointIsConsumedWithItsMessage)
{
    ProbeState::Instance().Reset(Point());
    const size_t start = Frame().HistorySize();
    Frame().RunMacro("probe \"10 ,20\"");  // a blank before the comma: no point
    ASSERT_TRUE(Engine().IsCommandRunning());
    // The token that is not a point is used up along with its message, and the request then waits
    // for typed input.
    EXPECT_TRUE(Contains(Frame().HistorySince(start), "Requires a point"));
    Frame().TypeLine("3,3");
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].point, Point2d(3, 3));
}

TEST_F(InputRequests, QueuedRelativePointsCountFromTheRequestsBase)
{
    ProbeState::Instance().Reset(PointFrom({5, 5}));
    // @10,0 counts from the request's base, 5,5, which gives 15,5.
    Frame().RunMacro("probe @10,0");
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].point, Point2d(15, 5));
}

TEST_F(InputRequests, DistanceFromAQueuedPointAndAClickLinksItsRubberBandOnce)
{
    ProbeState::Instance().Reset(Of(kInputDistance));
    Frame().RunMacro("probe 0,0");
    ASSERT_TRUE(Engine().IsCommandRunning());
    // The queued 0,0 answered the first point of a distance without a base, so the request now
    // asks for the second point.
    EXPECT_EQ(Frame().Prompt(), "Specify Second point");
    int linked = 0;
    Frame().RunOnUiThread([&] {
        const Jig* band = &Engine().Input().Request().rubberBand;
        // The request's rubber band must appear exactly once in the view's jig list.
        for (const Jig* jig = Database().View().FirstJig(); jig; jig = jig->next)
            linked += jig == band ? 1 : 0;
    });
    EXPECT_EQ(linked, 1);
    // The click 3,4 from 0,0 gives 5, and afterwards no jig is left on the view.
    Frame().PickPoint({3, 4});
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, CMD_OK);
    EXPECT_DOUBLE_EQ(answers[0].number, 5.0);
    Frame().RunOnUiThread([&] { EXPECT_EQ(Database().View().FirstJig(), nullptr); });
}

TEST_F(InputRequests, ClicksAnswerPointsDistancesAndAngles)
{
    ProbeState::Instance().Reset(Point());
    Frame().TypeLine("probe");
    // The second argument is the click's key flags. A clicked point reports no text.
    Frame().PickPoint({7, 8}, 4);
    auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, CMD_OK);
    EXPECT_EQ(answers[0].point, Point2d(7, 8));
    EXPECT_EQ(answers[0].text, "");

    // Two clicks of a distance without a base.
    ProbeState::Instance().Reset(Of(kInputDistance));
    Frame().TypeLine("probe");
    Frame().PickPoint({1, 1});
    EXPECT_TRUE(Engine().IsCommandRunning());
    Frame().PickPoint({4, 5});
    answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_DOUBLE_EQ(answers[0].number, 5.0);

    // A click on the base point of a distance that refuses zero is refused.
    ProbeState::Instance().Reset(From(kInputDistance, {2, 2}, kInputRefuseZero));
    Frame().TypeLine("probe");
    const size_t start = Frame().HistorySize();
    // A click on the base, 2,2, gives 0 and is refused. The next click, 2,3, gives 1.
    Frame().PickPoint({2, 2});
    EXPECT_TRUE(Engine().IsCommandRunning());
    EXPECT_TRUE(Contains(Frame().HistorySince(start), "Requires a non-zero value"));
    Frame().PickPoint({2, 3});
    answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_DOUBLE_EQ(answers[0].number, 1.0);

    // The direction of a click from the base of an angle request.
    ProbeState::Instance().Reset(From(kInputAngle, {0, 0}));
    Frame().TypeLine("probe");
    // -1,0 from 0,0 points along -x, which is π.
    Frame().PickPoint({-1, 0});
    answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NEAR(answers[0].number, kPi, 1e-12);

    // A pick point brings the click's key flags.
    ProbeState::Instance().Reset(Of(kInputPick));
    Frame().TypeLine("probe");
    Frame().PickPoint({1, 2}, 8);
    answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, CMD_OK);
    EXPECT_EQ(answers[0].keyFlags, 8);
}

TEST_F(InputRequests, OptionsHoldForOneRequestOnly)
{
    ProbeSetup setup = Point(0, "Close");
    setup.asks = 2;
    // The keyword list goes only with the first ask. On the second ask, "c" is no keyword and is
    // refused as not being a point.
    setup.optionsOnlyFirst = true;
    ProbeState::Instance().Reset(setup);
    Frame().TypeLine("probe");
    Frame().PressKey(VK_ESCAPE);
    const size_t start = Frame().HistorySize();
    Frame().TypeLine("c");  // no keyword list any more
    EXPECT_TRUE(Contains(Frame().HistorySince(start), "Requires a point"));
    Frame().TypeLine("1,1");
    const auto answers = ProbeState::Instance().Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result, CMD_CANCEL);
    EXPECT_EQ(answers[1].result, CMD_OK);
}

TEST_F(InputRequests, TheRequestShowsItsPromptAndEndsCleanly)
{
    ProbeSetup setup = PointFrom({1, 1});
    setup.prompt = "Specify next point or [Close]";
    setup.keywords = "Close";
    ProbeState::Instance().Reset(setup);
    Frame().TypeLine("probe");
    EXPECT_EQ(Frame().Prompt(), "Specify next point or [Close]");
    EXPECT_TRUE(Frame().IsCommandActive());
    Frame().RunOnUiThread([&] {
        const ViewContext& view = Database().View();
        // While the request waits, the view's first jig is the request's rubber band in mode 1,
        // the [Close] prompt has a keyword menu, and the cursor shows the snap aperture.
        EXPECT_EQ(view.FirstJig(), &Engine().Input().Request().rubberBand);
        EXPECT_EQ(Engine().Input().Request().rubberBand.mode, 1);
        EXPECT_TRUE(Engine().Input().HasKeywordMenu());
        EXPECT_EQ(const_cast<ViewContext&>(view).Snap().cursorMode, kCursorSnapAperture);
    });
    Frame().TypeLine("2,2");
    // Once the request is answered, the prompt, jig, menu and cursor mode are all reset, and the
    // request kind goes back to kInputNone.
    EXPECT_FALSE(Frame().IsCommandActive());
    EXPECT_EQ(Frame().Prompt(), "");
    Frame().RunOnUiThread([&] {
        ViewContext& view = Database().View();
        EXPECT_EQ(view.FirstJig(), nullptr);
        EXPECT_FALSE(Engine().Input().IsRequestActive());
        EXPECT_FALSE(Engine().Input().HasKeywordMenu());
        EXPECT_EQ(view.Snap().cursorMode, kCursorCrosshairPickBox);
        EXPECT_EQ(Engine().Input().Request().kind, kInputNone);
    });
}

}  // namespace
