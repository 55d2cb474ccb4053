/*
 * Judges one uploaded ghost against a level and the player's limits, returning at the first rule
 * it breaks. checkRun() tests the level, the time and the document, then the start and the end,
 * then walks the samples once, comparing each with the one before it. The finish is tested last,
 * with the time left after the last sample. Nothing is kept between calls.
 */
#include "RunCheck.h"

#include <cmath>

#include "LevelCatalogue.h"
#include "ghost/GhostDocument.h"

namespace server {

namespace {

using namespace run_check;

// Ghost rotations are in degrees while the rotation limit is in radians per second.
constexpr double kDegreesPerRadian = 57.29577951308232;

RunVerdict refuse(std::string reason) { return RunVerdict{false, std::move(reason)}; }

std::string sample(size_t index) { return "sample " + std::to_string(index); }

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// Even-odd rule.
bool inside(const std::vector<engine::Vec2>& outline, const engine::Vec2& p) {
    // Each edge crossed by a ray from p towards greater x flips the answer. In a square from (0,0)
    // to (10,10), the point (4,5) has only the edge at x = 10 on that side: one flip, inside.
    // Horizontal edges fail the first test, which also keeps the divisor from being 0.
    bool in = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const engine::Vec2& a = outline[i];
        const engine::Vec2& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) &&
            p.x < (b.x - a.x) * (static_cast<double>(p.y) - a.y) / (static_cast<double>(b.y) - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

// The difference of two rotations in degrees, folded into [-180, 180).
double turnBetween(double from, double to) {
    // From 350 to 10 fmod gives -340, and adding 360 makes it a turn of 20.
    double turn = std::fmod(to - from, 360.0);
    if (turn < -180.0) turn += 360.0;
    if (turn >= 180.0) turn -= 360.0;
    return turn;
}

}  // namespace

RunVerdict checkRun(const CheckedLevel& level, const MotionLimits& limits, double levelTime, std::string_view ghost) {
    if (!level.problem.empty()) return refuse("runs of this level cannot be checked: " + level.problem);
    // Written as a negated comparison so that NaN is refused too.
    if (!(levelTime > 0.0) || levelTime > MAX_LEVEL_TIME) return refuse("the time is out of range");
    std::string why;
    const auto read = readGhostDocument(ghost, &why);
    if (!read) return refuse("the ghost is malformed: " + why);
    const std::vector<GhostPosition>& samples = *read;

    // front() and back() need at least one sample, which is left to the reader to ensure.
    const GhostPosition& first = samples.front();
    if (first.time != 0.f) return refuse("the ghost does not start at time 0");
    if (distance(first.x, first.y, level.start.x, level.start.y) > START_ALLOWANCE) {
        return refuse("the ghost does not start at the level's start");
    }

    const GhostPosition& last = samples.back();
    // With a last sample at 12.4 s, times from 12.398 to 12.602 pass.
    if (levelTime < last.time - TIME_ALLOWANCE || levelTime > last.time + SAMPLE_INTERVAL + TIME_ALLOWANCE) {
        return refuse("the time is not the time of the ghost's last sample (or up to one sample interval after it)");
    }

    // For a top speed of 400 the factor is 420, so samples 0.2 s apart may lie 84 + 2 = 86 units
    // from each other.
    const double reachFactor = limits.topSpeed * (1.0 + TOLERANCE);
    const double turnFactor = limits.rotationSpeed * kDegreesPerRadian * (1.0 + TOLERANCE);
    // Two circles touch when their centres are as far apart as the sum of their radii.
    const double touchFinish = limits.finishRadius + limits.sensorRadius;
    const float clearance = static_cast<float>(limits.sensorRadius - WALL_ALLOWANCE);
    for (size_t i = 0; i < samples.size(); ++i) {
        const GhostPosition& p = samples[i];
        const engine::Vec2 point(p.x, p.y);
        if (i > 0) {
            const GhostPosition& q = samples[i - 1];
            const double dt = static_cast<double>(p.time) - q.time;
            if (dt < SAMPLE_INTERVAL - TIME_ALLOWANCE) {
                return refuse(sample(i) + " follows the one before it sooner than the game records");
            }
            if (distance(p.x, p.y, q.x, q.y) > reachFactor * dt + DISTANCE_ALLOWANCE) {
                return refuse(sample(i) + " is farther from the one before it than the top speed allows");
            }
            if (std::fabs(turnBetween(q.rotation, p.rotation)) > turnFactor * dt + TURN_ALLOWANCE) {
                return refuse(sample(i) + " turns faster than the player can");
            }
            if (limits.collisions && level.walls.crossesWall(engine::Vec2(q.x, q.y), point)) {
                return refuse("the way from sample " + std::to_string(i - 1) + " to " + std::to_string(i) +
                              " passes through a wall");
            }
        }
        if (limits.collisions) {
            // No line between two samples crosses a wall, so every sample lies where the first does:
            // on a track and outside the obstacles is asked of the first one only.
            if (i == 0) {
                bool onTrack = false;
                for (const auto& track : level.tracks) onTrack = onTrack || inside(track, point);
                if (!onTrack) return refuse(sample(i) + " is off the track");
                for (const auto& obstacle : level.obstacles) {
                    if (inside(obstacle, point)) return refuse(sample(i) + " is inside an obstacle");
                }
            }
            if (level.walls.distanceToWall(point, clearance) < clearance) {
                return refuse(sample(i) + " is nearer to a wall than the player can be");
            }
        }
        // Negative once the circles overlap. The last sample is exempt, since it may already touch
        // the finish.
        const double toFinish = distance(p.x, p.y, level.finish->x, level.finish->y) - touchFinish;
        if (i + 1 < samples.size() && toFinish < -DISTANCE_ALLOWANCE) {
            return refuse(sample(i) + " touches the finish before the end of the run");
        }
    }
    // levelTime may be up to TIME_ALLOWANCE below the last sample's time, hence the floor at 0.
    // With 0.1 s left and a factor of 420, the player may still be 42 + 2 = 44 units short of
    // touching the finish.
    const double left = std::max(0.0, levelTime - last.time);
    if (distance(last.x, last.y, level.finish->x, level.finish->y) - touchFinish >
        reachFactor * left + DISTANCE_ALLOWANCE) {
        return refuse("the run does not end in the finish");
    }
    return RunVerdict{true, {}};
}

}  // namespace server
