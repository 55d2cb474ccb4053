// The game scene: its timeline at a fixed frame time (loading screen, start menu, run), pause and
// resume, restarts, level changes and the ghost it keeps, with fakes in place of the in-level screens.

#include "game/Game.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/GameConfiguration.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/system/MessageBox.h"
#include "engine/system/QuitSignal.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "game/BuildProgressPacing.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"
#include "game/LevelScreens.h"
#include "game/Player.h"
#include "level/ProceduralBackground.h"
#include "support/LogCapture.h"

namespace {

using gametest::FRAME;

// Two samples of a straight path: t goes from 0 to 5 while x goes from 0 to 500, and y and r stay
// 0. The tests use it as a ghost that is accepted.
const std::string kGhost = R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false},{"t":5,"x":500,"y":0,"r":0,"b":false}]})";

// A menu that only counts what the scene does with it.
class FakeMenu : public engine::Node, public LevelMenu {
public:
    // The type is set after creation, because createAutoreleased is called without arguments. The
    // menu is autoreleased, so it lasts only if a parent takes it.
    static FakeMenu* create(LevelMenuType type) {
        FakeMenu* menu = engine::createAutoreleased<FakeMenu>();
        if (menu) menu->_type = type;
        return menu;
    }
    // The fake is node and menu in one, so the scene can add it as a child and the tests can ask
    // the same object whether it is visible.
    engine::Node* getNode() override { return this; }
    LevelMenuType getMenuType() const override { return _type; }
    engine::Widget* getPlayButton() const override { return nullptr; }
    void open() override { ++opens; }
    void close() override { ++closes; }
    int opens = 0;
    int closes = 0;

private:
    LevelMenuType _type = LevelMenuType::START;
};

// Stands in for the real screens and keeps a trace of each request. The tests read these lists and
// counters instead of looking at real menus and pop-ups.
class FakeScreens : public LevelScreens {
public:
    // The list only grows, so its size is the number of menus ever asked for. That is how the
    // tests prove that a second press or a key opened nothing new.
    LevelMenu* createMenu(Game&, LevelMenuType type) override {
        FakeMenu* menu = FakeMenu::create(type);
        menus.push_back(menu);
        return menu;
    }
    // The result is copied into the list, so it can still be read after a restart has removed the
    // pop-up. A filled list is also the sign that the run has reached its result.
    engine::Node* createResultPopUp(Game&, const RunResult& result) override {
        results.push_back(result);
        return engine::Node::create();
    }
    void updateRecord(const std::string&, const std::string&, const std::string&, float, const std::string&,
                      bool) override {
        ++uploads;
    }
    void leaveBrokenLevel(Game&) override { ++leftBroken; }

    std::vector<FakeMenu*> menus;  // not owned: only while they are in the scene
    std::vector<RunResult> results;
    int uploads = 0;
    int leftBroken = 0;
};

class GameSceneTest : public gametest::GameFixture {
protected:
    // The quit signal and the report setting are set through static or free functions and would
    // outlast the test. They are put back here because a failed ASSERT returns before a test's own
    // clean-up lines.
    void TearDown() override {
        engine::setQuitSignalForTesting(0);
        BuildProgressPacing::setShowEveryReport(false);
        gametest::GameFixture::TearDown();
    }
    // Only creates the scene and adds it. No frame has run yet, so the level is not built and
    // getGameLayer() is still null when this returns. World is fixed at 0.
    Game* startGame(const std::string& file = "corridor_finish.svg", int stage = 0, int level = 0) {
        Game* game = Game::create(0, stage, level, &screens, gametest::fixtureLevel(file));
        if (game) scene()->addChild(game);
        return game;
    }
    // From the scene's creation: the loading screen, then the start menu open.
    Game* startGameWithMenuOpen(const std::string& file = "corridor_finish.svg") {
        Game* game = startGame(file);
        // getMenu() is asked first, because menu() is null until the build has created a menu. The
        // result is not checked here, so a menu that never opens shows up in the caller's own
        // checks.
        framesUntil([&] { return game->getMenu() && menu()->opens == 1; }, 60);
        return game;
    }
    // Gives the newest menu only. Older entries may point at menus already destroyed, so their
    // fields must not be read through the list.
    FakeMenu* menu() const { return screens.menus.empty() ? nullptr : screens.menus.back(); }
    // From the start menu to the run going on.
    void play(Game* game) {
        game->startGame();
        // startGame() merely closes the menu and the run begins after a delay, so a caller that
        // went straight on would still find the layer paused.
        framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 60);
    }

    FakeScreens screens;
};

