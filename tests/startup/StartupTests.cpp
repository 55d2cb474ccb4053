// Start-up arithmetic and the splash screen's timeline.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/base/OptionParser.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/system/UserDefault.h"
#include "ingame/IngameServices.h"
#include "level/ProceduralBackground.h"
#include "menu/ItemGrid.h"
#include "menu/LevelScroll.h"
#include "menu/MainMenu.h"
#include "menu/MenuBar.h"
#include "menu/SpriteButton.h"
#include "startup/GameApplication.h"
#include "startup/SplashScreen.h"
#include "support/TestSupport.h"

namespace {

// The width is fixed at 1280 and the height is 1280 divided by the frame's width-to-height ratio.
// 1024x768 has a ratio of 4/3 and gives 960. The portrait frame 720x1280 has a ratio of 0.5625 and
// gives about 2275.6, so a tall window gets a tall design area rather than a narrower one.
TEST(DesignResolution, WidthIsAlways1280AndHeightFollowsTheAspectRatio) {
    struct Case {
        float fw, fh, height;
    } cases[] = {{1024, 768, 960}, {1920, 1080, 720}, {1280, 720, 720}, {720, 1280, 1280.f / (720.f / 1280.f)}};
    for (const Case& c : cases) {
        engine::Size design = GameApplication::designResolutionFor({c.fw, c.fh});
        // The width is compared exactly because it must not depend on the frame at all, while the
        // height passes through a division and is allowed float rounding.
        EXPECT_EQ(design.width, 1280.f) << c.fw << "x" << c.fh;
        EXPECT_FLOAT_EQ(design.height, c.height) << c.fw << "x" << c.fh;
    }
    // Single precision, quotient first: 1280 / (1000 / 777), not 1280 * 777 / 1000.
    EXPECT_EQ(GameApplication::designResolutionFor({1000, 777}).height, 1280.f / (1000.f / 777.f));
}

TEST(Splash, FadesTheLogoPreparesTheBackgroundAndHandsOverAfterThreeAndAHalfSeconds) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::UserDefault::setDataDirectory(engine::test::makeTempDir("startup-splash"));
    engine::Director* director = engine::Director::getInstance();

    int menusMade = 0;
    // The splash gets a factory for the next scene instead of the scene itself. The lambda holds
    // menusMade by reference, so the counter has to live as long as the splash can still call it.
    // The count shows later that the handover ran once and not on each frame.
    engine::Scene* scene = SplashScreen::scene([&menusMade] {
        ++menusMade;
        return MainMenu::scene(MenuServices{});
    });
    // The counts are asserted before the children are indexed, since reading past the end would
    // crash the test program instead of failing this one test.
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* splash = dynamic_cast<SplashScreen*>(scene->getChildren()[0]);
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->getChildrenCount(), 2u);
    EXPECT_NE(dynamic_cast<engine::LayerColor*>(splash->getChildren()[0]), nullptr);
    EXPECT_EQ(splash->getChildren()[0]->getLocalZOrder(), 0);
    auto* logo = dynamic_cast<engine::Sprite*>(splash->getChildren()[1]);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getLocalZOrder(), 1);
    // The logo starts fully transparent. Were it visible here, it would flash up before the
    // fade-in.
    EXPECT_EQ(logo->getOpacity(), 0);
    engine::Size visible = director->getVisibleSize();
    EXPECT_EQ(logo->getPosition(), engine::Vec2(visible.width * 0.5f, visible.height * 0.5f + 50.f));
    // The sprite holds the logo; the cache does not.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(SplashScreen::LOGO_PATH), nullptr);
    // Fails if the sprite carries the error texture. If that texture is not in the cache, the
    // lookup gives null and the line still requires the logo to have some texture.
    EXPECT_NE(logo->getTexture(), director->getTextureCache()->getTextureForKey(ERROR_TEXTURE_PATH));

    const float dt = 0.05f;
    // Every mainLoop now advances the game by 0.05 s, however long the frame really takes, so the
    // opacities below do not depend on the machine's speed.
    director->setFixedDeltaTime(dt);
    director->runWithScene(scene);
    auto runFor = [&](float seconds) {
        // Adding 0.5 rounds to the nearest frame count. A float quotient such as 1.4 / 0.05 may
        // land just under 28, and plain truncation would then drop a frame. The four calls give
        // 10, 30, 28 and 16 frames.
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) director->mainLoop();
    };
    // Running the scene is not enough to make the background; a frame has to pass first. The
    // background is shared by the whole process, so this also requires that no test run earlier in
    // the same process has left one behind.
    ASSERT_FALSE(ProceduralBackground::hasGlobalBackground());
    runFor(0.5f);
    // The shared background was made on the first frame, for the menus to take.
    ASSERT_TRUE(ProceduralBackground::hasGlobalBackground());
    // No parent yet: the background exists but is not part of the splash, which leaves it free to
    // be added to the menu.
    EXPECT_EQ(ProceduralBackground::getOrCreateGlobalBackground(false)->getParent(), nullptr);
    // A linear fade over one second would be near 127 after 0.5 s. One frame changes that by about
    // 13, so the bounds allow roughly two frames either way.
    EXPECT_GT(logo->getOpacity(), 100);
    EXPECT_LT(logo->getOpacity(), 155);
    runFor(1.5f);  // 2.0 s: shown in full
    EXPECT_EQ(logo->getOpacity(), 255);
    runFor(1.4f);  // 3.4 s: fading out, still the splash
    // After 68 frames the handover at 3.5 s is still two frames away, so the running scene must be
    // the one the test started with.
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_LT(logo->getOpacity(), 40);
    runFor(0.8f);  // 4.2 s: the 0.5 s transition is over
    // The transition ends at about 3.5 + 0.5 = 4.0 s, and 4.2 s leaves four frames to spare, so
    // this is the menu's scene. The splash may have been released by now: scene is only compared
    // as a pointer, and splash and logo are not used again.
    engine::Scene* running = director->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running, scene);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    auto* menu = dynamic_cast<MainMenu*>(running->getChildren()[0]);
    ASSERT_NE(menu, nullptr) << "the splash hands over to the main menu";
    EXPECT_EQ(menusMade, 1);
    EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN);
    EXPECT_NE(menu->getMainScreen(), nullptr);
    // The menu took the shared background the splash prepared.
    EXPECT_EQ(ProceduralBackground::getOrCreateGlobalBackground(false)->getParent(), menu);

    // The director is shared with the other tests, so the fixed step is taken back and an empty
    // scene replaces the menu. The extra mainLoop lets that replacement happen before the test
    // returns.
    director->setFixedDeltaTime(0.f);
    director->replaceScene(engine::Scene::create());
    director->mainLoop();
}

