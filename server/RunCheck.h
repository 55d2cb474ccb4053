#pragma once
// Whether an uploaded run can have been driven in the game. The server has no peer to ask, so it
// checks the ghost against the level and the player's limits:
// - the ghost is a document the game's reader accepts, starting at time 0 at the level's start, with
//   samples no closer in time than the game's recorder takes them (every 0.2 s);
// - the time is the level time of the finish, which comes at most one sample interval after the last
//   sample (the recorder had not taken the next one yet);
// - no stretch between two samples is faster than the top speed (base speed + full boost) or turns
//   faster than the turn rate allows, with TOLERANCE (5 %) and a small allowance for the rounding of
//   the document's numbers;
// - with collisions on: the first sample lies on a track and outside the obstacles, no straight line
//   between two samples crosses a wall (the circle keeps its radius from every wall, more than a curve
//   between two samples strays from the straight line), so every sample lies where the first does; and
//   no sample is nearer to a wall than the player's collision circle allows (WALL_ALLOWANCE less);
// - only the last sample may touch the finish circle, and it lies within reach of it in the time left.
// Thread safety: a pure function of its arguments.

#include <string>
#include <string_view>

namespace server {

struct CheckedLevel;
struct MotionLimits;

struct RunVerdict {
    bool plausible = false;
    std::string reason;  // why not; names samples by index, never quotes the document
};

namespace run_check {
inline constexpr double SAMPLE_INTERVAL = 0.2;     // seconds, as the game's recorder takes samples
inline constexpr double TIME_ALLOWANCE = 0.002;    // seconds: "%g" keeps six digits of a sample's time
inline constexpr double TOLERANCE = 0.05;          // on speed and turn rate
inline constexpr double DISTANCE_ALLOWANCE = 2.0;  // world units: rounding of the positions
inline constexpr double TURN_ALLOWANCE = 2.0;      // degrees: rounding of the rotations
inline constexpr double START_ALLOWANCE = 1.0;     // world units from the level's start
inline constexpr double WALL_ALLOWANCE = 2.0;      // world units less than the collision circle
inline constexpr double MAX_LEVEL_TIME = 3600.0;   // seconds
}  // namespace run_check

RunVerdict checkRun(const CheckedLevel& level, const MotionLimits& limits, double levelTime, std::string_view ghost);

}  // namespace server
