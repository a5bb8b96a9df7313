// The simulated machine of the host simulator: an interpreter of the G-code lines the plug-in sends
// (G90, G91, G0/G00, G92 with X, Y, Z words) and an X-Y-Z carriage that travels to each target at the
// feed rate, one queued move after another, so it is "moving" from the moment a move is accepted
// until it stands still.
//
// Like a machine control, it has soft limits (when set, a move whose end lies outside them is refused
// whole, before the carriage moves) and a stop (the carriage stands where it is, every queued move
// dropped).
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
    // Ends the travel where the carriage is now and drops every queued move; counted even when
    // nothing was moving, as the operator's stop is a signal of its own.
    void Stop();
    // How many times Stop was called.
    int32_t StopCount() const;
    // A jog, as from a pendant: travel by (dx, dy) from where the queued moves end, with no G-code line
    // and no change of mode. Refused like a line beyond the soft limits.
    bool Jog(double dx, double dy, std::string* error = nullptr);
    // The travel's X and Y limits in machine coordinates (host units); until set, none.
    void SetSoftLimits(double minX, double maxX, double minY, double maxY);
    bool HasSoftLimits() const;
    // Minimum and maximum corners (only meaningful with HasSoftLimits).
    SimPoint SoftMinimum() const;
    SimPoint SoftMaximum() const;
    // The G92 offset: machine = work + offset.
    SimPoint Offset() const;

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
    bool QueueMove(const SimPoint& target, const std::string& what, int64_t now, std::string* error);
    SimPoint PlannedEnd() const;     // where the carriage will be once every move is done
    SimPoint PositionAt(int64_t now) const;

    Clock clock_;
    mutable std::mutex mutex_;
    mutable std::deque<Move> moves_;
    mutable SimPoint position_;  // where the last finished move left the carriage
    mutable int32_t movesDone_ = 0;
    int32_t movesQueued_ = 0;
    int32_t stops_ = 0;
    SimPoint offset_;  // G92: machine = work + offset
    bool incremental_ = false;
    bool inch_ = false;
    double feedRate_ = 50.0;  // units per second
    bool softLimits_ = false;
    SimPoint softMin_;
    SimPoint softMax_;
    std::vector<std::string> received_;
    std::vector<std::string> errors_;
};