// The setting and the background's flag are opposites: pre-rendering on means the whole background
// is not rendered. Both directions are tried, since a listener that ignored its value would still
// pass one of them.
TEST(Startup, TheLaunchWiresThePreRenderSettingToTheSharedBackground) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::UserDefault::setDataDirectory(engine::test::makeTempDir("startup-wiring"));
    // Drops an instance that an earlier test may have left, so the settings are opened anew after
    // the directory has been set.
    engine::UserDefault::destroyInstance();
    GameApplication application;
    ASSERT_TRUE(application.applicationDidFinishLaunching());
    GameConfiguration* configuration = GameConfiguration::get();
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    configuration->setPreRenderBackground(false);
    EXPECT_TRUE(background->isRenderWholeBackground());
    configuration->setPreRenderBackground(true);
    EXPECT_FALSE(background->isRenderWholeBackground());

    // The configuration outlives this test's application, so the listener installed by the launch
    // is removed before the application goes out of scope.
    configuration->setPreRenderBackgroundListener(nullptr);
    engine::Director* director = engine::Director::getInstance();
    director->replaceScene(engine::Scene::create());
    director->mainLoop();
    engine::UserDefault::destroyInstance();
}

// The application is only constructed here, not launched, and no frame runs: the scenes have to be
// complete as soon as the navigation returns them.
TEST(Startup, TheWaysOutOfALevelLeadIntoTheMenus) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::UserDefault::setDataDirectory(engine::test::makeTempDir("startup-navigation"));
    engine::UserDefault::destroyInstance();
    GameApplication application;
    GameNavigation& navigation = application.getNavigation();
    const engine::Color3B color(30, 60, 90);

    engine::Scene* levels = navigation.createLevelSelectionScene(2, 4, color);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->getChildrenCount(), 1u);
    auto* menu = dynamic_cast<MainMenu*>(levels->getChildren()[0]);
    ASSERT_NE(menu, nullptr);
    // For the arguments (2, 4) the menu must open on the level scroll, report stage 4 and already
    // have its grid on page 1.
    EXPECT_EQ(menu->getMenuCode(), LEVEL_SCROLL);
    EXPECT_EQ(menu->getCurrentStage(), 4);
    ASSERT_NE(menu->getLevelScroll(), nullptr);
    EXPECT_EQ(menu->getLevelScroll()->getGrid()->getCurrentPage(), 1);

    engine::Scene* title = navigation.createMainMenuScene();
    ASSERT_NE(title, nullptr);
    auto* titleMenu = dynamic_cast<MainMenu*>(title->getChildren()[0]);
    ASSERT_NE(titleMenu, nullptr);
    EXPECT_EQ(titleMenu->getMenuCode(), MAIN_SCREEN);

    // The navigation hands out a more general type, so the cast proves which bar was built. The
    // colour is checked on the bar and on its button, since the bar has to pass it on.
    auto* bar = dynamic_cast<MenuBar*>(navigation.createMenuBar(color));
    ASSERT_NE(bar, nullptr) << "the in-level menu gets the menus' settings tab";
    EXPECT_EQ(bar->getMenuColor(), color);
    EXPECT_EQ(bar->getSettingsButton()->getColor(), color);
    // Nothing above was run or retained, so emptying the pool lets the scenes and the bar go.
    // Their pointers must not be used after this.
    engine::AutoreleasePool::current().clear();
    engine::UserDefault::destroyInstance();
}

}  // namespace

