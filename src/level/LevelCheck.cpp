/*
 * Judges a level that has been read by measuring its start and finish against the clean outlines
 * and by comparing its game values, and returns one sentence per problem. Two ring helpers do the
 * geometry: a winding test for inside or outside, and a shortest distance to the edges.
 * findLevelProblems starts from the list of findUnplayable and appends to it, so what ends every
 * run at once comes first. Both return an empty list for a refused file, so an empty list alone
 * does not prove a good level.
 */
#include "level/LevelCheck.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "level/Finish.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/Track.h"

namespace {

using Ring = std::vector<engine::Vec2>;

// Non-zero winding, like the surface's fill rule.
bool contains(const Ring& ring, const engine::Vec2& p) {
    // For the square (0,0), (2,0), (2,2), (0,2) and p (1,1), only the right edge counts, winding
    // is 1 and p is inside. An empty ring leaves 0, which is outside.
    int winding = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const engine::Vec2& a = ring[i];
        const engine::Vec2& b = ring[(i + 1) % ring.size()];
        // Positive when p lies left of the edge from a to b; worked out in double, as products of
        // large float coordinates would lose digits.
        double cross = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(p.x) - a.x) * (double(b.y) - a.y);
        if (a.y <= p.y) {
            // An edge counts from its lower y up to but not including its upper y, so a vertex
            // level with p is not counted twice and horizontal edges count nothing.
            if (b.y > p.y && cross > 0) ++winding;
        } else if (b.y <= p.y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// Distance from `p` to the closed ring's edges.
double distanceToRing(const Ring& ring, const engine::Vec2& p) {
    // Stays infinite for an empty ring, which then never wins a minimum.
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < ring.size(); ++i) {
        const double ax = ring[i].x, ay = ring[i].y;
        const double bx = ring[(i + 1) % ring.size()].x, by = ring[(i + 1) % ring.size()].y;
        const double dx = bx - ax, dy = by - ay;
        // The squared length, which makes t the fraction along the edge; an edge of zero length is
        // measured as its first point.
        const double length = dx * dx + dy * dy;
        double t = length > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / length : 0.0;
        // Clamping keeps the nearest point on the edge: from (0,0) to (10,0) with p (13,4), t is
        // 1.3, becomes 1, and the distance is 5.
        t = std::fmin(1.0, std::fmax(0.0, t));
        best = std::fmin(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
    }
    return best;
}

std::string number(double value) {
    char text[32];
    // Six significant digits at most: 1234567 is written as 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// append() rather than operator+: GCC 12 warns falsely (-Wrestrict) on the latter here.
std::string point(const engine::Vec2& p) {
    return std::string("(").append(number(p.x)).append(", ").append(number(p.y)).append(")");
}

}  // namespace

std::vector<std::string> findUnplayable(const LevelParser& parser, float sensorRadius) {
    std::vector<std::string> problems;
    // Without a game element there is no start to speak of (the missing finish is the problem).
    if (parser.isRefused() || parser.getGameElementCount() == 0) return problems;
    const engine::Vec2 start = parser.getStartPosition();

    // The walls are the chain loops of the clean outlines, with the physics engine's skin around them.
    const double reach = static_cast<double>(sensorRadius) + b2_polygonRadius;
    double nearest = std::numeric_limits<double>::infinity();
    for (const Track* track : parser.getTracks())
        nearest = std::fmin(nearest, distanceToRing(track->cleanPath(), start));
    for (const Obstacle* obstacle : parser.getObstacles())
        nearest = std::fmin(nearest, distanceToRing(obstacle->cleanPath(), start));
    // Measures the distance to edges only, so a start deep inside an obstacle passes here and is
    // left to findLevelProblems. Without walls nearest is infinite and nothing is reported.
    if (nearest < reach) {
        problems.push_back("Start position " + point(start) + " is " + number(nearest) +
                           " from a wall, closer than the player's radius of " + number(sensorRadius) +
                           ": every run would crash at once");
    }
    if (const Finish* finish = parser.getFinish()) {
        const engine::Vec2 centre = finish->getCenterOfCircle();
        // Circles that exactly touch pass; only an overlap is reported.
        if (start.distance(centre) < Finish::RADIUS + sensorRadius) {
            problems.push_back("Start position " + point(start) + " touches the finish circle around " + point(centre) +
                               " (radius " + number(Finish::RADIUS) + "): every run would end at 0.00 s");
        }
    }
    return problems;
}

std::vector<std::string> findLevelProblems(const LevelParser& parser, float sensorRadius) {
    std::vector<std::string> problems;
    if (parser.isRefused() || !parser.isDocumentRead()) return problems;
    problems = findUnplayable(parser, sensorRadius);
    const std::vector<Track*> tracks = parser.getTracks();
    const std::vector<Obstacle*> obstacles = parser.getObstacles();
    const engine::Vec2 start = parser.getStartPosition();

    if (tracks.empty()) problems.push_back("No track: the file has no path of type track");
    const Finish* finish = parser.getFinish();
    if (!finish) {
        problems.push_back("No finish: the file has no game element");
        // The checks below need the finish's centre, so the list ends here, without the start's
        // place being checked.
        return problems;
    }

    bool onTrack = false;
    for (const Track* track : tracks) onTrack = onTrack || contains(track->cleanPath(), start);
    // Lying in one track is enough. Without tracks this is skipped, as the missing track is
    // already in the list.
    if (!tracks.empty() && !onTrack) problems.push_back("Start position " + point(start) + " lies outside every track");
    for (size_t i = 0; i < obstacles.size(); ++i) {
        // Obstacles are numbered from 1 in the parser's order, and each one around the start gets
        // its own sentence.
        if (contains(obstacles[i]->cleanPath(), start))
            problems.push_back("Start position " + point(start) + " lies inside obstacle " + std::to_string(i + 1));
    }

    const engine::Vec2 centre = finish->getCenterOfCircle();
    bool finishOnTrack = false;
    for (const Track* track : tracks) finishOnTrack = finishOnTrack || contains(track->cleanPath(), centre);
    if (!tracks.empty() && !finishOnTrack) problems.push_back("Finish " + point(centre) + " lies outside every track");
    // Negated rather than written as <= 0, so that NaN is reported too.
    if (!(parser.getLevelFinishZoom() > 0.f)) {
        problems.push_back("Game: levelFinishZoom is " + number(parser.getLevelFinishZoom()) +
                           ", it must be above 0 (the zoom of the overview after the finish)");
    }
    const float three = parser.getTimeForThreeStars(), two = parser.getTimeForTwoStars();
    if (three < 0.f) problems.push_back("Game: timeForThreeStars is " + number(three) + ", it must not be negative");
    if (two < 0.f) problems.push_back("Game: timeForTwoStars is " + number(two) + ", it must not be negative");
    // Equal times pass. The three checks are independent: 5 for three stars and -1 for two gives
    // two sentences, the negative time and the wrong order.
    if (three > two) {
        problems.push_back("Game: timeForThreeStars (" + number(three) + ") is above timeForTwoStars (" + number(two) +
                           "): three stars must take a faster run than two");
    }
    return problems;
}
