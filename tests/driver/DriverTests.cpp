/*
 * Checks how a level is driven without a player, from its walls to a finished run. Wall segments
 * read out of a physics world feed a clearance grid, and the planner turns grid and walls into a
 * route with a speed limit at each point; the first three tests check these steps on small fixture
 * levels. The later tests open a session, which must succeed before it can drive or solve, and
 * then examine time, ghost and crash position. Settings and stored results are shared by the whole
 * process, so the fixture gives every test a fresh data directory.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/GameConfiguration.h"
#include "driver/ClearanceGrid.h"
#include "driver/DriverSession.h"
#include "driver/LevelDriver.h"
#include "driver/RoutePlanner.h"
#include "engine/base/Ref.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "game/GameLayer.h"
#include "ghost/GhostDocument.h"
#include "level/LevelParser.h"
#include "support/TestSupport.h"

namespace {

using engine::Vec2;
// The same step is passed to every run, since a repeated attempt can match frame for frame only if
// the frame time does not vary.
constexpr float FRAME = 1.f / 60.f;

std::string fixtureLevel(const std::string& name) {
    return std::string(INKSTRIDE_SOURCE_DIR) + "/tests/game/fixtures/" + name;
}

std::string readFile(const std::string& path) {
    std::string text;
    // A file that cannot be opened gives an empty text and no error here, so a wrong fixture name
    // shows up only in the checks on the level.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Projects the point on the segment's line and clamps the result to its ends. For a = (0, 0), b =
// (10, 0) and p = (13, 4), t is 1.3, clamped to 1, and the distance to (10, 0) is 5. The ends must
// differ, or the division is by zero.
float distanceToSegment(const Vec2& p, const WallSegment& s) {
    const Vec2 ab = s.b - s.a;
    const float t = std::clamp((p - s.a).dot(ab) / ab.lengthSquared(), 0.f, 1.f);
    return p.distance(s.a + ab * t);
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::setMessageBoxesHeadless(true);
        // The old store has to go before the directory changes, so that the next use opens one in
        // the new place.
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir(std::string("driver-") + info->name()));
        srand48(3);
    }
    void TearDown() override {
        // Objects waiting in the pool are released while the store still exists; only then is it
        // dropped.
        engine::AutoreleasePool::current().clear();
        engine::UserDefault::destroyInstance();
    }

    // The walls and finish of a fixture level, read as the game reads them.
    LevelWalls wallsOf(const std::string& name, b2World& world) {
        // The parser is made for its effect on `world`: it puts the level's bodies there, and the
        // walls are then read from the world alone.
        LevelParser parser(&world, LevelParser::Text{name, readFile(fixtureLevel(name))});
        engine::AutoreleasePool::current().clear();
        return LevelWalls::fromWorld(&world);
    }

    static RouteLimits shippedLimits() {
        const GameConfiguration* c = GameConfiguration::get();
        // Filled by position, so the order must follow the fields of RouteLimits. The last value
        // is how fast the boost fades: a boost speed of 300 and a factor of 2 would give 600 units
        // per second squared.
        return {c->getBaseSpeed() + c->getBoostSpeed(), c->getRotationSpeed(),
                c->getBoostSpeed() * c->getBoostDeacceleration()};
    }
};

TEST_F(DriverTest, TheClearanceGridNeverPromisesMoreRoomThanThereIs) {
    b2World world(b2Vec2(0.f, 0.f));
    const LevelWalls walls = wallsOf("slalom.svg", world);
    ASSERT_EQ(walls.segments.size(), 12u);  // the corridor and two posts, four edges each
    EXPECT_TRUE(walls.hasFinish);
    EXPECT_EQ(walls.finishCentre, Vec2(3400.f, 0.f));
    EXPECT_EQ(walls.finishRadius, 200.f);

    const ClearanceGrid grid(walls.segments, 20.f);
    // A fixed seed tests the same 2000 points in every run, spread over x from -700 to 4200 and y
    // from -700 to 700.
    srand48(11);
    for (int i = 0; i < 2000; ++i) {
        const Vec2 p(-700.f + static_cast<float>(drand48()) * 4900.f, -700.f + static_cast<float>(drand48()) * 1400.f);
        float exact = std::numeric_limits<float>::infinity();
        for (const WallSegment& s : walls.segments) exact = std::min(exact, distanceToSegment(p, s));
        const float estimate = grid.clearanceAt(p);
        // The two bounds belong together. With 100 units of real room the estimate may lie between
        // 40 and 100: too much would let a route touch a wall, and far too little would close gaps
        // that are open.
        ASSERT_LE(estimate, exact + 1e-3f) << p.x << ", " << p.y;
        ASSERT_GE(estimate, exact - 3.f * 20.f) << p.x << ", " << p.y;
    }
    EXPECT_EQ(grid.clearanceAt(Vec2(1.0e5f, 0.f)), 0.f);  // outside the grid: no room
}

TEST_F(DriverTest, TheRouteWeavesRoundTheObstaclesKeepingItsDistanceAndSlowsForTheBends) {
    b2World world(b2Vec2(0.f, 0.f));
    const LevelWalls walls = wallsOf("slalom.svg", world);
    const ClearanceGrid grid(walls.segments, 20.f);
    const PlannerSettings settings;
    const RouteLimits limits = shippedLimits();
    std::string problem;
    const auto route = planRoute(grid, walls, Vec2(0.f, 0.f), settings, limits, &problem);
    ASSERT_TRUE(route.has_value()) << problem;
    EXPECT_EQ(route->points.front(), Vec2(0.f, 0.f));
    EXPECT_LT(route->points.back().distance(walls.finishCentre), 1.f);
    bool passedFirst = false, passedSecond = false;
    for (size_t i = 0; i < route->size(); ++i) {
        const Vec2& p = route->points[i];
        ASSERT_GE(route->clearance[i], settings.minClearance) << p.x << ", " << p.y;
        // Only points within 10 units of a post's x count, and each flag keeps the answer of the
        // last such point.
        if (std::fabs(p.x - 950.f) < 10.f) passedFirst = p.y > 150.f;     // above the first post
        if (std::fabs(p.x - 2050.f) < 10.f) passedSecond = p.y < -150.f;  // below the second
        if (i + 1 < route->size()) {
            // Never faster than the boost can fade to what the next point allows.
            const float ds = route->distance[i + 1] - route->distance[i];
            // This is v² = u² + 2as. If the next point allows 300, the deceleration is 500 and the
            // gap is 20, the limit here is at most sqrt(90000 + 20000), about 332.
            ASSERT_LE(route->speedLimit[i],
                      std::sqrt(route->speedLimit[i + 1] * route->speedLimit[i + 1] + 2.f * limits.deceleration * ds) +
                          1e-2f);
            // The last gap is left out, because the route ends at the finish and not at a multiple
            // of the spacing.
            if (i + 2 < route->size()) {
                ASSERT_NEAR(ds, DriverRoute::SPACING, 0.5f);
            }
        }
    }
    EXPECT_TRUE(passedFirst);
    EXPECT_TRUE(passedSecond);
    const float slowest = *std::min_element(route->speedLimit.begin(), route->speedLimit.end());
    // A route at top speed throughout would pass the check in the loop, so this makes sure that
    // some bend did lower the limit.
    EXPECT_LT(slowest, limits.topSpeed);
    EXPECT_EQ(route->speedLimit.back(), limits.topSpeed);  // the last stretch into the finish is straight
}

TEST_F(DriverTest, AFinishBehindAWallHasNoRoute) {
    b2World world(b2Vec2(0.f, 0.f));
    const LevelWalls walls = wallsOf("corridor_wall.svg", world);
    std::string problem;
    EXPECT_FALSE(planRoute(ClearanceGrid(walls.segments, 20.f), walls, Vec2(0.f, 0.f), PlannerSettings(),
                           shippedLimits(), &problem));
    EXPECT_NE(problem.find("no way from the start to the finish"), std::string::npos);
}

TEST_F(DriverTest, TheDriverFinishesThroughTheGamesOwnControls) {
    DriverSession session;
    std::string error;
    ASSERT_TRUE(session.open(0, 0, 0, fixtureLevel("slalom.svg"), error)) << error;
    const DriveResult result = session.drive(*findDriverPreset("default"), FRAME);
    ASSERT_TRUE(result.finished) << result.describe();
    EXPECT_EQ(result.time, session.getGameLayer()->getFinalTime());
    EXPECT_LT(result.time, 8.f);
    // A run of 5 seconds needs about 300 frames, so at least 299 are expected here; the two frames
    // taken off allow for rounding at either end.
    EXPECT_GT(result.frames, static_cast<long>(result.time / FRAME) - 2);
    // The run is stored as the game stores a player's, with its ghost.
    EXPECT_EQ(GameConfiguration::get()->getLevelTime(0, 0, 0), result.time);
    const auto samples = readGhostDocument(result.ghost);
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(result.ghost, GameConfiguration::get()->getGhost(0, 0, 0));
    // Allows x from 3007 to 3307, so the recording has to stop near the finish but short of its
    // centre at 3400.
    EXPECT_NEAR(samples->back().x, 3400.f - 243.f, 150.f);

    // A second attempt in the same run of the level: the same time, frame for frame.
    const DriveResult again = session.drive(*findDriverPreset("default"), FRAME);
    // The session is not opened again, so driving has to start the level over by itself and carry
    // nothing across from the first run.
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.time, result.time);
    EXPECT_EQ(again.ghost, result.ghost);
}

TEST_F(DriverTest, TheDriverCrashesLikeAPlayerWhereNoTurnFits) {
    DriverSession session;
    std::string error;
    ASSERT_TRUE(session.open(0, 0, 0, fixtureLevel("dead_end.svg"), error)) << error;
    const DriveResult result = session.drive(*findDriverPreset("default"), FRAME);
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.crashed);
    // It tried to turn round (going straight on it would have hit the end at y 0) and hit a wall.
    EXPECT_GT(std::fabs(result.crashPosition.y), 20.f);
    EXPECT_GT(result.crashPosition.x, 0.f);
    // The bound works out at 566.8, short of the corridor's 600.
    EXPECT_LT(result.crashPosition.x, 600.f - 43.2f + 10.f);
    EXPECT_NE(result.describe().find("crashed at"), std::string::npos);
}

// Every level the game ships is finished by the driver, faster than its two-star time.
TEST_F(DriverTest, EveryShippedLevelIsFinished) {
    const GameConfiguration* configuration = GameConfiguration::get();
    ASSERT_TRUE(configuration->isLoaded());
    const auto stages = configuration->getStages(0);
    int levels = 0;
    for (size_t s = 0; s < stages.size(); ++s) {
        for (size_t l = 0; l < stages[s].size(); ++l) {
            SCOPED_TRACE(configuration->getLevelName(0, static_cast<int>(s), static_cast<int>(l)));
            // Each level gets a session of its own, while the store is shared by all of them
            // within this test.
            DriverSession session;
            std::string error;
            ASSERT_TRUE(session.open(0, static_cast<int>(s), static_cast<int>(l), "", error)) << error;
            const DriveResult result = session.solve(FRAME, false);
            EXPECT_TRUE(result.finished) << result.describe();
            EXPECT_LT(result.time, session.getGameLayer()->getTimeForTwoStars()) << result.describe();
            // The ghost is the one the game uploads: nothing recorded after the finish.
            const auto samples = readGhostDocument(result.ghost);
            ASSERT_TRUE(samples.has_value());
            EXPECT_LE(samples->back().time, result.time);
            ++levels;
        }
    }
    // Keeps the loops from passing over an empty or shortened list; the number has to change when
    // levels are added or removed.
    EXPECT_EQ(levels, 32);
}

}  // namespace
