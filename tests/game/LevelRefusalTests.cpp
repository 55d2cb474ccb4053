// What the game does with a level it cannot play, and with the build of a level: the layer is not
// made and the host hears why; a finish at 0 s is never kept; the build's progress reaches the host,
// which may stop it, and so does a quit signal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "app/GameConfiguration.h"
#include "engine/system/QuitSignal.h"
#include "engine/text/Label.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"
#include "game/LevelHost.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class LevelRefusalTest : public gametest::GameFixture {
protected:
    // Both settings are global, not part of the fixture. A quit signal left set would stop the
    // level builds of later tests.
    void TearDown() override {
        engine::setQuitSignalForTesting(0);
        LevelHost::setShowEveryProgressReport(false);
        gametest::GameFixture::TearDown();
    }
};

TEST_F(LevelRefusalTest, ALevelWhoseEveryRunBreaksAtTheStartIsNotPlayed) {
    // A folder that carries a level file's name, so the refusal has to come from trying to read it
    // and not from its extension.
    const std::string folder = engine::test::makeTempDir("refused-level") + "/level.svg";
    std::filesystem::create_directory(folder);
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {gametest::fixtureLevel("start_on_wall.svg"), "from a wall, closer than the player's radius"},
        {gametest::fixtureLevel("start_in_finish.svg"), "touches the finish circle"},
        {folder, "SVG: Couldn't read the file: it is a folder"},
    };
    GameConfiguration* configuration = GameConfiguration::get();
    for (const auto& c : cases) {
        // The host is shared by all cases, and ElementsAre with one matcher demands exactly one
        // refusal, so those of the case before must go.
        host.refusal.clear();
        EXPECT_EQ(GameLayer::create(0, 0, 0, &host, c.file), nullptr) << c.file;
        EXPECT_THAT(host.refusal, ElementsAre(HasSubstr(c.reason))) << c.file;
    }
    // A refused level must leave no trace in the stored results.
    EXPECT_EQ(configuration->getLevelTime(0, 0, 0), 0.f);
    EXPECT_EQ(configuration->getLevelStars(0, 0, 0), 0);
}

TEST_F(LevelRefusalTest, AFinishAtZeroSecondsIsNeverStoredOrSent) {
    GameConfiguration* configuration = GameConfiguration::get();
    // With the token set, the same setup does upload once at the end of this test, so the zero
    // uploads before that come from the 0 s time alone.
    configuration->setGoogleToken("token");
    GameLayer* layer = startRun("corridor_finish.svg", 0, 1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getCurrentLevelTime(), 0.f);
    // Called directly, before any frame has run, so the level finishes with its clock still at 0.
    layer->levelFinished();
    EXPECT_TRUE(layer->isLevelFinished());
    EXPECT_EQ(host.uploads, 0);
    EXPECT_EQ(configuration->getLevelTime(0, 0, 1), 0.f);
    EXPECT_EQ(configuration->getLevelStars(0, 0, 1), 0);
    EXPECT_EQ(configuration->getGhost(0, 0, 1), "");
    // The run was on level 1, so index 2 is the next level, which a finish that doesn't count must
    // not unlock.
    EXPECT_FALSE(engine::UserDefault::getInstance()->hasKey(GameConfiguration::levelKey(0, 0, 2) + "_unlocked"));
    // The next run that really drives to the finish counts as ever.
    layer->reloadGame();
    layer->setPaused(false);
    ASSERT_GT(framesUntil([&] { return layer->isLevelFinished(); }), 0);
    EXPECT_GT(configuration->getLevelTime(0, 0, 1), 1.f);
    EXPECT_EQ(host.uploads, 1);
}

