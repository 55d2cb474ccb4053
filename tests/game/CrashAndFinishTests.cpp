/*
 * Drives whole runs over small fixture levels, frame by frame on a virtual clock, and checks what
 * a crash and a finish do to the layer, the stored records and the host. A crash goes from the
 * contact through a frozen player and its stamps to a restart at the origin; a finish goes from
 * the contact through a glide to an overview of the level and then to the result. Expectations are
 * read from the layer, from GameConfiguration and from the recording host, whose counters and
 * results add up over all runs of one test. Tests that run several levels therefore remove each
 * layer and clear the results or look at the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/LoadingBar.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"
#include "game/Player.h"
#include "game/PlayerTrail.h"
#include "ghost/GhostDocument.h"
#include "level/Level.h"
#include "level/ProceduralBackground.h"

namespace {

using engine::Vec2;
using gametest::FRAME;

// Adds nothing to the fixture, but its name gives these tests a suite of their own, and SetUp
// builds each test's data folder from the suite and test names.
class CrashTest : public gametest::GameFixture {};

TEST_F(CrashTest, AWallExplodesThePlayerScattersTenStampsAndRestartsThreeTenthsOfASecondLater) {
    GameLayer* layer = startRun("corridor_wall.svg");
    const engine::Color3B colour = layer->getGlobalColor();
    // framesUntil answers -1 when its limit passes, so "greater than 0" also fails a run that
    // never crashes. At 550 units a second the contact comes after (800 - 43.2) / 550 = 1.38 s,
    // about 83 frames, well within the limit of 2000.
    ASSERT_GT(framesUntil([&] { return layer->isPlayerCrashed(); }), 0);
    const Vec2 wreck = layer->getPlayer()->getPosition();
    EXPECT_NEAR(wreck.x, 800.f - 43.2f, 10.f);  // the sensor reached the end wall
    EXPECT_TRUE(layer->getPlayer()->isFrozen());
    EXPECT_TRUE(layer->getExplosion()->isActive());
    EXPECT_EQ(layer->getBurstsLeft(), 10);

    // Ten stamps around the wreck, the first after 0.1 s, then one every 0.022 s (one per frame at most).
    const size_t before = layer->getPlayerTrail()->getChildrenCount();
    // Numbers of the frames in which the trail grew, counted from the frame after the crash. The
    // limit of 100 frames ends the loop even if the stamps never run out.
    std::vector<int> stampFrames;
    int frameNumber = 0;
    while (layer->getBurstsLeft() > 0 && frameNumber < 100) {
        const size_t count = layer->getPlayerTrail()->getChildrenCount();
        frame();
        ++frameNumber;
        if (layer->getPlayerTrail()->getChildrenCount() != count) stampFrames.push_back(frameNumber);
    }
    // Fatal on purpose: the next lines index into the list, which must not be empty.
    ASSERT_EQ(stampFrames.size(), 10u);
    EXPECT_NEAR(static_cast<float>(stampFrames[0]) * FRAME, 0.1f, 1.5f * FRAME);
    // A wait of 0.022 s is longer than one frame (0.0167 s) and shorter than two, so it ends in
    // the second frame. The rest is not carried over: if it were, some gaps would be a single
    // frame.
    for (size_t i = 1; i < stampFrames.size(); ++i) EXPECT_EQ(stampFrames[i] - stampFrames[i - 1], 2);
    std::set<int> distances;
    const auto& stamps = layer->getPlayerTrail()->getChildren();
    // The trail may hold stamps of the drive as well, so only the children added since the crash
    // are measured, each by its distance from the wreck rounded to whole units.
    for (size_t i = before; i < stamps.size(); ++i)
        distances.insert(static_cast<int>(std::lround(stamps[i]->getPosition().distance(wreck))));
    EXPECT_EQ(distances, (std::set<int>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135}));
    EXPECT_TRUE(layer->isPlayerCrashed());
    EXPECT_GT(layer->getCurrentLevelTime(), 0.f);  // the clock runs on during the explosion

    // Counted from the frame of the last stamp, where the loop above ended: 0.3 s is 18 frames.
    const int restart = framesUntil([&] { return !layer->isPlayerCrashed(); });
    EXPECT_NEAR(static_cast<float>(restart) * FRAME, 0.3f, 1.5f * FRAME);
    EXPECT_EQ(layer->getPlayer()->getPosition(), Vec2(0.f, 0.f));
    EXPECT_FALSE(layer->getPlayer()->isFrozen());
    EXPECT_EQ(layer->getCurrentLevelTime(), 0.f);
    EXPECT_EQ(layer->getTimeLabel()->getString(), "0.0");
    EXPECT_NE(layer->getGlobalColor(), colour);
    EXPECT_EQ(layer->getPlayer()->getColor(), layer->getGlobalColor());
    EXPECT_EQ(layer->getBoostBar()->getPercent(), 100.f);
    EXPECT_EQ(host.buttonRecolours, 1);
    // The stamps of the crashed attempt stay; the recording starts again.
    EXPECT_EQ(layer->getPlayerTrail()->getChildrenCount(), before + 10);
    // The one sample is that of the new start; samples of the crashed attempt would make the list
    // longer.
    EXPECT_EQ(layer->getGhostRecorder().getRecordedGhost().size(), 1u);
}

TEST_F(CrashTest, AContactThatBeginsDuringTheCrashIsIgnored) {
    GameLayer* layer = startRun("corridor_wall.svg");
    ASSERT_GT(framesUntil([&] { return layer->isPlayerCrashed(); }), 0);
    // The wreck is carried onto the finish: nothing happens.
    layer->getPlayer()->setPosition(layer->getFinishCentre());
    // Moves the physics body to where the node was just put, so that the sensor overlaps the
    // finish in the next step and the contact really begins.
    layer->getPlayer()->updateBodyTransform();
    frame();
    EXPECT_FALSE(layer->isLevelFinished());
    // The first stamp is due only 0.1 s after the crash, so one frame later all ten are still to
    // come.
    EXPECT_EQ(layer->getBurstsLeft(), 10);
}

TEST_F(CrashTest, ACrashWhileBoostingRestartsFromRest) {
    GameLayer* layer = startRun("corridor_wall.svg");
    // The key stays down across the crash and the restart, so what follows shows that the restart
    // itself ends the boost.
    input()->keyPressed(engine::KeyCode::SPACE);
    ASSERT_GT(framesUntil([&] { return layer->isPlayerCrashed(); }), 0);
    EXPECT_GT(layer->getPlayer()->getCurrentBoostSpeed(), 300.f);
    ASSERT_GT(framesUntil([&] { return !layer->isPlayerCrashed(); }), 0);
    EXPECT_FALSE(layer->isBoosting());
    EXPECT_EQ(layer->getPlayer()->getCurrentBoostSpeed(), 0.f);
    frame();
    // One frame at the plain speed: 550 / 60 = 9.17 units. Any boost speed left over would carry
    // the player further.
    EXPECT_NEAR(layer->getPlayer()->getPositionX(), 550.f * FRAME, 1e-3f);
    input()->keyReleased(engine::KeyCode::SPACE);
}

TEST_F(CrashTest, LongFramesNeverCarryTheSensorThroughAWall) {
    // 137 units a frame at a quarter of a second: without sub-steps the sensor would land on either
    // side of the 1-unit wall 65 units ahead and never touch it.
    GameLayer* layer = startRun("thin_wall.svg");
    // Ten frames of 0.25 s at most. The sensor reaches 43.2 units ahead, so it first touches the
    // wall with the player at 65 - 43.2 = 21.8.
    ASSERT_GT(framesUntil([&] { return layer->isPlayerCrashed(); }, 10, 0.25f), 0);
    EXPECT_LT(layer->getPlayer()->getPositionX(), 65.f);
    // The lower bound allows the stop to come 25 units before that point, which makes it -3.2; the
    // upper bound keeps the player's centre on the near side of the wall.
    EXPECT_GT(layer->getPlayer()->getPositionX(), 65.f - 43.2f - 25.f);
}

// Runs that end in the finish. finish() leaves the layer in the scene at the frame of the contact,
// before the glide and the result, so a test decides itself how much of the sequence it lets run.
class FinishTest : public gametest::GameFixture {
protected:
    // Drives the fixture level straight into the finish; the layer once finished.
    GameLayer* finish(const std::string& file, int stage = 0, int level = 0) {
        GameLayer* layer = startRun(file, stage, level);
        // ADD_FAILURE and not ASSERT, because a fatal assertion can only return from a void
        // function. The test goes on with the layer after a timeout, but is marked as failed.
        if (framesUntil([&] { return layer->isLevelFinished(); }) < 0) ADD_FAILURE() << "never finished";
        return layer;
    }
    // The time of the straight run to the finish of corridor_finish.svg (the same every time).
    float straightRunTime() {
        // Run as stage 1, level 1, so that the best time and ghost it stores are not those of
        // stage 0, level 0, which the table below checks.
        GameLayer* layer = finish("corridor_finish.svg", 1, 1);
        const float time = layer->getFinalTime();
        // A finished layer left in the scene would go on through its sequence in later frames and
        // add its result to the host's list.
        layer->removeFromParent();
        return time;
    }
    // The player's own ghost is recognised by its owner's name, which is this text in the current
    // language, so the test asks for it instead of spelling it out.
    static std::string ownLabel() { return LanguageManager::getInstance()->getStringForKey("own_record_label"); }
};

// Runs the same level once per row with another stored best and another ghost, then compares the
// stored time, the stored ghost and the type handed to the result. The run takes the time t in
// each row; only what it is compared with changes.
TEST_F(FinishTest, TheStoredBestTimeGhostAndRecordStateFollowTheTable) {
    const float t = straightRunTime();
    // Keeps t - 0.5 above zero, because a stored time of 0 means that there is none.
    ASSERT_GT(t, 1.f);
    GameConfiguration* configuration = GameConfiguration::get();
    struct Case {
        const char* what;
        float stored;           // best time before the run (0: none)
        bool ghost;             // a ghost raced along
        std::string ghostName;  // its owner
        float ghostTime;        // its time
        RecordType expected;
    };
    // Beating another player's ghost gives RECORD_BROKEN, even where the own best stands. With t =
    // 10, a stored 9.5 and Alice at 11, the type is RECORD_BROKEN and 9.5 stays stored. Otherwise
    // a strictly better time than the stored one gives NEW_RECORD, and the rest, an equal time
    // included, gives FINISHED.
    const Case cases[] = {
        {"first finish", 0.f, false, "", 0.f, RecordType::NEW_RECORD},
        {"equal time", t, false, "", 0.f, RecordType::FINISHED},
        {"faster", t + 1.f, false, "", 0.f, RecordType::NEW_RECORD},
        {"slower", t - 0.5f, false, "", 0.f, RecordType::FINISHED},
        {"beats a friend", t - 0.5f, true, "Alice", t + 1.f, RecordType::RECORD_BROKEN},
        {"beats a friend and the own time", t + 1.f, true, "Alice", t + 0.5f, RecordType::RECORD_BROKEN},
        {"slower than a friend", t + 1.f, true, "Alice", t - 0.5f, RecordType::NEW_RECORD},
        {"beats the own ghost", t + 1.f, true, ownLabel(), t + 1.f, RecordType::NEW_RECORD},
        {"slower than the own ghost", t - 0.5f, true, ownLabel(), t - 0.5f, RecordType::FINISHED},
    };
    // Serves twice: as the ghost stored before the run, recognisable afterwards because a real
    // recording has more samples, and as the document of the ghost that races along.
    const std::string previousGhost = R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false}]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, since the run before may have replaced both the time and the
        // ghost.
        configuration->setLevelTime(0, 0, 0, c.stored);
        configuration->setGhost(0, 0, 0, c.stored > 0.f ? previousGhost : "");
        host.ghostChosen = c.ghost;
        GameLayer* layer = startRun("corridor_finish.svg");
        if (c.ghost) {
            char time[32];
            // Record takes its time as text. Six decimals are plenty, as the rows keep the ghost's
            // time at least half a second away from t.
            std::snprintf(time, sizeof time, "%.6f", static_cast<double>(c.ghostTime));
            layer->setGhost(Record("0", c.ghostName, "", "", "", time, previousGhost));
            ASSERT_TRUE(layer->isGhostActive());
        }
        ASSERT_GT(framesUntil([&] { return layer->isLevelFinished(); }), 0);
        // Compared exactly: the same level stepped with the same frame length gives the same time,
        // with a ghost or without. The row "equal time" depends on it.
        EXPECT_EQ(layer->getFinalTime(), t);
        // The rule for storing, written out apart from the expected type: no time before, or a
        // strictly smaller one now.
        const bool newBest = c.stored <= 0.f || t < c.stored;
        EXPECT_EQ(configuration->getLevelTime(0, 0, 0), newBest ? t : c.stored);
        const std::string storedGhost = configuration->getGhost(0, 0, 0);
        if (newBest) {
            // The recording up to the finish: a sample every 0.2 s from the start.
            const auto samples = readGhostDocument(storedGhost);
            ASSERT_TRUE(samples.has_value());
            // The one more is the sample at 0. With t = 1.5 there are seven full steps of 0.2 s,
            // so eight samples, the last at 1.4.
            EXPECT_EQ(samples->size(), static_cast<size_t>(t / 0.2f) + 1);
            EXPECT_LE(samples->back().time, t);
        } else {
            EXPECT_EQ(storedGhost, previousGhost);
        }
        // The result shows the record state.
        host.results.clear();
        // The list was emptied just before, so this waits for the result of this run and not for
        // one of an earlier row.
        ASSERT_GT(framesUntil([&] { return !host.results.empty(); }), 0);
        EXPECT_EQ(host.results.back().type, c.expected);
        layer->removeFromParent();
    }
}

// The store keeps the larger of the old and the new stars, while the result shows what this run
// earned. With 3 stored and 2 earned, 3 stay stored and 2 are shown.
TEST_F(FinishTest, StoredStarsNeverDecreaseAndTheResultShowsThisRunsStars) {
    GameConfiguration* configuration = GameConfiguration::get();
    struct Case {
        const char* file;
        int storedBefore;
        int earned;
        int storedAfter;
    };
    // The three files are there for their stars: the fast one earns 3, the plain one 2 and the
    // slow one 1, whatever was stored before.
    const Case cases[] = {
        {"corridor_finish_fast.svg", 0, 3, 3}, {"corridor_finish.svg", 0, 2, 2}, {"corridor_finish_slow.svg", 0, 1, 1},
        {"corridor_finish.svg", 1, 2, 2},      {"corridor_finish.svg", 3, 2, 3}, {"corridor_finish_slow.svg", 2, 1, 2},
        {"corridor_finish_fast.svg", 2, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with " + std::to_string(c.storedBefore) + " stored");
        configuration->setLevelStars(0, 0, 0, c.storedBefore);
        GameLayer* layer = finish(c.file);
        EXPECT_EQ(configuration->getLevelStars(0, 0, 0), c.storedAfter);
        // About 186 frames. The result comes 3 s after the contact and can be a few frames late,
        // so the spare 0.1 s, six frames, covers it.
        frames(static_cast<int>(3.1f / FRAME));
        ASSERT_FALSE(host.results.empty());
        // The host keeps the results of the earlier rows too, so the last one is this run's.
        EXPECT_EQ(host.results.back().stars, c.earned);
        layer->removeFromParent();
    }
}

// Compares the full list of unlocked levels after each finish, so that a level unlocked by mistake
// shows as well as a missing one.
TEST_F(FinishTest, TheNextLevelIsUnlockedAcrossAStageBoundaryAndTheLastLevelUnlocksNothing) {
    GameConfiguration* configuration = GameConfiguration::get();
    const int stages = static_cast<int>(configuration->getStages(0).size());
    const int lastOfFirst = static_cast<int>(configuration->getLevels(0, 0).size()) - 1;
    const int lastStage = stages - 1;
    const int lastLevel = static_cast<int>(configuration->getLevels(0, lastStage).size()) - 1;
    // Walks stages and levels in ascending order, so the list can be compared directly with a
    // sorted one.
    auto unlocked = [&] {
        std::vector<std::pair<int, int>> all;
        for (int s = 0; s < stages; ++s)
            for (int l = 0; l < static_cast<int>(configuration->getLevels(0, s).size()); ++l)
                if (configuration->isLevelUnlocked(0, s, l)) all.emplace_back(s, l);
        return all;
    };
    // In a fresh data folder no level is reported as unlocked, not even the first; each entry
    // below therefore comes from a finish.
    ASSERT_TRUE(unlocked().empty());

    // Finishing level 1 unlocks level 2 of the same stage. Level 1 itself does not appear, though
    // it was just played.
    finish("corridor_finish.svg", 0, 1)->removeFromParent();
    EXPECT_EQ(unlocked(), (std::vector<std::pair<int, int>>{{0, 2}}));
    // After the last level of a stage the next one is the first of the following stage.
    finish("corridor_finish.svg", 0, lastOfFirst)->removeFromParent();
    EXPECT_EQ(unlocked(), (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));
    // There is no stage after the last one, so the list must come out unchanged.
    finish("corridor_finish.svg", lastStage, lastLevel)->removeFromParent();
    EXPECT_EQ(unlocked(), (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));
}

TEST_F(FinishTest, AFinishedRunIsSentOnlyWhileSignedIn) {
    // Signed out, but the run still stores its best time, which is why the next run on this level
    // is no new best.
    finish("corridor_finish.svg")->removeFromParent();
    EXPECT_EQ(host.uploads, 0);
    GameConfiguration::get()->setGoogleToken("token");
    finish("corridor_finish.svg")->removeFromParent();
    EXPECT_EQ(host.uploads, 1);  // every finish while signed in, record or not
    EXPECT_EQ(host.bestUploads, 0) << "the same time as the best stored before";
    // A level not finished before: a new best; the same run again beats nothing.
    finish("corridor_finish.svg", 0, 1)->removeFromParent();
    EXPECT_EQ(host.uploads, 2);
    EXPECT_EQ(host.bestUploads, 1);
    finish("corridor_finish.svg", 0, 1)->removeFromParent();
    EXPECT_EQ(host.uploads, 3);
    EXPECT_EQ(host.bestUploads, 1);
}

// Checks the sequence at four moments: the contact, one second later, the end of the glide and the
// result. Stage 2 and level 3 are two different numbers other than 0, so a swapped or missing
// value in the result would show.
TEST_F(FinishTest, TheFinishSequenceMovesThePlayerInGlidesToTheOverviewAndShowsTheResult) {
    GameLayer* layer = finish("corridor_finish.svg", 2, 3);
    const Vec2 finishCentre = layer->getFinishCentre();
    EXPECT_EQ(host.finishAnimationsStarted, 1);
    EXPECT_FALSE(layer->getBoostBar()->isVisible());
    EXPECT_FALSE(layer->getHalfScreenOverlay()->isVisible());
    EXPECT_FALSE(layer->getTimeLabel()->isVisible());
    const float time = layer->getFinalTime();

    frames(61);  // one second: the player is in the finish, shrunk away; the glide has begun
    EXPECT_NEAR(layer->getPlayer()->getPositionX(), finishCentre.x, 1e-3f);
    EXPECT_NEAR(layer->getPlayer()->getScale(), 0.f, 1e-6f);
    EXPECT_TRUE(layer->isFinishAnimationRunning());
    EXPECT_EQ(layer->getCurrentLevelTime(), time);  // the clock stopped at the finish
    // The drawn-once picture of the level is hidden while the glide runs; it takes the place of
    // the static node only at the end.
    EXPECT_FALSE(layer->getLevelNode()->getStaticSprite()->isVisible());

    frames(91);  // 1.5 s of glide: upright, the level centred, at the finish zoom, pre-rendered
    // The corridor's outline spans x -500 ... 6000 and y -400 ... 400: its centre is on the screen's.
    const Vec2 centre = layer->getWorldLayer()->convertToWorldSpace(Vec2(2750.f, 0.f));
    EXPECT_NEAR(centre.x, 640.f, 1e-3f);
    EXPECT_NEAR(centre.y, 360.f, 1e-3f);
    // The difference of two mapped points drops the camera's shift and leaves its turn and zoom:
    // no y part means upright, and the length is 100 times the zoom.
    const Vec2 axis = layer->getWorldLayer()->convertToWorldSpace(Vec2(2850.f, 0.f)) - centre;
    EXPECT_NEAR(axis.x, 100.f * layer->getLevelFinishZoom(), 1e-3f);
    EXPECT_NEAR(axis.y, 0.f, 1e-3f);
    EXPECT_FLOAT_EQ(layer->getWorldLayer()->getScale(), layer->getLevelFinishZoom());
    EXPECT_TRUE(layer->getLevelNode()->getStaticSprite()->isVisible());
    EXPECT_FALSE(layer->getLevelNode()->getStaticNode()->isVisible());
    EXPECT_TRUE(host.results.empty());

    // 3 s after the contact: the result.
    const int more = framesUntil([&] { return !host.results.empty(); }, 60);
    // 61 + 91 are 152 of the 180 frames in 3 s, so about 28 more are expected.
    EXPECT_NEAR(static_cast<float>(61 + 91 + more) * FRAME, 3.f, 3.5f * FRAME);  // each delay may end a frame late
    ASSERT_EQ(host.results.size(), 1u);
    const RunResult& result = host.results[0];
    EXPECT_EQ(result.stage, 2);
    EXPECT_EQ(result.level, 3);
    EXPECT_EQ(result.time, time);
    EXPECT_EQ(result.stars, 2);
    EXPECT_EQ(result.type, RecordType::NEW_RECORD);
    EXPECT_EQ(result.color, GameConfiguration::get()->getStageColor(2));
    ASSERT_NE(layer->getResultPopUp(), nullptr);
    // The node that the host returned is put into the layer itself.
    EXPECT_EQ(layer->getResultPopUp()->getParent(), layer);
    EXPECT_EQ(layer->getResultPopUp()->getLocalZOrder(), 10);
}

TEST_F(FinishTest, EveryViewOfTheGlideToTheOverviewIsCoveredByTheBackgroundOrItsPaperBeyond) {
    // A level far from the origin, zoomed out far: the overview reaches well beyond the background.
    GameLayer* layer = finish("far_corridor.svg");
    const Level* level = layer->getLevelNode();
    // The background is centred on the origin, so it reaches half its size to each side.
    const float half = static_cast<float>(level->getProceduralBackground()->getWorldSize()) * 0.5f;
    auto covered = [&](const Vec2& p) {
        if (std::fabs(p.x) <= half && std::fabs(p.y) <= half) return true;
        for (const engine::Sprite* piece : level->getCoverPieces())
            if (piece->getBoundingBox().containsPoint(p)) return true;
        return false;
    };
    // The four corners of the 1280 x 720 view and the middles of its top and bottom edges.
    const Vec2 corners[] = {{0.f, 0.f}, {1280.f, 0.f}, {0.f, 720.f}, {1280.f, 720.f}, {640.f, 0.f}, {640.f, 720.f}};
    bool beyondBackground = false;
    // One second of waiting, 1.5 s of glide (90 frames) and ten frames to spare, each checked on
    // its own.
    for (int i = 0; i < 60 + 100; ++i) {
        frame();
        for (const Vec2& corner : corners) {
            const Vec2 p = layer->getWorldLayer()->convertToNodeSpace(corner);
            beyondBackground = beyondBackground || std::fabs(p.x) > half || std::fabs(p.y) > half;
            EXPECT_TRUE(covered(p)) << "frame " << i << " at (" << p.x << ", " << p.y << ")";
        }
    }
    EXPECT_TRUE(beyondBackground);  // the case this is about
    // The glide ended on the centre of the corridor (x 8000 ... 14500) at its zoom.
    const Vec2 centre = layer->getWorldLayer()->convertToWorldSpace(Vec2(11250.f, 0.f));
    EXPECT_NEAR(centre.x, 640.f, 1e-2f);
    EXPECT_NEAR(centre.y, 360.f, 1e-2f);
    // At this zoom the view is 1280 / 0.2 = 6400 units wide, just short of the corridor's 6500.
    EXPECT_FLOAT_EQ(layer->getWorldLayer()->getScale(), 0.2f);
}

TEST_F(FinishTest, AWallTouchedInTheStepOfTheFinishDoesNotRestartTheRun) {
    // The finish circle and the wall inside it begin touching the sensor in the same step, and the
    // player then glides through the wall into the finish.
    GameLayer* layer = finish("finish_and_wall.svg");
    EXPECT_FALSE(layer->isPlayerCrashed());
    frames(static_cast<int>(3.1f / FRAME));
    EXPECT_FALSE(layer->isPlayerCrashed());
    // No stamps are due, so the wall did not even start an explosion.
    EXPECT_EQ(layer->getBurstsLeft(), 0);
    // Exactly one result: the sequence ran through once and was not begun again.
    EXPECT_EQ(host.results.size(), 1u);
    EXPECT_TRUE(layer->isLevelFinished());
}

TEST_F(FinishTest, ARestartFromTheResultShowsTheControlsAgainAndReadsNothingAgain) {
    GameLayer* layer = finish("corridor_finish.svg");
    // Counted before the result is shown, to compare after the restart: reading the level a second
    // time would add bodies.
    const int bodies = layer->getPhysicsWorld()->GetBodyCount();
    frames(static_cast<int>(3.1f / FRAME));
    ASSERT_NE(layer->getResultPopUp(), nullptr);
    // Holds a reference, so that the pop-up can still be asked for its parent after the layer has
    // let go of it.
    engine::RefPtr<engine::Node> popUp(layer->getResultPopUp());

    layer->reloadGame();
    EXPECT_EQ(popUp->getParent(), nullptr);
    EXPECT_EQ(layer->getResultPopUp(), nullptr);
    EXPECT_TRUE(layer->isPaused());
    EXPECT_FALSE(layer->isLevelFinished());
    EXPECT_FALSE(layer->isFinishAnimationRunning());
    EXPECT_EQ(layer->getPlayerTrail()->getChildrenCount(), 0u);
    EXPECT_EQ(layer->getPlayer()->getPosition(), Vec2(0.f, 0.f));
    EXPECT_EQ(layer->getPlayer()->getScale(), 1.f);
    EXPECT_FALSE(layer->getLevelNode()->getStaticSprite()->isVisible());
    EXPECT_TRUE(layer->getHalfScreenOverlay()->isVisible());
    EXPECT_EQ(layer->getPhysicsWorld()->GetBodyCount(), bodies);  // the level file was not read again
    const Vec2 drawn = layer->getWorldLayer()->convertToWorldSpace(layer->getPlayer()->getPosition());
    EXPECT_NEAR(drawn.x, 198.f, 1e-3f);

    layer->setPaused(false);
    EXPECT_TRUE(layer->getBoostBar()->isVisible());
    EXPECT_TRUE(layer->getTimeLabel()->isVisible());
    ASSERT_GT(framesUntil([&] { return layer->isLevelFinished(); }), 0);
    host.results.clear();
    ASSERT_GT(framesUntil([&] { return !host.results.empty(); }), 0);
    EXPECT_EQ(host.results.back().type, RecordType::FINISHED);  // the same time again
}

TEST_F(FinishTest, ARestartDuringTheFinishSequenceLeavesNothingOfItBehind) {
    GameLayer* layer = finish("corridor_finish.svg");
    // Half a second in, while the player is still moving into the finish and before the glide
    // begins.
    frames(30);
    layer->reloadGame();  // paused now: nothing runs into a second finish
    // Longer than the 3 s after which the result is due, so a delay left over from the sequence
    // would show itself here.
    frames(static_cast<int>(3.5f / FRAME));
    EXPECT_TRUE(host.results.empty());
    EXPECT_EQ(layer->getResultPopUp(), nullptr);
    EXPECT_FALSE(layer->isFinishAnimationRunning());
    EXPECT_EQ(layer->getPlayer()->getScale(), 1.f);
}

}  // namespace