TEST_F(GameSceneTest, ShowsTheLoadingScreenThenTheLevelAndTheStartMenuAndRunsAfterPlay) {
    Game* game = startGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getGameLayer(), nullptr) << "the level is built on the next frame";
    EXPECT_EQ(game->getCurrentLevelTime(), 0.f);
    engine::Layer* loading = game->getLoadingLayer();
    EXPECT_EQ(loading->getName(), "loadingLayer");
    EXPECT_TRUE(loading->isVisible());
    const engine::Color3B stageColour = GameConfiguration::get()->getStageColor(0);
    EXPECT_EQ(game->getLoadingLabel()->getColor(), stageColour);
    EXPECT_EQ(game->getFlash()->getColor(), stageColour);
    EXPECT_EQ(game->getFlash()->getOpacity(), 0);
    EXPECT_FALSE(game->getPauseButton()->isVisible());

    // One frame builds the whole level. It comes out paused and hidden behind the loading screen,
    // and its menu exists but is neither visible nor open.
    frame();
    GameLayer* layer = game->getGameLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isPaused());
    EXPECT_FALSE(layer->isVisible());
    ASSERT_EQ(screens.menus.size(), 1u);
    EXPECT_EQ(menu()->getMenuType(), LevelMenuType::START);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(game->getPauseButton()->getColor(), layer->getGlobalColor());

    // 0.5 s after the level was built: the loading screen gives way, the menu opens.
    const int shown = framesUntil([&] { return layer->isVisible(); }, 60);
    // The count starts after the building frame. Time is measured in whole frames, so the
    // tolerance of one and a half frames allows for the rounding of the last one.
    EXPECT_NEAR(static_cast<float>(shown) * FRAME, Game::LOADING_TIME, 1.5f * FRAME);
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(menu()->isVisible());
    if (menu()->opens == 0) frame();  // the same 0.5 s, give or take the frame's rounding
    EXPECT_EQ(menu()->opens, 1);
    EXPECT_TRUE(game->getFlash()->isVisible()) << "fading out over the level";
    ASSERT_GT(framesUntil([&] { return !game->getFlash()->isVisible(); }, 60), 0) << "hidden once faded out";
    EXPECT_EQ(game->getFlash()->getOpacity(), 0);
    EXPECT_TRUE(layer->isPaused());
    // These frames run with the menu already open and the flash gone, so a level time of exactly 0
    // shows that the layer is truly paused and not just late.
    frames(10);
    EXPECT_EQ(layer->getCurrentLevelTime(), 0.f) << "nothing runs under the start menu";

    // Play: the menu closes, and the run begins 0.15 s later with the pause button.
    game->startGame();
    EXPECT_EQ(menu()->closes, 1);
    const int began = framesUntil([&] { return !layer->isPaused(); }, 60);
    EXPECT_NEAR(static_cast<float>(began) * FRAME, Game::MENU_REMOVE_DELAY, 1.5f * FRAME);
    EXPECT_EQ(game->getMenu(), nullptr);
    EXPECT_TRUE(game->getPauseButton()->isVisible());
    EXPECT_TRUE(game->getPauseButton()->isTouchEnabled());
    frames(3);
    // Three frames give exactly three frame times, so the frame that ended the pause adds nothing
    // to the level time.
    EXPECT_NEAR(game->getCurrentLevelTime(), 3 * FRAME, 1e-5f);
}

TEST_F(GameSceneTest, ThePauseButtonOpensOnePauseMenuAndResumeGoesOn) {
    Game* game = startGameWithMenuOpen();
    play(game);
    frames(5);
    const float before = game->getCurrentLevelTime();
    // The position is read while the button is still in use. The second tap then hits the same
    // spot, whatever state the first one left the button in.
    const engine::Vec2 pause = game->getPauseButton()->getPosition();
    tap(pause);
    tap(pause, 8);  // a second press before the menu shows
    ASSERT_EQ(screens.menus.size(), 2u) << "one pause menu only";
    EXPECT_EQ(menu()->getMenuType(), LevelMenuType::PAUSE);
    EXPECT_EQ(menu()->opens, 1);
    EXPECT_FALSE(game->getPauseButton()->isVisible());
    EXPECT_FALSE(game->getPauseButton()->isTouchEnabled());
    // A direct call must be ignored too while the pause menu is open. The count stays at 2: the
    // start menu and one pause menu.
    game->pauseGame();
    EXPECT_EQ(screens.menus.size(), 2u);
    frames(20);
    // Compared exactly: not one frame of level time was added since the value was read before the
    // first tap.
    EXPECT_EQ(game->getCurrentLevelTime(), before);

    game->resumeGame();
    ASSERT_GT(framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 30), 0);
    EXPECT_EQ(game->getMenu(), nullptr);
    // The frame that ends the pause may add no time itself, so one more is run before the time is
    // compared.
    frame();
    EXPECT_GT(game->getCurrentLevelTime(), before);
}

