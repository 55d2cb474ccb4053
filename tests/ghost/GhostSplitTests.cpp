#include "ghost/GhostSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Vec2;

constexpr float PI = 3.14159265f;

// A run at constant speed round a circle of `radius` about the origin, starting at (radius, 0), sampled
// five times a second: `turns` full turns taking `turnTime` seconds each.
std::vector<GhostPosition> circleRun(float radius, float turns, float turnTime) {
    std::vector<GhostPosition> samples;
    for (float t = 0.f; t <= turns * turnTime + 1e-4f; t += 0.2f) {
        const float angle = 2.f * PI * t / turnTime;
        samples.emplace_back(t, radius * std::cos(angle), radius * std::sin(angle), 0.f, false);
    }
    return samples;
}

Vec2 onCircle(float radius, float t, float turnTime) {
    const float angle = 2.f * PI * t / turnTime;
    return Vec2(radius * std::cos(angle), radius * std::sin(angle));
}

}  // namespace

TEST(GhostSplit, APlayerOnTheGhostsPathAtItsTimesIsEvenAndALaterOneShowsTheDelay) {
    // Two turns of a circle: every point of the first turn is also a point of the second.
    const float radius = 300.f, turnTime = 3.f;
    for (const float delay : {0.f, 0.5f, 1.25f}) {
        GhostSplit split(circleRun(radius, 2.f, turnTime));
        for (float t = 0.f; t < 2.f * turnTime; t += 1.f / 60.f) {
            // The player is where the ghost was `delay` seconds before: behind by that much.
            const float s = split.update(t + delay, onCircle(radius, t, turnTime));
            ASSERT_NEAR(s, delay, 1.f / 60.f) << "delay " << delay << " at " << t << " s";
        }
        EXPECT_NEAR(split.getMatchedTime(), 2.f * turnTime, 0.02f) << "the match ran through both turns";
    }
}

TEST(GhostSplit, APlayerAheadOfTheGhostHasANegativeSplit) {
    GhostSplit split(circleRun(200.f, 1.f, 4.f));
    float s = 0.f;
    for (float t = 0.f; t < 2.f; t += 1.f / 60.f) s = split.update(t, onCircle(200.f, t + 0.75f, 4.f));
    EXPECT_NEAR(s, -0.75f, 1.f / 60.f);
}

TEST(GhostSplit, TheMatchNeverGoesBackToAnEarlierLoopNorJumpsToALaterOne) {
    const float radius = 300.f, turnTime = 3.f;
    GhostSplit split(circleRun(radius, 3.f, turnTime));
    // Into the second turn.
    for (float t = 0.f; t < 4.f; t += 1.f / 60.f) split.update(t, onCircle(radius, t, turnTime));
    const float matched = split.getMatchedTime();
    EXPECT_NEAR(matched, 4.f, 0.02f);
    // The player is suddenly back where the ghost was at 1.5 s (and 4.5 s, and 7.5 s): the match takes
    // the point of the current loop, not the earlier one and not the later one.
    split.update(4.1f, onCircle(radius, 1.5f, turnTime));
    EXPECT_NEAR(split.getMatchedTime(), 4.5f, 0.02f);
    // A player standing behind the last match does not pull it back.
    split.update(4.2f, onCircle(radius, 4.2f, turnTime));
    EXPECT_NEAR(split.getMatchedTime(), 4.5f, 1e-4f);

    split.reset();
    EXPECT_EQ(split.getMatchedTime(), 0.f);
    split.update(0.1f, onCircle(radius, 1.5f, turnTime));
    EXPECT_NEAR(split.getMatchedTime(), 1.5f, 0.02f) << "after a reset the first loop is the one";
}

TEST(GhostSplit, AGhostJoiningMidRunIsMeasuredFromTheLevelTimeNotFromAnEarlierLoop) {
    const float radius = 300.f, turnTime = 3.f;
    // Chosen at 4.5 s, where the player is even with it: the first turn passes the same point at 1.5 s.
    GhostSplit split(circleRun(radius, 3.f, turnTime));
    split.startAt(4.5f);
    EXPECT_NEAR(split.update(4.5f, onCircle(radius, 4.5f, turnTime)), 0.f, 1.f / 60.f);
    for (float t = 4.5f; t < 8.f; t += 1.f / 60.f) {
        ASSERT_NEAR(split.update(t, onCircle(radius, t, turnTime)), 0.f, 1.f / 60.f) << t;
    }
    // A player slower than the ghost by less than the lookahead is found behind it.
    GhostSplit slower(circleRun(radius, 3.f, turnTime));
    slower.startAt(4.5f);
    EXPECT_NEAR(slower.update(4.5f, onCircle(radius, 3.8f, turnTime)), 0.7f, 1.f / 60.f);
    // Beyond the end of the ghost's run, or at its very start, nothing breaks.
    GhostSplit late(circleRun(radius, 1.f, turnTime));
    late.startAt(100.f);
    EXPECT_TRUE(std::isfinite(late.update(100.f, Vec2(0.f, 0.f))));
    GhostSplit early(circleRun(radius, 1.f, turnTime));
    early.startAt(0.f);
    EXPECT_EQ(early.getMatchedTime(), 0.f);
}

TEST(GhostSplit, OneSearchReachesNoFurtherThanTheLookahead) {
    // A straight run at 100 units per second: the point 500 units on lies 5 s ahead.
    std::vector<GhostPosition> samples;
    for (int i = 0; i <= 50; ++i)
        samples.emplace_back(0.2f * static_cast<float>(i), 20.f * static_cast<float>(i), 0.f, 0.f, false);
    GhostSplit split(samples);
    split.update(0.f, Vec2(500.f, 0.f));
    EXPECT_NEAR(split.getMatchedTime(), GhostSplit::LOOKAHEAD, 0.2f + 1e-4f);
    EXPECT_LT(split.getMatchedTime(), 5.f);
    // Frame by frame it catches up.
    for (int i = 0; i < 3; ++i) split.update(0.f, Vec2(500.f, 0.f));
    EXPECT_NEAR(split.getMatchedTime(), 5.f, 1e-4f);
}

TEST(GhostSplit, DegenerateGhostsGiveFiniteSplits) {
    EXPECT_EQ(GhostSplit().update(3.f, Vec2(1.f, 2.f)), 0.f);
    GhostSplit single({GhostPosition(0.5f, 0.f, 0.f, 0.f, false)});
    EXPECT_FLOAT_EQ(single.update(2.f, Vec2(10.f, 10.f)), 1.5f);
    // Samples in one place: the match is the moment the ghost left it.
    GhostSplit standing({GhostPosition(0.f, 5.f, 5.f, 0.f, false), GhostPosition(0.2f, 5.f, 5.f, 0.f, false),
                         GhostPosition(0.4f, 5.f, 5.f, 0.f, false)});
    const float s = standing.update(1.f, Vec2(5.f, 5.f));
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_FLOAT_EQ(s, 0.6f);
}
