// The rules of a level run that need no GL: the boost bar, the camera's heading and the score.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "game/BoostMeter.h"
#include "game/CameraHeading.h"
#include "game/RunScore.h"

namespace {

using engine::Vec2;

constexpr float FRAME = 1.f / 60.f;

// Frames until `done` holds, at most 1000; -1 when it never does.
template <typename Step, typename Done>
int framesUntil(Step step, Done done) {
    for (int i = 1; i <= 1000; ++i) {
        step();
        if (done()) return i;
    }
    return -1;
}

TEST(BoostMeter, AHeldBoostDrainsToFivePercentInThreePointEightSecondsThenStopsByItself) {
    BoostMeter meter;
    meter.press();
    const int drained = framesUntil([&] { meter.update(FRAME); }, [&] { return meter.getPercent() <= 5.f; });
    EXPECT_NEAR(static_cast<float>(drained) * FRAME, 3.8f, 1.5f * FRAME);
    EXPECT_TRUE(meter.isBoosting());
    // The next frame stops it although it is still held, and the charge starts coming back.
    const float low = meter.getPercent();
    meter.update(FRAME);
    EXPECT_FALSE(meter.isBoosting());
    EXPECT_NEAR(meter.getPercent(), low + 40.f * FRAME, 1e-4f);
}

TEST(BoostMeter, OffItRefillsFromFiveToFullInTwoPointThreeSevenFiveSecondsAndNoFurther) {
    BoostMeter meter;
    meter.setPercent(5.f);
    const int refilled = framesUntil([&] { meter.update(FRAME); }, [&] { return meter.getPercent() >= 100.f; });
    EXPECT_NEAR(static_cast<float>(refilled) * FRAME, 2.375f, 1.5f * FRAME);
    meter.update(FRAME);
    EXPECT_EQ(meter.getPercent(), 100.f);
}

TEST(BoostMeter, APressAtOrBelowTheMinimumDoesNotBoostAndAReleaseLetsItRefill) {
    struct Case {
        float percent;
        bool boosts;
    };
    for (const Case& c : {Case{5.f, false}, Case{4.f, false}, Case{5.1f, true}, Case{100.f, true}}) {
        BoostMeter meter;
        meter.setPercent(c.percent);
        meter.press();
        meter.update(FRAME);
        EXPECT_EQ(meter.isBoosting(), c.boosts) << c.percent;
        EXPECT_EQ(meter.getPercent() < c.percent, c.boosts) << c.percent;
    }
    BoostMeter meter;
    meter.press();
    meter.update(1.f);
    meter.release();
    meter.update(0.5f);
    EXPECT_FLOAT_EQ(meter.getPercent(), 75.f + 20.f);
    meter.setPercent(NAN);
    EXPECT_EQ(meter.getPercent(), 0.f);
    meter.setPercent(250.f);
    EXPECT_EQ(meter.getPercent(), 100.f);
    meter.press();
    meter.reset();
    EXPECT_FALSE(meter.isBoosting());
}

// A clock the test moves by hand, in milliseconds.
struct HandClock {
    int32_t now = 1000;
    CameraHeading::Clock clock() {
        return [this] { return now; };
    }
};

TEST(CameraHeading, FollowsATurnWithAWeightedMeanOfTheRecentStepsAndCatchesUpOnceStraight) {
    HandClock time;
    CameraHeading heading(time.clock(), Vec2(1.f, 0.f));
    const Vec2 turned = Vec2(1.f, 0.f).rotateByAngle(Vec2::ZERO, 0.5f);
    // The first step: one entry of 0.5 × 2 × dt (weight 1) beside 63 still ones 16 ms old (weight 0.99^16).
    time.now += 16;
    heading.update(turned, FRAME);
    const float oldWeight = static_cast<float>(std::pow(0.99, 16.0));
    const float expected = (0.5f * CameraHeading::TURN_GAIN * FRAME) / (1.f + 63.f * oldWeight);
    EXPECT_NEAR(Vec2(1.f, 0.f).getAngle(heading.getHeading()), expected, 1e-6f);
    // Frame after frame it closes on the direction, never beyond it.
    float lag = heading.getHeading().getAngle(turned);
    for (int i = 0; i < 600; ++i) {
        time.now += 16;
        heading.update(turned, FRAME);
        const float now = heading.getHeading().getAngle(turned);
        ASSERT_LE(now, lag + 1e-6f) << i;
        ASSERT_GE(now, -1e-6f) << i;
        lag = now;
    }
    EXPECT_LT(lag, 0.01f);
}

TEST(CameraHeading, RecentStepsWeighMoreThanOldOnes) {
    // Two histories with the same turn steps, one of them taken 200 ms longer ago: there the step back
    // to straight weighs more against the old steps, and the heading comes back further.
    HandClock recent, old;
    CameraHeading fast(recent.clock()), slow(old.clock());
    const Vec2 turned = Vec2(1.f, 0.f).rotateByAngle(Vec2::ZERO, 0.3f);
    for (int i = 0; i < 10; ++i) {
        recent.now += 1;
        old.now += 1;
        fast.update(turned, FRAME);
        slow.update(turned, FRAME);
    }
    old.now += 200;
    fast.update(Vec2(1.f, 0.f), FRAME);  // the direction is back: a step the other way
    slow.update(Vec2(1.f, 0.f), FRAME);
    const float fastLeft = std::fabs(fast.getHeading().getAngle(Vec2(1.f, 0.f)));
    const float slowLeft = std::fabs(slow.getHeading().getAngle(Vec2(1.f, 0.f)));
    EXPECT_GT(fastLeft, 0.f);
    EXPECT_LT(slowLeft, fastLeft);
}

TEST(CameraHeading, WithoutATurnNothingChangesAndARestartPointsItAtOnce) {
    HandClock time;
    CameraHeading heading(time.clock(), Vec2(0.f, 1.f));
    for (int i = 0; i < 90; ++i) {
        time.now += 16;
        heading.update(Vec2(0.f, 1.f).rotateByAngle(Vec2::ZERO, 0.00005f), FRAME);  // inside the dead zone
    }
    EXPECT_EQ(heading.getHeading(), Vec2(0.f, 1.f));
    heading.setHeading(Vec2(-1.f, 0.f));
    EXPECT_EQ(heading.getHeading(), Vec2(-1.f, 0.f));
}

TEST(RunScore, TheTimeAgainstTheBestTheThresholdsAndARivalGiveWhatIsStoredAndShown) {
    struct Case {
        const char* what;
        float time, storedBest;
        int storedStars;
        std::optional<double> rival;
        bool newBest;
        int starsToStore, starsEarned;
        RecordType type;
    };
    // Thresholds: three stars below 10 s, two below 20 s.
    const Case cases[] = {
        {"first finish, slow", 25.f, 0.f, 0, std::nullopt, true, 1, 1, RecordType::NEW_RECORD},
        {"first finish, fast", 9.f, 0.f, 0, std::nullopt, true, 3, 3, RecordType::NEW_RECORD},
        {"a stored 0.1 s is no time", 25.f, 0.1f, 1, std::nullopt, true, 0, 1, RecordType::NEW_RECORD},
        {"equal to the best", 15.f, 15.f, 2, std::nullopt, false, 0, 2, RecordType::FINISHED},
        {"slower, fewer stars kept", 25.f, 15.f, 2, std::nullopt, false, 0, 1, RecordType::FINISHED},
        {"faster, one star more", 15.f, 22.f, 1, std::nullopt, true, 2, 2, RecordType::NEW_RECORD},
        {"three stars stay three", 9.f, 8.f, 3, std::nullopt, false, 0, 3, RecordType::FINISHED},
        {"beats a rival, not the best", 15.f, 12.f, 2, 16.0, false, 0, 2, RecordType::RECORD_BROKEN},
        {"beats the best and a rival", 11.f, 12.f, 2, 11.5, true, 0, 2, RecordType::RECORD_BROKEN},
        {"slower than the rival", 11.f, 12.f, 2, 10.0, true, 0, 2, RecordType::NEW_RECORD},
        {"exactly the thresholds", 10.f, 30.f, 0, std::nullopt, true, 2, 2, RecordType::NEW_RECORD},
    };
    for (const Case& c : cases) {
        const RunScore score = scoreRun(c.time, c.storedBest, c.storedStars, 10.f, 20.f, c.rival);
        EXPECT_EQ(score.newBest, c.newBest) << c.what;
        EXPECT_EQ(score.starsToStore, c.starsToStore) << c.what;
        EXPECT_EQ(score.starsEarned, c.starsEarned) << c.what;
        EXPECT_EQ(score.type, c.type) << c.what;
    }
}

}  // namespace