TEST_F(GameSceneTest, EscapeAndTheBackgroundPauseOnlyARunInProgress) {
    Game* game = startGameWithMenuOpen();
    // Under the start menu neither pauses anything nor opens another menu.
    input()->keyPressed(engine::KeyCode::ESCAPE);
    // The count of 1 is the start menu itself. A pause menu opened over it would make it 2.
    game->applicationDidEnterBackground();
    EXPECT_EQ(screens.menus.size(), 1u);

    // Play was just pressed: going to the background keeps the run paused, under a pause menu.
    game->startGame();
    frame();
    game->applicationDidEnterBackground();
    ASSERT_EQ(screens.menus.size(), 2u);
    EXPECT_EQ(menu()->getMenuType(), LevelMenuType::PAUSE);
    // These frames give the start menu's delayed removal time to come due. It must neither start
    // the run nor take away the pause menu that has replaced it, which is why getMenu() is checked
    // as well.
    frames(20);
    EXPECT_TRUE(game->getGameLayer()->isPaused()) << "the closing start menu must not start the run";
    EXPECT_EQ(game->getMenu(), menu());

    game->resumeGame();
    // The wait is for isRunInProgress(), since the next Escape has to meet a run that is really
    // going on. Pressed any earlier, it could be ignored as it was under the start menu.
    ASSERT_GT(framesUntil([&] { return game->isRunInProgress(); }, 30), 0);
    input()->keyPressed(engine::KeyCode::ESCAPE);
    ASSERT_EQ(screens.menus.size(), 3u);
    EXPECT_EQ(menu()->getMenuType(), LevelMenuType::PAUSE);
    game->resumeGame();
    ASSERT_GT(framesUntil([&] { return game->isRunInProgress(); }, 30), 0);

    game->applicationDidEnterBackground();
    // The four menus are the start menu, the pause after Play, the one from Escape and this one
    // from the background.
    ASSERT_EQ(screens.menus.size(), 4u);
    EXPECT_TRUE(game->getGameLayer()->isPaused());

    // After the finish nothing pauses.
    game->resumeGame();
    // The run now goes on to its end. From here on neither Escape nor the background adds a fifth
    // menu.
    ASSERT_GT(framesUntil([&] { return game->getGameLayer()->isLevelFinished(); }), 0);
    input()->keyPressed(engine::KeyCode::ESCAPE);
    game->applicationDidEnterBackground();
    EXPECT_EQ(screens.menus.size(), 4u);
}

TEST_F(GameSceneTest, ARestartFromTheResultBuildsANewStartMenuWithTheGhostStillChosen) {
    Game* game = startGameWithMenuOpen();
    // The ghost is chosen under the start menu, before the run. Its time of 99.5 is far slower
    // than this short run, so the result has a rival to beat.
    game->setGhost("Alice", "99.5", kGhost);
    ASSERT_TRUE(game->hasGhost());
    EXPECT_EQ(game->getGhost(), Record("0", "Alice", "", "", "", "99.5", kGhost));
    play(game);
    ASSERT_GT(framesUntil([&] { return !screens.results.empty(); }), 0);
    EXPECT_EQ(screens.results[0].ghostOwner, "Alice");
    // Beating a rival gives RECORD_BROKEN even when the time is also a new best, so this value
    // proves that the ghost's time reached the scoring.
    EXPECT_EQ(screens.results[0].type, RecordType::RECORD_BROKEN);
    EXPECT_FALSE(game->getPauseButton()->isVisible()) << "gone with the finish sequence";

    // No frame runs between this call and the checks below. With the development interface off,
    // the restart keeps the built level and opens the new start menu at once, without a loading
    // screen.
    game->reloadGame();
    ASSERT_EQ(screens.menus.size(), 2u);
    EXPECT_EQ(menu()->getMenuType(), LevelMenuType::START);
    EXPECT_EQ(menu()->opens, 1);
    EXPECT_EQ(game->getMenu(), menu());
    GameLayer* layer = game->getGameLayer();
    EXPECT_EQ(layer->getResultPopUp(), nullptr);
    EXPECT_TRUE(layer->isPaused());
    EXPECT_EQ(layer->getCurrentLevelTime(), 0.f);
    EXPECT_TRUE(game->hasGhost());
    EXPECT_TRUE(layer->isGhostActive());
    EXPECT_EQ(layer->getGhostRecord().getName(), "Alice");
}

