/*
 * Simulates a machine that accepts G-code lines and jogs, turns each accepted target into a timed
 * straight move queued after the previous one, and reports the carriage position by linear
 * interpolation on an injected millisecond clock. Every public method other than the constructor
 * takes mutex_, and the private helpers expect it held. Advance retires finished moves lazily
 * whenever a method consults the clock, which is why the queue, position and done count are
 * mutable. Received lines and refusal messages are kept as a history that callers can read or
 * clear.
 */
#include "hostsim/SimMachine.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <optional>

namespace {

int64_t SystemMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The words of one line: a letter and its number.
struct Word {
    char letter = 0;
    double value = 0.0;
};

// Reads letter-number pairs. Spaces are skipped, and each word must be a letter followed directly
// by a number whose length ParseLeadingDouble reports in used. For example, "g0 x2.5" gives G 0
// and X 2.5, with the letters upper-cased. Anything else fails the whole line.
bool SplitWords(const std::string& line, std::vector<Word>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (!std::isalpha(c)) {
            error = "Unexpected \"" + line.substr(i, 1) + "\" in \"" + line + "\".";
            return false;
        }
        size_t used = 0;
        const std::optional<double> value = NumberText::ParseLeadingDouble(std::string_view(line).substr(i + 1), used);
        if (!value || used == 0) {
            error = "The word " + line.substr(i, 1) + " has no number in \"" + line + "\".";
            return false;
        }
        words.push_back({char(std::toupper(c)), *value});
        i += 1 + used;
    }
    return true;
}

double Length(const SimPoint& a, const SimPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

// An empty clock falls back to the steady system clock.
SimMachine::SimMachine(Clock clock) : clock_(clock ? std::move(clock) : Clock(SystemMs)) {}

void SimMachine::Advance(int64_t now) const
{
    // Retires every move whose end time has passed, leaving position_ at the last end reached and
    // counting each as done.
    while (!moves_.empty() && moves_.front().startMs + moves_.front().durationMs <= now) {
        position_ = moves_.front().to;
        moves_.pop_front();
        ++movesDone_;
    }
}

SimPoint SimMachine::PlannedEnd() const
{
    return moves_.empty() ? position_ : moves_.back().to;
}

SimPoint SimMachine::PositionAt(int64_t now) const
{
    Advance(now);
    if (moves_.empty())
        return position_;
    const Move& m = moves_.front();
    // A queued move that has not started yet leaves the carriage at its start.
    if (now <= m.startMs)
        return m.from;
    // This is the fraction of the move covered, strictly between 0 and 1 here since finished moves
    // were retired. For example, a move from X 0 to 10 starting at 1000 ms over 200 ms is at X 2.5
    // at 1050 ms.
    const double t = double(now - m.startMs) / double(m.durationMs);
    return {m.from.x + (m.to.x - m.from.x) * t, m.from.y + (m.to.y - m.from.y) * t,
            m.from.z + (m.to.z - m.from.z) * t};
}

bool SimMachine::Execute(const std::string& line, std::string* error)
{
    std::string message;
    std::vector<Word> words;
    std::lock_guard lock(mutex_);
    // Recorded before parsing, so refused lines appear in the history too.
    received_.push_back(line);
    const int64_t now = clock_();
    Advance(now);

    bool ok = SplitWords(line, words, message);
    bool setOffset = false;
    bool haveAxis[3] = {false, false, false};
    double axis[3] = {0, 0, 0};
    // The mode change reaches the machine only after the whole line is accepted, so a refused line
    // leaves the mode as it was.
    bool incremental = incremental_;
    for (const Word& w : words) {
        if (!ok)
            break;
        switch (w.letter) {
        // G90 and G91 pick the mode, G92 turns the axis words into an offset, and G0 needs nothing
        // further; any other G refuses the line.
        case 'G':
            if (w.value == 90)
                incremental = false;
            else if (w.value == 91)
                incremental = true;
            else if (w.value == 92)
                setOffset = true;
            else if (w.value != 0)
                ok = false, message = "Unsupported G code in \"" + line + "\".";
            break;
        case 'X':
        case 'Y':
        case 'Z': {
            // X, Y and Z are consecutive letters, so k is 0, 1 or 2; a repeated axis word keeps
            // the last value.
            const int k = w.letter - 'X';
            haveAxis[k] = true;
            axis[k] = w.value;
            break;
        }
        default:
            ok = false;
            message = "Unsupported word " + std::string(1, w.letter) + " in \"" + line + "\".";
        }
    }
    if (!ok) {
        errors_.push_back(message);
        if (error)
            *error = message;
        return false;
    }

    incremental_ = incremental;
    // Targets are taken from where the queued moves will end, not from the carriage's current
    // position.
    const SimPoint end = PlannedEnd();
    const double endAxis[3] = {end.x, end.y, end.z};
    double* offset[3] = {&offset_.x, &offset_.y, &offset_.z};
    if (setOffset) {
        // The planned end position becomes the given work position on each named axis.
        for (int k = 0; k < 3; ++k)
            if (haveAxis[k])
                *offset[k] = endAxis[k] - axis[k];
        return true;
    }
    // A line with no axis words, such as a bare G90, changes only the mode.
    if (!haveAxis[0] && !haveAxis[1] && !haveAxis[2])
        return true;

    SimPoint target = end;
    double* targetAxis[3] = {&target.x, &target.y, &target.z};
    for (int k = 0; k < 3; ++k) {
        if (!haveAxis[k])
            continue;
        *targetAxis[k] = incremental_ ? endAxis[k] + axis[k] : axis[k] + *offset[k];
    }
    return QueueMove(target, "\"" + line + "\"", now, error);
}

bool SimMachine::Jog(double dx, double dy, std::string* error)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_();
    Advance(now);
    SimPoint target = PlannedEnd();
    target.x += dx;
    target.y += dy;
    return QueueMove(target, NumberText::Printf("The jog by X %g Y %g", dx, dy), now, error);
}

