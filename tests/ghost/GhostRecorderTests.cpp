/*
 * Feeds a GhostRecorder frame times by hand and checks the samples it keeps: one taken when it is
 * built, then one whenever at least 0.2 s of frame time has built up since the last. The fixture
 * supplies the recorded node, and the tests move it between updates, because a sample shows the
 * node as it stands in the sampling frame. The results are read back as a list or as JSON text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene/Node.h"
#include "ghost/GhostDocument.h"
#include "ghost/GhostRecorder.h"

namespace {

class GhostRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = engine::Node::create();
        // The fixture holds its own reference for the whole test; TearDown gives it back before it
        // clears the autorelease pool.
        player->retain();
        player->setPosition(120.f, 340.f);
        player->setRotation(-90.f);
    }
    void TearDown() override {
        player->release();
        engine::AutoreleasePool::current().clear();
    }

    std::vector<float> sampleTimes(const GhostRecorder& recorder) const {
        std::vector<float> times;
        for (const GhostPosition& s : recorder.getRecordedGhost()) times.push_back(s.time);
        return times;
    }

    engine::Node* player = nullptr;
};

TEST_F(GhostRecorderTest, StartsWithTheStartSample) {
    GhostRecorder recorder(player);
    EXPECT_EQ(recorder.getRecordedGhost(), std::vector<GhostPosition>{GhostPosition(0, 120, 340, -90, false)});
}

TEST_F(GhostRecorderTest, SamplesEveryTwoFramesOfATenth) {
    GhostRecorder recorder(player);
    // Frames 2, 4 and 6 complete 0.2 s each; the seventh leaves a tenth pending and adds no
    // sample. The times are compared without tolerance.
    for (int i = 0; i < 7; ++i) recorder.update(0.1f, false);
    EXPECT_EQ(sampleTimes(recorder), (std::vector<float>{0.f, 0.2f, 0.4f, 0.6f}));
}

TEST_F(GhostRecorderTest, SamplesAtThreeTenthsWithFramesOfPointOneFive) {
    GhostRecorder recorder(player);
    // One frame of 0.15 s falls short of 0.2 s and the second reaches 0.3 s, so the sample carries
    // 0.3 and not the nominal 0.2.
    for (int i = 0; i < 6; ++i) recorder.update(0.15f, false);
    const std::vector<float> times = sampleTimes(recorder);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_FLOAT_EQ(times[1], 0.3f);
    EXPECT_FLOAT_EQ(times[2], 0.6f);
    EXPECT_FLOAT_EQ(times[3], 0.9f);
}

TEST_F(GhostRecorderTest, SamplesLieOnFramesAtLeastTwoTenthsApart) {
    // At 60 frames per second: each sample is taken in the first frame at least 0.2 s after the one
    // before, and its time is the level time of that frame (a sum of whole frame times).
    GhostRecorder recorder(player);
    const float dt = 1.f / 60.f;
    float levelTime = 0.f;
    std::vector<float> frameTimes;
    for (int i = 0; i < 180; ++i) {
        recorder.update(dt, false);
        levelTime += dt;
        frameTimes.push_back(levelTime);
    }
    const std::vector<float> times = sampleTimes(recorder);
    // Twelve frames make 0.2 s, so 180 frames give 15 samples and the start, 16 in all. If
    // rounding leaves the twelfth frame just short, 13 frames to a sample give 13 and the start,
    // 14 in all.
    ASSERT_GE(times.size(), 14u);
    ASSERT_LE(times.size(), 16u);
    for (size_t i = 1; i < times.size(); ++i) {
        const float gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 0.2f - 1e-5f) << i;
        EXPECT_LT(gap, 0.2f + dt) << i;
        bool onAFrame = false;
        for (float t : frameTimes) onAFrame = onAFrame || std::fabs(t - times[i]) < 1e-4f;
        EXPECT_TRUE(onAFrame) << times[i];
    }
}

TEST_F(GhostRecorderTest, RecordsThePlayerAsItIsInTheSamplingFrame) {
    GhostRecorder recorder(player);
    player->setPosition(130.f, 345.5f);
    player->setRotation(-80.f);
    recorder.update(0.1f, true);  // no sample yet: this state is never seen
    player->setPosition(131.5f, 340.f);
    player->setRotation(-85.f);
    recorder.update(0.1f, true);
    // Set before the third update, which takes no sample, and still in place at the fourth, which
    // does. The values exercise the number format of six significant digits: 1234.5678 becomes
    // 1234.57 and a million becomes 1e+06.
    player->setPosition(1234.5678f, -0.00001f);
    player->setRotation(1000000.f);
    recorder.update(0.1f, false);
    recorder.update(0.1f, false);
    EXPECT_EQ(recorder.getRecordedGhostAsJSONString(),
              "{\"ghost\":[{\"t\":0,\"x\":120,\"y\":340,\"r\":-90,\"b\":false},"
              "{\"t\":0.2,\"x\":131.5,\"y\":340,\"r\":-85,\"b\":true},"
              "{\"t\":0.4,\"x\":1234.57,\"y\":-1e-05,\"r\":1e+06,\"b\":false}]}");
}

TEST_F(GhostRecorderTest, AFinishBeforeTheFirstSampleGivesTheStartSampleOnly) {
    GhostRecorder recorder(player);
    recorder.update(0.19f, true);
    EXPECT_EQ(recorder.getRecordedGhostAsJSONString(),
              "{\"ghost\":[{\"t\":0,\"x\":120,\"y\":340,\"r\":-90,\"b\":false}]}");
}

TEST_F(GhostRecorderTest, ResetKeepsTheStartOfTheLevelAndRestartsTheClock) {
    GhostRecorder recorder(player);
    // Moved after the recorder was built, so a reset that read the node again would give (500, 20)
    // instead of the start.
    player->setPosition(500.f, 20.f);
    for (int i = 0; i < 5; ++i) recorder.update(0.1f, true);
    ASSERT_EQ(recorder.getRecordedGhost().size(), 3u);
    recorder.reset();
    EXPECT_EQ(recorder.getRecordedGhost(), std::vector<GhostPosition>{GhostPosition(0, 120, 340, -90, false)});
    // The leftover tenth before the reset does not count: the next sample is 0.2 s after it.
    recorder.update(0.1f, false);
    // Had the leftover tenth been carried over, this frame would have completed 0.2 s and the size
    // would be 2.
    EXPECT_EQ(recorder.getRecordedGhost().size(), 1u);
    recorder.update(0.1f, false);
    EXPECT_EQ(sampleTimes(recorder), (std::vector<float>{0.f, 0.2f}));
}

TEST_F(GhostRecorderTest, ThePlaceholderRecordsNothing) {
    // Built without a node, so update and reset must manage without one, even for a frame far
    // longer than the sampling interval. The JSON text it gives is one that readGhostDocument
    // refuses.
    GhostRecorder placeholder;
    placeholder.update(1.f, true);
    placeholder.reset();
    EXPECT_TRUE(placeholder.getRecordedGhost().empty());
    EXPECT_FALSE(readGhostDocument(placeholder.getRecordedGhostAsJSONString()).has_value());
}

}  // namespace