TEST_F(GameSceneTest, AChangeOfLevelShowsTheLoadingScreenInTheNewColourAndDropsTheGhost) {
    Game* game = startGameWithMenuOpen();
    game->setGhost("Alice", "9", kGhost);
    // The old layer, menu and ghost must be gone when this call returns, since the checks up to
    // the next frame() see the scene before the new level is built.
    game->changeLevel(1, 2);
    EXPECT_EQ(game->getStage(), 1);
    EXPECT_EQ(game->getLevelCode(), 2);
    EXPECT_EQ(game->getWorld(), 0);
    EXPECT_FALSE(game->hasGhost());
    EXPECT_EQ(game->getGhost(), Record());
    EXPECT_EQ(game->getGameLayer(), nullptr);
    EXPECT_EQ(game->getMenu(), nullptr);
    EXPECT_EQ(game->getCurrentLevelTime(), 0.f);
    EXPECT_TRUE(game->getLoadingLayer()->isVisible());
    const engine::Color3B colour = GameConfiguration::get()->getStageColor(1);
    EXPECT_EQ(game->getLoadingLabel()->getColor(), colour);
    EXPECT_EQ(game->getFlash()->getColor(), colour);

    frame();
    GameLayer* layer = game->getGameLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getStage(), 1);
    EXPECT_EQ(layer->getLevel(), 2);
    EXPECT_FALSE(layer->isGhostActive());
    // The new start menu was created with the level in the frame above, so menu() no longer gives
    // the removed one and its counter may be read.
    ASSERT_GT(framesUntil([&] { return menu()->opens == 1; }, 60), 0);
    EXPECT_EQ(menu()->getMenuType(), LevelMenuType::START);
    EXPECT_FALSE(game->getLoadingLayer()->isVisible());
}

TEST_F(GameSceneTest, ARejectedGhostLeavesNoneAndTheResultNamesNoOwner) {
    Game* game = startGameWithMenuOpen();
    game->setGhost("Alice", "9", "not a ghost");
    EXPECT_FALSE(game->hasGhost());
    EXPECT_EQ(game->getGhost(), Record());
    // A valid ghost this time, so that removeGhost() has something to remove. It has to leave the
    // layer as well as the scene, or the run would still name Alice as the owner.
    game->setGhost("Alice", "0.5", kGhost);
    ASSERT_TRUE(game->hasGhost());
    game->removeGhost();
    EXPECT_FALSE(game->getGameLayer()->isGhostActive());
    play(game);
    ASSERT_GT(framesUntil([&] { return !screens.results.empty(); }), 0);
    EXPECT_EQ(screens.results[0].ghostOwner, "");
    EXPECT_EQ(screens.results[0].type, RecordType::NEW_RECORD) << "no friend was beaten";
}

TEST_F(GameSceneTest, TheHelpShowsTheControlsItExplains) {
    Game* game = startGameWithMenuOpen();
    // Called under the start menu, where no run has shown the pause button yet. The help turns on
    // both the button and the layer's boost bar, and hideInterface() has to take both away again.
    game->showInterface();
    EXPECT_TRUE(game->getPauseButton()->isVisible());
    EXPECT_TRUE(game->getGameLayer()->getBoostBar()->isVisible());
    game->hideInterface();
    EXPECT_FALSE(game->getPauseButton()->isVisible());
    EXPECT_FALSE(game->getGameLayer()->getBoostBar()->isVisible());
}