TEST_F(LevelRefusalTest, TheHostFollowsTheBuildAndMayStopIt) {
    GameLayer* layer = GameLayer::create(0, 0, 0, &host, gametest::fixtureLevel("slalom.svg"));
    ASSERT_NE(layer, nullptr);
    scene()->addChild(layer);
    // At least a first report at 0, something in between and a final DONE at 1.
    ASSERT_GE(host.progress.size(), 3u);
    EXPECT_EQ(host.progress.front().fraction, 0.f);
    EXPECT_EQ(host.progress.back().phase, LevelBuildProgress::Phase::DONE);
    EXPECT_EQ(host.progress.back().fraction, 1.f);

    host.progress.clear();
    // The host now asks to stop at the first report, so exactly one arrives. A null layer alone
    // doesn't tell a stop from a refusal; the empty refusal list does.
    host.stopBuild = true;
    EXPECT_EQ(GameLayer::create(0, 0, 0, &host, gametest::fixtureLevel("slalom.svg")), nullptr);
    EXPECT_EQ(host.progress.size(), 1u) << "nothing more after the stop";
    EXPECT_THAT(host.refusal, IsEmpty()) << "a stopped build is no refused level";
}

TEST_F(LevelRefusalTest, AQuitSignalStopsTheBuild) {
    engine::setQuitSignalForTesting(SIGTERM);
    EXPECT_EQ(GameLayer::create(0, 0, 0, &host, gametest::fixtureLevel("slalom.svg")), nullptr);
    // The signal has to be looked at before the first report, otherwise the host would have one
    // entry here.
    EXPECT_THAT(host.progress, IsEmpty()) << "stopped before the host heard anything";
    // A stopped build yields no host at all, unlike a refused level, for which the host is still
    // made so that it can show the reason.
    EXPECT_EQ(LevelHost::create(0, 0, 0, gametest::fixtureLevel("slalom.svg")), nullptr);
}

TEST_F(LevelRefusalTest, TheLevelHostShowsWhyALevelCannotBePlayed) {
    LevelHost* levelHost = LevelHost::create(0, 0, 0, gametest::fixtureLevel("start_in_finish.svg"));
    ASSERT_NE(levelHost, nullptr);
    scene()->addChild(levelHost);
    // A host can exist without a layer, so code that uses getGameLayer() has to expect null.
    EXPECT_EQ(levelHost->getGameLayer(), nullptr);
    EXPECT_THAT(levelHost->getRefusal(), ElementsAre(HasSubstr("touches the finish circle")));
    // The text of all direct child labels is joined, so the check doesn't depend on which label
    // holds the message.
    std::string shown;
    for (engine::Node* child : levelHost->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) shown += label->getString();
    }
    EXPECT_THAT(shown, HasSubstr("This level can't be played:\nStart position (0, 0) touches the finish circle"));
    // The key handler must cope with the missing layer; getting through the press and two frames
    // is the whole check.
    input()->keyPressed(engine::KeyCode::ENTER);  // nothing to play again
    frames(2);
}

TEST_F(LevelRefusalTest, TheLevelHostDrawsTheProgressOfTheBuild) {
    // The count of at least three frames below relies on each report being drawn. TearDown()
    // switches this off again.
    LevelHost::setShowEveryProgressReport(true);
    // The progress is drawn while create() is still running, so the total is taken before it and
    // compared afterwards.
    const uint64_t framesBefore = engine::Director::getInstance()->getTotalFrames();
    LevelHost* levelHost = LevelHost::create(0, 0, 0, gametest::fixtureLevel("slalom.svg"));
    ASSERT_NE(levelHost, nullptr);
    scene()->addChild(levelHost);
    EXPECT_GE(levelHost->getProgressFramesShown(), 3);
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), framesBefore) << "progress frames are no frames";

    LevelBuildProgress progress;
    // The percentage is cut off, not rounded: 0.426 is 42.6 % and shows as 42. That way 100 %
    // appears only once the build is complete.
    progress.fraction = 0.426f;
    EXPECT_EQ(LevelHost::progressText(progress), "Loading the level: 42 %");
    progress.fraction = 1.f;
    EXPECT_EQ(LevelHost::progressText(progress), "Loading the level: 100 %");
}

}  // namespace
