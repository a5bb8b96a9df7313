// The simulated machine of the host simulator: an interpreter of the G-code lines the plug-in sends
// (G90, G91, G0/G00, G92 with X, Y, Z words) and an X-Y-Z carriage that travels to each target at the
// feed rate, one queued move after another, so it is "moving" from the moment a move is accepted
// until it stands still.
//
// Time comes from an injectable clock (milliseconds), so tests can run a scan in virtual time. All
// operations are thread-safe: the plug-in's scan thread sends lines while the GUI shows the position.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct SimPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class SimMachine {
public:
    using Clock = std::function<int64_t()>;

    // `clock` gives milliseconds on a steady clock; the default is the system's.
    explicit SimMachine(Clock clock = {});

    // Executes one line; false, with a message in *error, for a line it does not understand (the
    // machine then does nothing of it).
    bool Execute(const std::string& line, std::string* error = nullptr);

    // Where the carriage is now, in machine coordinates, and in work coordinates (machine minus the
    // G92 offset).
    SimPoint MachinePosition() const;
    SimPoint WorkPosition() const;
    bool IsMoving() const;
    bool IsIncremental() const;
    // Moves accepted so far and moves finished (equal when the queue is empty).
    int32_t MovesQueued() const;
    int32_t MovesDone() const;

    // The host's unit (LED 801); lengths of lines and of the feed rate are in this unit.
    bool IsInch() const;
    void SetInch(bool inch);
    // Travel speed in units per second (above 0).
    void SetFeedRate(double unitsPerSecond);
    double GetFeedRate() const;
    // Puts the carriage at a machine position at once, ending any travel.
    void Teleport(const SimPoint& machinePosition);

    // Every line received, in order, and the messages of the refused ones.
    std::vector<std::string> ReceivedLines() const;
    // The lines received after the first `count`.
    std::vector<std::string> ReceivedSince(size_t count) const;
    std::vector<std::string> Errors() const;
    void ClearHistory();

private:
    struct Move {
        SimPoint from;
        SimPoint to;
        int64_t startMs = 0;
        int64_t durationMs = 0;
    };

    void Advance(int64_t now) const;  // drops finished moves
    SimPoint PlannedEnd() const;     // where the carriage will be once every move is done
    SimPoint PositionAt(int64_t now) const;

    Clock clock_;
    mutable std::mutex mutex_;
    mutable std::deque<Move> moves_;
    mutable SimPoint position_;  // where the last finished move left the carriage
    mutable int32_t movesDone_ = 0;
    int32_t movesQueued_ = 0;
    SimPoint offset_;  // G92: machine = work + offset
    bool incremental_ = false;
    bool inch_ = false;
    double feedRate_ = 50.0;  // units per second
    std::vector<std::string> received_;
    std::vector<std::string> errors_;
};