// Queues the travel from the planned end to `target`; refused, with the message kept, when the
// target is not a finite point or lies beyond the soft limits. The caller holds the lock.
bool SimMachine::QueueMove(const SimPoint& target, const std::string& what, int64_t now, std::string* error)
{
    std::string message;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
        message = what + " has no finite end.";
    else if (softLimits_ && (target.x < softMin_.x || target.x > softMax_.x || target.y < softMin_.y ||
                             target.y > softMax_.y))
        message = what + NumberText::Printf(" is refused: it ends at machine X %.4f Y %.4f, beyond the soft limits "
                                            "X %g to %g, Y %g to %g.",
                                            target.x, target.y, softMin_.x, softMax_.x, softMin_.y, softMax_.y);
    if (!message.empty()) {
        errors_.push_back(message);
        if (error)
            *error = message;
        return false;
    }
    const SimPoint end = PlannedEnd();
    Move move;
    move.from = end;
    move.to = target;
    // Each move starts when the previous one ends, or now when nothing is queued.
    move.startMs = moves_.empty() ? now : moves_.back().startMs + moves_.back().durationMs;
    // Length divided by feed rate, in milliseconds and rounded up: 10 units at 50 units per second
    // gives 200 ms. SetFeedRate keeps the rate above zero.
    move.durationMs = int64_t(std::ceil(Length(end, target) / feedRate_ * 1000.0));
    // A zero-length travel is neither queued nor counted, so it never makes the machine report
    // moving.
    if (move.durationMs <= 0) {
        if (moves_.empty())
            position_ = target;
        else
            moves_.back().to = target;  // a null move ends where it starts
        return true;
    }
    moves_.push_back(move);
    ++movesQueued_;
    return true;
}

SimPoint SimMachine::MachinePosition() const
{
    std::lock_guard lock(mutex_);
    return PositionAt(clock_());
}

SimPoint SimMachine::WorkPosition() const
{
    std::lock_guard lock(mutex_);
    SimPoint p = PositionAt(clock_());
    p.x -= offset_.x;
    p.y -= offset_.y;
    p.z -= offset_.z;
    return p;
}

bool SimMachine::IsMoving() const
{
    std::lock_guard lock(mutex_);
    Advance(clock_());
    return !moves_.empty();
}

bool SimMachine::IsIncremental() const
{
    std::lock_guard lock(mutex_);
    return incremental_;
}

int32_t SimMachine::MovesQueued() const
{
    std::lock_guard lock(mutex_);
    return movesQueued_;
}

int32_t SimMachine::MovesDone() const
{
    std::lock_guard lock(mutex_);
    Advance(clock_());
    return movesDone_;
}

bool SimMachine::IsInch() const
{
    std::lock_guard lock(mutex_);
    return inch_;
}

void SimMachine::SetInch(bool inch)
{
    std::lock_guard lock(mutex_);
    inch_ = inch;
}

void SimMachine::SetFeedRate(double unitsPerSecond)
{
    std::lock_guard lock(mutex_);
    if (unitsPerSecond > 0.0 && std::isfinite(unitsPerSecond))
        feedRate_ = unitsPerSecond;
}

double SimMachine::GetFeedRate() const
{
    std::lock_guard lock(mutex_);
    return feedRate_;
}

void SimMachine::Teleport(const SimPoint& machinePosition)
{
    std::lock_guard lock(mutex_);
    // Dropped moves count as done, so MovesQueued and MovesDone stay equal once the queue is
    // emptied.
    movesDone_ += int32_t(moves_.size());
    moves_.clear();
    position_ = machinePosition;
}

void SimMachine::Stop()
{
    std::lock_guard lock(mutex_);
    // Uses the interpolated position, so the carriage stops mid-move rather than at a move's end.
    const SimPoint here = PositionAt(clock_());
    movesDone_ += int32_t(moves_.size());
    moves_.clear();
    position_ = here;
    ++stops_;
}

int32_t SimMachine::StopCount() const
{
    std::lock_guard lock(mutex_);
    return stops_;
}

void SimMachine::SetSoftLimits(double minX, double maxX, double minY, double maxY)
{
    std::lock_guard lock(mutex_);
    // Z is not limited; QueueMove checks X and Y only.
    softLimits_ = true;
    softMin_ = {minX, minY, 0.0};
    softMax_ = {maxX, maxY, 0.0};
}

bool SimMachine::HasSoftLimits() const
{
    std::lock_guard lock(mutex_);
    return softLimits_;
}

SimPoint SimMachine::SoftMinimum() const
{
    std::lock_guard lock(mutex_);
    return softMin_;
}

SimPoint SimMachine::SoftMaximum() const
{
    std::lock_guard lock(mutex_);
    return softMax_;
}

SimPoint SimMachine::Offset() const
{
    std::lock_guard lock(mutex_);
    return offset_;
}

std::vector<std::string> SimMachine::ReceivedLines() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> SimMachine::ReceivedSince(size_t count) const
{
    std::lock_guard lock(mutex_);
    // Asking past the end gives an empty list rather than failing.
    if (count >= received_.size())
        return {};
    return std::vector<std::string>(received_.begin() + std::ptrdiff_t(count), received_.end());
}

std::vector<std::string> SimMachine::Errors() const
{
    std::lock_guard lock(mutex_);
    return errors_;
}

void SimMachine::ClearHistory()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    errors_.clear();
}
