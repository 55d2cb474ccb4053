// Plausibility of uploaded runs: every recorded driver run of the shipped levels passes, tampered copies
// fail, and each rule on small levels drawn for it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ServerTestSupport.h"
#include "ghost/GhostDocument.h"
#include "server/Avatar.h"
#include "server/RunCheck.h"

using server::CheckedLevel;
using server::checkRun;
using server::LevelCatalogue;
using server::LevelId;
using namespace servertest;

namespace {

// The svg height that levelFile writes has to match this value, or the outlines shift against the
// start and the finish, which are written unflipped. A wall end at y 2500 is written as 1500.
constexpr float kHeight = 4000.f;  // of the drawings; paths are written flipped (y_svg = height - y)

// Closes the shape with Z, so callers don't repeat the first point. The points (0, 0) and (6000,
// 0) begin the path "M 0.000000,4000.000000 L 6000.000000,4000.000000".
std::string pathOf(const std::vector<std::pair<float, float>>& points) {
    std::string d;
    for (size_t i = 0; i < points.size(); ++i) {
        d += (i == 0 ? "M " : " L ") + std::to_string(points[i].first) + "," +
             std::to_string(kHeight - points[i].second);
    }
    return d + " Z";
}

std::string rectangle(float x0, float y0, float x1, float y1) {
    return pathOf({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A 6000 x 3000 track with a thin wall across the middle (x 2990 to 3010, y 500 to 2500); the finish
// at (5400, 2750), the start where each level puts it.
std::string levelFile(float startX, float startY, const std::string& extraObstacle = "") {
    // The wall stops 500 units short of the track's edge at both ends. A level run at y 2750
    // therefore has 250 units free on either side, while one at y 1500 must cross the wall.
    return "<?xml version=\"1.0\"?>\n<svg width=\"6000\" height=\"4000\">\n<g><entity type=\"track\"/><path d=\"" +
           rectangle(0, 0, 6000, 3000) + "\"/></g>\n<g><entity type=\"obstacle\"/><path d=\"" +
           rectangle(2990, 500, 3010, 2500) + "\"/>" +
           (extraObstacle.empty() ? "" : "<path d=\"" + extraObstacle + "\"/>") + "</g>\n<g><game x=\"" +
           std::to_string(startX) + "\" y=\"" + std::to_string(startY) +
           "\" startRotation=\"0\" levelFinishZoom=\"0.2\" levelFinishX=\"5400\" levelFinishY=\"2750\" "
           "timeForThreeStars=\"10\" timeForTwoStars=\"20\"/></g>\n</svg>\n";
}

// Assets of a game with these levels (stage 0, levels 0 to 4) and the shipped tuning values.
std::string syntheticAssets(bool collisions) {
    const std::string dir = tempDir(collisions ? "assets" : "assets-no-collisions");
    namespace fs = std::filesystem;
    // std::ofstream creates files but no directories, so the folders come first. The streams below
    // are temporaries that close at the end of their statements, which leaves complete files for
    // LevelCatalogue::load.
    fs::create_directories(dir + "/Levels/W/S");
    fs::create_directories(dir + "/Textures/Player/Players");
    // With size 96 the driver's circle gets the radius 96 * 0.5 * 0.9 = 43.2, the same as for the
    // shipped art. The distances in the rule cases depend on it.
    std::ofstream(dir + "/Textures/Player/Players/default.png", std::ios::binary) << server::avatarPng("p", 96);
    // Level 2 starts 30 units below the edge at y 3000, less than the radius of 43.2. In level 3
    // the start is the centre of a 440 unit square, 220 units from its sides, so a distance check
    // alone would let it through and only a test for being inside can refuse it.
    const std::string files[] = {
        levelFile(520, 2750),                                   // 0: a straight way to the finish above the wall
        levelFile(520, 1500),                                   // 1: straight on hits the wall
        levelFile(520, 2970),                                   // 2: the start too near the track's top
        levelFile(520, 2750, rectangle(300, 2530, 740, 2970)),  // 3: the start inside an obstacle
        levelFile(-500, 1500),                                  // 4: the start off the track
    };
    std::string levels;
    for (int i = 0; i < 5; ++i) {
        std::ofstream(dir + "/Levels/W/S/L" + std::to_string(i) + ".svg") << files[i];
        levels += "<Level name=\"" + std::to_string(i) + "\">L" + std::to_string(i) + "</Level>";
    }
    std::ofstream(dir + "/Configuration.xml")
        << "<?xml version=\"1.0\"?><Config><WindowResolutionX>1280</WindowResolutionX><WindowResolutionY>720"
           "</WindowResolutionY><DevelopmentModeMinZoom>0.05</DevelopmentModeMinZoom><DevelopmentModeMaxZoom>1.45"
           "</DevelopmentModeMaxZoom><DevelopmentModeDefaultZoom>0.5</DevelopmentModeDefaultZoom><CurveResolution>"
           "24</CurveResolution><CollisionEnabled>"
        << (collisions ? "1" : "0")
        << "</CollisionEnabled><LevelUnlockingEnabled>1</LevelUnlockingEnabled><DevelopmentUIEnabled>0"
           "</DevelopmentUIEnabled><BaseSpeed>550</BaseSpeed><RotationSpeed>3.5</RotationSpeed><BoostSpeed>400"
           "</BoostSpeed><BoostAcceleration>2.5</BoostAcceleration><BoostDeacceleration>1.5</BoostDeacceleration>"
           "<World name=\"W\"><Stage name=\"S\" r=\"1\" g=\"2\" b=\"3\">"
        << levels << "</Stage></World></Config>";
    return dir;
}

// Each variant is written and loaded on its first use and then kept until the process ends, so the
// tests share it and may hold references into it.
const LevelCatalogue& synthetic(bool collisions = true) {
    static std::unique_ptr<LevelCatalogue> with, without;
    std::unique_ptr<LevelCatalogue>& catalogue = collisions ? with : without;
    if (!catalogue) {
        std::string error;
        catalogue = LevelCatalogue::load(syntheticAssets(collisions), &error);
        EXPECT_TRUE(catalogue) << error;
    }
    return *catalogue;
}

// Samples every 0.2 s from `start` in a straight line at `speed` (units/s) and `angle` (degrees,
// counter-clockwise), for `count` samples.
std::vector<GhostPosition> straight(float x, float y, float speed, float angle, int count, float interval = 0.2f) {
    std::vector<GhostPosition> samples;
    const float radians = angle * 0.017453292f;
    for (int i = 0; i < count; ++i) {
        // The time is multiplied out rather than summed, so rounding errors don't build up. The
        // last sample lies at (count - 1) * interval: 48 samples end at 47 * 0.2 = 9.4 s.
        const float t = static_cast<float>(i) * interval;
        // Recorded rotation counts the other way round from the angle of travel, hence the minus:
        // a run straight up, at 90 degrees, is stored with rotation -90.
        samples.emplace_back(t, x + std::cos(radians) * speed * t, y + std::sin(radians) * speed * t, -angle, false);
    }
    return samples;
}

// The valid run of level 0: right at 500 units a second until the sample that touches the finish.
std::vector<GhostPosition> validRun() { return straight(520, 2750, 500, 0, 48); }  // last at x 5220, t 9.4

// The samples are written out as a ghost document first, so each case also passes through the
// parsing that an upload meets. The level number is the index in the list of syntheticAssets.
server::RunVerdict check(int level, double time, const std::vector<GhostPosition>& samples, bool collisions = true) {
    const LevelCatalogue& catalogue = synthetic(collisions);
    return checkRun(*catalogue.find({0, 0, level}), catalogue.limits(), time, writeGhostDocument(samples));
}

TEST(RunCheck, TheLimitsComeFromTheGamesTuningAndArt) {
    const server::MotionLimits& limits = shippedLevels().limits();
    // This is the base speed plus the full boost, 550 + 400, so a run that boosts all the way is
    // still within the limit.
    EXPECT_FLOAT_EQ(limits.topSpeed, 950.f);
    EXPECT_FLOAT_EQ(limits.rotationSpeed, 3.5f);
    EXPECT_FLOAT_EQ(limits.sensorRadius, 96.f * 0.5f * 0.9f);
    EXPECT_FLOAT_EQ(limits.finishRadius, 200.f);
    EXPECT_TRUE(limits.collisions);
}

TEST(RunCheck, EveryRecordedDriverRunOfAShippedLevelPasses) {
    const std::vector<DriverRun> runs = driverRuns();
    // The loop below visits only levels that have a recording, so a level without one would go
    // unnoticed if the counts were not compared.
    EXPECT_EQ(runs.size(), shippedLevels().levels().size()) << "record.py records one run per level";
    for (const DriverRun& run : runs) {
        const CheckedLevel* level = shippedLevels().find(run.level);
        ASSERT_NE(level, nullptr);
        const auto verdict = checkRun(*level, shippedLevels().limits(), std::stod(run.levelTime), run.ghost);
        EXPECT_TRUE(verdict.plausible) << level->name << ": " << verdict.reason;
    }
}

// The same recordings pass unchanged in the test above, so a refusal here comes from the one
// change made to each copy.
TEST(RunCheck, TamperedCopiesOfDriverRunsFail) {
    for (const DriverRun& run : driverRuns()) {
        const CheckedLevel& level = *shippedLevels().find(run.level);
        const auto& limits = shippedLevels().limits();
        const double time = std::stod(run.levelTime);
        std::vector<GhostPosition> samples = *readGhostDocument(run.ghost);
        // The middle sample has a neighbour on both sides and stays clear of the rules for the
        // start and the finish.
        const size_t middle = samples.size() / 2;
        SCOPED_TRACE(level.name);

        EXPECT_FALSE(checkRun(level, limits, time - 0.5, run.ghost).plausible) << "time shortened";

        // Every sample sooner: a faster run than was driven.
        std::vector<GhostPosition> hurried = samples;
        // The level time is scaled along with the samples, so the end of the run still fits it.
        // What gives the copy away is the pace: the same distances in 0.8 of the time mean 1.25
        // times the speed and closer samples.
        for (GhostPosition& s : hurried) s.time *= 0.8f;
        EXPECT_FALSE(checkRun(level, limits, time * 0.8, writeGhostDocument(hurried)).plausible) << "time scaled";

        std::vector<GhostPosition> teleported = samples;
        // At the top speed of 950 a gap of 0.2 s covers 190 units, so a sideways jump of 300 and
        // the way back can't both be driven.
        teleported[middle].x += 300.f;
        EXPECT_FALSE(checkRun(level, limits, time, writeGhostDocument(teleported)).plausible) << "a teleport";

        // The middle sample mirrored through the nearest wall, 20 units past it.
        const engine::Vec2 p(samples[middle].x, samples[middle].y);
        float best = 1e30f;
        engine::Vec2 mirrored;
        for (const auto* outlines : {&level.tracks, &level.obstacles}) {
            for (const auto& outline : *outlines) {
                for (size_t i = 0; i < outline.size(); ++i) {
                    // The modulo joins the last point to the first, so the closing edge of the
                    // outline is searched too.
                    const engine::Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
                    const engine::Vec2 ab = b - a;
                    // Clamping keeps the foot of the perpendicular on the edge itself. For an edge
                    // from (0, 0) to (10, 0) and p at (15, 3), t is 1.5 and becomes 1, which makes
                    // the end (10, 0) the nearest point.
                    const float t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.f, 1.f);
                    const engine::Vec2 foot = a + ab * t;
                    const float distance = (p - foot).length();
                    if (distance < best) {
                        best = distance;
                        // The direction runs from the sample to the wall and on beyond it. With p
                        // at y 2900 under an edge at y 3000, the new point is at y 3020, however
                        // far p was from the wall.
                        mirrored = foot + (foot - p).getNormalized() * 20.f;
                    }
                }
            }
        }
        std::vector<GhostPosition> walled = samples;
        walled[middle].x = mirrored.x;
        walled[middle].y = mirrored.y;
        EXPECT_FALSE(checkRun(level, limits, time, writeGhostDocument(walled)).plausible) << "through a wall";
    }
}

TEST(RunCheck, AStraightRunToTheFinishPasses) {
    // The last sample is at x 5220, 180 units from the finish and so inside the 200 + 43.2 at
    // which the circle touches it.
    EXPECT_TRUE(check(0, 9.4, validRun()).plausible);
    // The finish may come up to one sample interval after the last sample, if within reach.
    std::vector<GhostPosition> early = validRun();
    early.pop_back();  // the last at x 5120, 37 units short of touching
    // The time leaves 0.08 s after the last sample at 9.2. The missing 37 units take 0.074 s at
    // 500 units a second, so the finish is within reach.
    EXPECT_TRUE(check(0, 9.28, early).plausible) << check(0, 9.28, early).reason;
}

// One run that must be refused. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct RuleCase {
    const char* name;
    int level;
    double time;
    std::function<std::vector<GhostPosition>()> samples;
    const char* reason;  // a part of it
};

class RunRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RunRuleTest, RefusesWithItsReason) {
    const RuleCase& c = GetParam();
    const auto verdict = check(c.level, c.time, c.samples());
    EXPECT_FALSE(verdict.plausible);
    // Checking the reason as well keeps a case from passing because some other rule refused the
    // run.
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
}

// Starts from the run that is known to pass, so the change is the only thing that can get it
// refused.
std::vector<GhostPosition> changed(std::function<void(std::vector<GhostPosition>&)> change) {
    std::vector<GhostPosition> samples = validRun();
    change(samples);
    return samples;
}

// The runs are tuned to their rules. 9.61 is just over one 0.2 s interval past the last sample at
// 9.4. At 1100 units a second a step is 220 units where 190 are allowed. ThroughAWall steps from x
// 2900 to 3040, so no sample lies in the wall and only the line between two samples reveals it.
// TouchesTheFinishBeforeTheEnd goes on for two samples after the touch at 9.4.
INSTANTIATE_TEST_SUITE_P(
    Rules, RunRuleTest,
    ::testing::Values(
        RuleCase{"TimeBeforeTheLastSample", 0, 9.39, validRun, "last sample"},
        RuleCase{"TimeLongAfterTheLastSample", 0, 9.61, validRun, "last sample"},
        RuleCase{"NoTime", 0, 0.0, validRun, "out of range"}, RuleCase{"TooLong", 0, 4000.0, validRun, "out of range"},
        RuleCase{"FasterThanTopSpeed", 0, 4.2, [] { return straight(520, 2750, 1100, 0, 22); }, "top speed"},
        RuleCase{"SamplesTooClose", 0, 4.7, [] { return straight(520, 2750, 500, 0, 48, 0.1f); }, "sooner"},
        RuleCase{"TurnsTooFast", 0, 9.4, [] { return changed([](auto& s) { s[10].rotation = 90.f; }); }, "turns"},
        RuleCase{"NotFromTheStart", 0, 9.4,
                 [] {
                     return changed([](auto& s) {
                         // Moving all samples by the same 5 units keeps speed, spacing and the
                         // touch at the finish intact, so only the start is wrong.
                         for (auto& p : s) p.y -= 5.f;
                     });
                 },
                 "start"},
        RuleCase{"NotFromTimeZero", 0, 9.4, [] { return changed([](auto& s) { s[0].time = 0.01f; }); }, "time 0"},
        RuleCase{"EndsShortOfTheFinish", 0, 8.4, [] { return straight(520, 2750, 500, 0, 43); }, "finish"},
        RuleCase{"TouchesTheFinishBeforeTheEnd", 0, 9.8, [] { return straight(520, 2750, 500, 0, 50); },
                 "before the end"},
        RuleCase{"ThroughAWall", 1, 6.0, [] { return straight(520, 1500, 700, 0, 31); }, "through a wall"},
        RuleCase{"OutOfTheTrack", 0, 6.0, [] { return straight(520, 2750, 500, 90, 31); }, "through a wall"},
        RuleCase{"NearerToAWallThanTheCircle", 2, 9.4, [] { return straight(520, 2970, 500, 0, 48); }, "nearer"},
        RuleCase{"InsideAnObstacle", 3, 9.4, [] { return straight(520, 2750, 500, 0, 48); }, "inside an obstacle"},
        RuleCase{"OffTheTrack", 4, 9.4, [] { return straight(-500, 1500, 500, 0, 48); }, "off the track"},
        RuleCase{"EmptyGhost", 0, 9.4, [] { return std::vector<GhostPosition>(); }, "malformed"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RunCheck, MalformedDocumentsAreRefused) {
    const LevelCatalogue& catalogue = synthetic();
    const CheckedLevel& level = *catalogue.find({0, 0, 0});
    // In order: nothing, a cut-off object, no samples, a sample without its position, a list
    // instead of an object, and times that run backwards.
    for (const char* ghost : {"", "{", "{\"ghost\":[]}", "{\"ghost\":[{\"t\":0}]}", "[1,2]",
                              "{\"ghost\":[{\"t\":1,\"x\":0,\"y\":0,\"r\":0},{\"t\":0,\"x\":0,\"y\":0,\"r\":0}]}"}) {
        // The time of 1.0 is itself in range, which leaves the document as the only ground for
        // refusal.
        const auto verdict = checkRun(level, catalogue.limits(), 1.0, ghost);
        EXPECT_FALSE(verdict.plausible) << ghost;
        EXPECT_NE(verdict.reason.find("malformed"), std::string::npos) << ghost << ": " << verdict.reason;
    }
}

TEST(RunCheck, WithCollisionsOffWallsDoNotCount) {
    // From the start of level 1 straight to the finish: through the thin wall on the way.
    const float angle = std::atan2(2750.f - 1500.f, 5400.f - 520.f) * 57.29578f;
    std::vector<GhostPosition> samples = straight(520, 1500, 700, angle, 60);
    // The 60 samples reach 8260 units, far beyond the finish about 5038 away, and a step of 140
    // can't jump over the circle, so the search ends inside the vector. The bound of 243 is just
    // under 200 + 43.2.
    size_t end = 0;  // the first sample that touches the finish ends the run
    while (std::hypot(samples[end].x - 5400.f, samples[end].y - 2750.f) > 243.f) ++end;
    samples.resize(end + 1);
    samples.front().rotation = 0.f;  // the level's start rotation
    const double time = samples.back().time;
    // Both checks get the same samples and time, so the collision setting alone decides between
    // them.
    const auto withWalls = check(1, time, samples, true);
    EXPECT_FALSE(withWalls.plausible);
    EXPECT_NE(withWalls.reason.find("wall"), std::string::npos) << withWalls.reason;
    const auto withoutWalls = check(1, time, samples, false);
    EXPECT_TRUE(withoutWalls.plausible) << withoutWalls.reason;
}

}  // namespace