TEST_F(GameSceneTest, BuildingTheLevelFreesTheMenuSheetAndKeepsTheInGameFrames) {
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    // This local name hides the fixture's frames(n) within the test, so only frame() can be used
    // below.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    const std::string menuTexture = getCompressedTexturePath("UserInterface/menu");
    // The menus were shown before: their sheet took over the names both sheets have.
    ASSERT_TRUE(frames->addSpriteFramesWithFile("UserInterface/menu.plist", menuTexture));
    // These checks set the starting point. If the menu sheet had not been loaded, finding it gone
    // later would prove nothing. The shared name loadingicon.png has to point at the menu texture
    // first.
    ASSERT_NE(textures->getTextureForKey(menuTexture), nullptr);
    ASSERT_NE(frames->getSpriteFrameByName("stagecontent0.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("loadingicon.png")->getTexture(), textures->getTextureForKey(menuTexture));

    startGame();
    frame();
    EXPECT_EQ(textures->getTextureForKey(menuTexture), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("stagecontent0.png"), nullptr);
    engine::SpriteFrame* shared = frames->getSpriteFrameByName("loadingicon.png");
    ASSERT_NE(shared, nullptr) << "a frame of both sheets is there for the level's screens";
    // Dropping the menu's frames alone would also drop the names that both sheets share. The
    // shared frame must therefore be there again and point at the in-game texture, not at the
    // freed one.
    EXPECT_EQ(shared->getTexture(), textures->getTextureForKey(getCompressedTexturePath("UserInterface/ingame")));
}

TEST_F(GameSceneTest, TheLoadingScreenLeavesTheSharedBackgroundWhereItIs) {
    // The screen being replaced (a menu) still shows the shared background until the switch.
    ProceduralBackground* shared = ProceduralBackground::getOrCreateGlobalBackground(true);
    engine::Node* menu = engine::Node::create();
    menu->addChild(shared);
    scene()->addChild(menu);
    Game* game = startGame();
    // A node has one parent at a time, so a loading screen that used the shared background would
    // have had to take it from the menu.
    EXPECT_EQ(shared->getParent(), menu);
    EXPECT_EQ(game->getLoadingLayer()->getChildrenCount(), 2u) << "its own copy and the text";
    menu->removeFromParent();
}

TEST_F(GameSceneTest, WithTheDevelopmentInterfaceARestartReadsTheLevelFileAgain) {
    // A level author edits the file while the level is open: with the development interface the restart
    // builds the edited level; without it the run starts again as it was read.
    for (const char* enabled : {"1", "0"}) {
        // The entry is rewritten with the value of this pass: "1" turns the 0 into a 1, and "0"
        // puts the same text back. The object is held until the pass ends.
        auto configuration =
            gametest::configure({{"<DevelopmentUIEnabled>0<", std::string("<DevelopmentUIEnabled>") + enabled + "<"}});
        const std::string file = engine::test::makeTempDir("game-edited-level") + "/level.svg";
        // The test edits a copy, so the fixture file stays as it is. Overwriting lets the second
        // pass begin with the unedited level even if the first pass left its file in the same
        // place.
        std::filesystem::copy_file(gametest::fixtureLevel("corridor_finish.svg"), file,
                                   std::filesystem::copy_options::overwrite_existing);
        Game* game = Game::create(0, 0, 0, &screens, file);
        ASSERT_NE(game, nullptr);
        scene()->addChild(game);
        framesUntil([&] { return game->getMenu() && menu()->opens == 1; }, 60);
        play(game);
        ASSERT_GT(framesUntil([&] { return !screens.results.empty(); }), 0) << enabled;
        // The reference keeps the first layer alive after the restart. Without it a new layer
        // could get the same address, and comparing the two pointers would say nothing.
        const engine::RefPtr<GameLayer> first(game->getGameLayer());

        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string start = R"(<game x="0" y="0")";
        // Without this check a changed fixture would make replace() throw an out-of-range
        // exception instead of failing with a clear message.
        ASSERT_NE(text.find(start), std::string::npos);
        text.replace(text.find(start), start.size(), R"(<game x="200" y="50")");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the restart can read the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        game->reloadGame();
        if (std::string(enabled) == "1") {
            EXPECT_EQ(game->getGameLayer(), nullptr) << "the old run is gone";
            EXPECT_TRUE(game->getLoadingLayer()->isVisible());
            // With the development interface the restart goes through the loading screen like a
            // first start, so the edited level exists only after this frame.
            frame();
            ASSERT_NE(game->getGameLayer(), nullptr);
            EXPECT_NE(game->getGameLayer(), first.get());
            EXPECT_EQ(game->getGameLayer()->getPlayer()->getPosition(), engine::Vec2(200.f, 50.f));
        } else {
            EXPECT_EQ(game->getGameLayer(), first.get());
            // The file now says x 200 and y 50, but the player is back at the start that was read
            // first, so the file was not read again.
            EXPECT_EQ(game->getGameLayer()->getPlayer()->getPosition(), engine::Vec2(0.f, 0.f));
        }
        ASSERT_GT(framesUntil([&] { return game->getMenu() && menu()->opens == 1; }, 60), 0) << enabled;
        EXPECT_EQ(menu()->getMenuType(), LevelMenuType::START);
        game->removeFromParent();
        // The next pass waits until this list is no longer empty. A result left over from this
        // pass would end that wait before the run had finished.
        screens.results.clear();
    }
}

TEST_F(GameSceneTest, ALevelThatCannotBePlayedIsLeftForTheMenusWithTheReason) {
    Game* game = startGame("start_in_finish.svg");
    ASSERT_NE(game, nullptr);
    // Creating the scene succeeds even for this level. The start position is found to be
    // impossible only during the build, one frame later.
    frame();
    EXPECT_EQ(game->getGameLayer(), nullptr);
    EXPECT_EQ(screens.leftBroken, 1);
    EXPECT_TRUE(screens.menus.empty());
    bool told = false;
    for (const auto& box : engine::shownMessageBoxes()) {
        // One matching box among those shown is enough. The text is searched for the reason, so
        // other words around it do not matter.
        told = told || (box.title == "Level loading failed" &&
                        box.text.find("This level cannot be played:\nStart position (0, 0) touches the finish "
                                      "circle") != std::string::npos);
    }
    EXPECT_TRUE(told) << "the player is told why";
}

TEST_F(GameSceneTest, AQuitSignalDuringTheBuildLeavesTheLevelWithoutAComplaint) {
    // Set before the scene exists, so the signal is already pending when the build begins in the
    // frame below.
    engine::setQuitSignalForTesting(SIGTERM);
    Game* game = startGame("slalom.svg");
    ASSERT_NE(game, nullptr);
    frame();
    engine::setQuitSignalForTesting(0);
    // The layer is missing just as with a broken level, so the checks that follow are what tell
    // the two cases apart: no call to leave the level and no message box.
    EXPECT_EQ(game->getGameLayer(), nullptr);
    EXPECT_EQ(screens.leftBroken, 0) << "the application is ending: nowhere to go";
    EXPECT_TRUE(engine::shownMessageBoxes().empty());
}

TEST_F(GameSceneTest, TheLoadingScreenShowsTheProgressOfTheBuild) {
    // The build's reports are normally paced. Showing every one makes the log lines and the count
    // of progress frames independent of how fast the machine builds the level.
    BuildProgressPacing::setShowEveryReport(true);
    Game* game = startGame("slalom.svg");
    ASSERT_NE(game, nullptr);
    const std::string loading = game->getLoadingLabel()->getString();
    const uint64_t framesBefore = engine::Director::getInstance()->getTotalFrames();
    {
        // The capture covers this one frame, so both the 0 % and the 100 % line must come from the
        // same build.
        testsupport::LogCapture log;
        frame();
        EXPECT_TRUE(log.contains("Loading the level: 0 %"));
        EXPECT_TRUE(log.contains("Loading the level: 100 %"));
    }
    BuildProgressPacing::setShowEveryReport(false);
    ASSERT_NE(game->getGameLayer(), nullptr);
    EXPECT_GE(game->getProgressFramesShown(), 3);
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), framesBefore) << "progress frames are no frames";
    EXPECT_EQ(game->getLoadingLabel()->getString(), loading) << "the percent goes with the build";

    LevelBuildProgress progress;
    progress.fraction = 0.426f;
    // The percent is cut, not rounded: 0.426 is 42.6 percent and shows as 42. A fraction above 1
    // is held at 100.
    EXPECT_EQ(BuildProgressPacing::percent(progress), "42 %");
    progress.fraction = 1.5f;
    EXPECT_EQ(BuildProgressPacing::percent(progress), "100 %");
}

TEST_F(GameSceneTest, ALevelTheCatalogueDoesNotHaveMakesNoScene) {
    // No level file is given here, unlike in startGame(). A stage of 99, a level of -1 and a world
    // of 3 each have to give null before any scene is made.
    EXPECT_EQ(Game::create(0, 99, 0, &screens), nullptr);
    EXPECT_EQ(Game::create(0, 0, -1, &screens), nullptr);
    EXPECT_EQ(Game::scene(3, 0, 0, &screens), nullptr);
}

}  // namespace
