// A test command that asks for one kind of input a number of times and records what the command API
// returned, so tests can type answers through a headless frame and check what a command receives.
#pragma once

#include "engine/CommandApi.h"
#include "engine/CommandEngine.h"
#include "engine/InputRequest.h"

#include <mutex>
#include <string>
#include <vector>

// The corner request is asked as a point request with a first corner; pick points as kind 5.
constexpr InputKind kProbeCorner = 100;

// What one probe run asks for: the request kind, its options and keywords, an optional base, the
// prompt and the number of asks. For kProbeCorner, base goes to CmdGetCorner even when hasBase is
// false.
struct ProbeSetup {
    InputKind kind = kInputPoint;
    InputFlags flags = 0;
    std::string keywords;
    bool hasBase = false;
    Point2d base;
    std::string prompt = "Probe:";
    int asks = 1;
    bool optionsOnlyFirst = false;  // later requests start without options
};

// Builds a setup with no base. All other fields keep their defaults, so the command asks once with
// the prompt "Probe:".
inline ProbeSetup ProbeOf(InputKind kind, InputFlags flags = 0, const char* keywords = "")
{
    ProbeSetup setup;
    setup.kind = kind;
    setup.flags = flags;
    setup.keywords = keywords;
    return setup;
}

// Like ProbeOf, but point, distance and angle requests get a non-null base.
inline ProbeSetup ProbeFrom(InputKind kind, const Point2d& base, InputFlags flags = 0)
{
    ProbeSetup setup = ProbeOf(kind, flags);
    setup.hasBase = true;
    setup.base = base;
    return setup;
}

// One record per ask. Fields the asked kind does not fill keep their defaults; for example, number
// stays 0.0 after a point request.
struct ProbeAnswer {
    CommandResult result = 0;
    Point2d point;
    double number = 0.0;
    std::string text;
    std::string keyword;
    int32_t keyFlags = 0;
    bool cancelledAtStart = false;
};

// A single store shared by the test thread, which resets it and reads answers, and the running
// command, which reads the setup and appends answers. Every access holds the mutex, and Setup and
// Answers return copies.
class ProbeState {
public:
    static ProbeState& Instance()
    {
        static ProbeState state;
        return state;
    }
    // Call this before starting the command, so answers from an earlier run are dropped.
    void Reset(const ProbeSetup& setup)
    {
        std::lock_guard lock(mutex_);
        setup_ = setup;
        answers_.clear();
    }
    ProbeSetup Setup()
    {
        std::lock_guard lock(mutex_);
        return setup_;
    }
    void Add(const ProbeAnswer& answer)
    {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    std::vector<ProbeAnswer> Answers()
    {
        std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    std::mutex mutex_;
    ProbeSetup setup_;
    std::vector<ProbeAnswer> answers_;
};

inline ProbeAnswer AskOnce(const ProbeSetup& setup, bool withOptions)
{
    if (withOptions)
        CmdSetInputOptions(setup.flags, setup.keywords.c_str());
    ProbeAnswer answer;
    // Read before the request is made, so a test can tell a cancel that was already pending from
    // one that ended this request.
    answer.cancelledAtStart = CmdIsCancelled();
    const Point2d* base = setup.hasBase ? &setup.base : nullptr;
    const char* prompt = setup.prompt.c_str();
    switch (setup.kind) {
    case kInputPoint:
        answer.result = CmdGetPoint(base, prompt, answer.point, answer.text);
        break;
    case kProbeCorner:
        answer.result = CmdGetCorner(setup.base, prompt, answer.point, answer.text);
        break;
    case kInputDistance:
        answer.result = CmdGetDistance(base, prompt, answer.number, answer.text);
        break;
    case kInputAngle:
        answer.result = CmdGetAngle(base, prompt, answer.number, answer.text);
        break;
    case kInputReal:
        answer.result = CmdGetReal(prompt, answer.number, answer.text);
        break;
    case kInputString:
        answer.result = CmdGetString(prompt, answer.text);
        break;
    case kInputKeyword:
        answer.result = CmdGetKeyword(prompt, answer.keyword, answer.text);
        break;
    // The selection call takes no prompt, so the prompt and the pick-box cursor are set on the
    // engine's current request first.
    case kInputPick:
        GetCommandEngine()->Input().Request().prompt = setup.prompt;
        GetCommandEngine()->Input().Request().cursorStyle = kCursorPickBox;
        answer.result = CmdGetSelectionPoint(answer.keyFlags, answer.point, answer.text);
        break;
    // An unlisted kind leaves result at 0.
    default:
        break;
    }
    return answer;
}

// The setup is copied once. With asks 3 and optionsOnlyFirst set, options are applied only before
// the first ask. The command returns CMD_OK whatever the answers were.
inline CommandResult ProbeCommand()
{
    const ProbeSetup setup = ProbeState::Instance().Setup();
    for (int i = 0; i < setup.asks; ++i)
        ProbeState::Instance().Add(AskOnce(setup, i == 0 || !setup.optionsOnlyFirst));
    return CMD_OK;
}