namespace {

// The game's command line as main() reads it.
struct CommandLine {
    GameOptions options;
    engine::OptionParser parser{"inkstride", GameApplication::SYNOPSIS};
    // Parsing writes its results into options, so parser and options belong together and each
    // parse that should start from the defaults needs a CommandLine of its own.
    CommandLine() { GameApplication::declareOptions(parser, options); }
};

TEST(GameOptions, TheUsageListsEveryOptionOfTheGameAndTheEngine) {
    CommandLine line;
    const std::string usage = line.parser.usage();
    for (const char* option : {"--headless", "--size WxH", "--frames N", "--fixed-dt S", "--seed N", "--script FILE",
                               "--screenshot FILE", "--data DIR", "--assets DIR", "--language XX", "--server URL",
                               "--demo NAME", "--level STAGE LEVEL", "--drive [PRESET]", "--help"}) {
        // The two leading spaces and the trailing one tie the match to an indented entry with its
        // complete argument text. An option merely mentioned inside another one's description, or
        // one with a longer argument list, is less likely to pass.
        EXPECT_NE(usage.find(std::string("  ") + option + " "), std::string::npos) << option << "\n" << usage;
    }
}

TEST(GameOptions, TheGamesOwnOptionsAreCheckedWhenRead) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // empty: accepted
    };
    // The rows cover an optional argument left out (--drive), too few or malformed values
    // (--level), a bad option after a good one (--size, then --frames 0) and a near miss in the
    // name (--levels), which must not be taken for --level.
    const std::vector<Case> cases = {
        {{"--level", "2", "3", "--drive"}, ""},
        {{"--level", "2", "3", "--drive", "careful"}, ""},
        {{"--drive"}, ""},  // every level opened from the menus
        {{"--level", "2"}, "--level needs two whole numbers: STAGE LEVEL (counted from 0)"},
        {{"--level", "-1", "0"}, "--level needs two whole numbers: STAGE LEVEL (counted from 0)"},
        {{"--level", "a", "0"}, "--level needs two whole numbers: STAGE LEVEL (counted from 0)"},
        {{"--drive", "reckless"}, "no driver preset named \"reckless\""},
        {{"--demo", "widgets"}, ""},
        {{"--demo", "menus"}, "--demo expects engine or widgets, not \"menus\""},
        {{"--language", "deu"}, "--language expects a two-letter code such as en or de"},
        {{"--size", "640x360", "--frames", "0"}, "--frames expects a positive whole number"},
        {{"--fixed-dt", "2"}, "--fixed-dt expects seconds above 0 and at most 1"},
        {{"--server", "https://records.example"}, ""},
        {{"--levels", "2", "3"}, "unknown option --levels"},
    };
    for (const Case& c : cases) {
        CommandLine line;
        const auto outcome = line.parser.parse(c.arguments);
        // An empty error text in the table stands for acceptance, so it selects RUN as the
        // expected outcome. The messages below print arguments[0], so no row may have an empty
        // argument list.
        EXPECT_EQ(outcome, c.error.empty() ? engine::OptionParser::Outcome::RUN : engine::OptionParser::Outcome::ERROR)
            << c.arguments[0] << " " << line.parser.error();
        EXPECT_EQ(line.parser.error(), c.error) << c.arguments[0];
    }
    CommandLine line;
    // --drive is followed by another option here and must fall back to its default instead of
    // taking --seed as a preset. The -5 after --seed must be read as a value although it begins
    // with a dash.
    ASSERT_EQ(line.parser.parse({"--level", "2", "3", "--drive", "--seed", "-5", "--size", "640x360"}),
              engine::OptionParser::Outcome::RUN);
    EXPECT_TRUE(line.options.levelGiven);
    EXPECT_EQ(line.options.stage, 2);
    EXPECT_EQ(line.options.level, 3);
    EXPECT_EQ(line.options.drivePreset, "racing");  // the default preset
    EXPECT_TRUE(line.options.run.seedGiven);
    EXPECT_EQ(line.options.run.seed, -5);
    EXPECT_EQ(line.options.run.width, 640);
    EXPECT_EQ(line.options.run.height, 360);
}

}  // namespace
