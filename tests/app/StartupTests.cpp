// Start-up arithmetic, the texture and file loaders, and the splash screen's timeline.

#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "app/AssetLoading.h"
#include "app/BackgroundPause.h"
#include "app/GameApplication.h"
#include "app/SplashScreen.h"
#include "app/SpriteFrames.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MessageBox.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

using apptest::LogCapture;

TEST(DesignResolution, WidthIsAlways1280AndHeightFollowsTheAspectRatio) {
    struct Case {
        float fw, fh, height;
    } cases[] = {{1024, 768, 960}, {1920, 1080, 720}, {1280, 720, 720}, {720, 1280, 1280.f / (720.f / 1280.f)}};
    // The height is 1280 divided by the aspect ratio: 1024x768 gives 1280 / 1.3333 = 960, and the
    // upright 720x1280 gives 1280 / 0.5625, about 2275.6.
    for (const Case& c : cases) {
        engine::Size design = GameApplication::designResolutionFor({c.fw, c.fh});
        EXPECT_EQ(design.width, 1280.f) << c.fw << "x" << c.fh;
        // Two float divisions may round, so the height is compared within a few units in the last
        // place; the width is exact.
        EXPECT_FLOAT_EQ(design.height, c.height) << c.fw << "x" << c.fh;
    }
    // Single precision, quotient first: 1280 / (1000 / 777), not 1280 * 777 / 1000.
    EXPECT_EQ(GameApplication::designResolutionFor({1000, 777}).height, 1280.f / (1000.f / 777.f));
}

TEST(CompressedTexturePath, PicksPvrtcThenS3tcThenPng) {
    struct Case {
        bool pvrtc, s3tc;
        const char* path;
    } cases[] = {{true, true, "UserInterface/ingame.pvr.ccz"},
                 {true, false, "UserInterface/ingame.pvr.ccz"},
                 {false, true, "UserInterface/ingame.dds.gz"},
                 {false, false, "UserInterface/ingame.png"}};
    for (const Case& c : cases) {
        // The override makes the result independent of the GPU the test runs on.
        engine::GLCapabilities::setOverride(c.pvrtc, c.s3tc, false, 2048);
        LogCapture log;
        EXPECT_EQ(getCompressedTexturePath("UserInterface/ingame"), c.path);
        EXPECT_EQ(log.count(std::string("Compressed texture path: ") + c.path), 1);
    }
    // The loop uses EXPECT, so a failed case still gets here and the override does not leak into
    // later tests.
    engine::GLCapabilities::clearOverride();
}

TEST(RttTextureResolution, FrameHeightAndGpuLimitDecide) {
    struct Case {
        float frameHeight;
        int maxTexture, expected;
    } cases[] = {{1080, 1024, 1024}, {1080, 4096, 2048}, {1079, 4096, 1024},
                 {720, 8192, 1024},  {1440, 2048, 2048}, {720, 512, 512}};
    // The wish is 2048 from a frame height of 1080 and 1024 below it, and the GPU maximum caps it.
    // So 1080 with a maximum of 1024 gives 1024, 1079 with 4096 gives 1024, and 720 with 512 gives
    // 512.
    for (const Case& c : cases) {
        EXPECT_EQ(rttTextureResolutionFor(c.frameHeight, c.maxTexture), c.expected)
            << c.frameHeight << " px high, GPU max " << c.maxTexture;
    }
    ASSERT_TRUE(engine::test::ensureHeadlessGL());  // a 720-pixel-high frame
    // The limit of 4096 is above either wish, so the frame height alone decides the result.
    engine::GLCapabilities::setOverride(false, false, false, 4096);
    EXPECT_EQ(getRttTextureResolution(), 1024);
    engine::GLCapabilities::clearOverride();
}

TEST(LoadFile, DropsLineFeedsKeepsCarriageReturnsAndEndsWithZero) {
    std::string dir = engine::test::makeTempDir("app-loadfile");
    struct Case {
        const char* content;
        std::vector<char> expected;
    } cases[] = {{"a\nb\n", {'a', 'b', '\0'}}, {"x\r\ny", {'x', '\r', 'y', '\0'}}, {"\n\n\n", {'\0'}}, {"", {'\0'}}};
    int i = 0;
    for (const Case& c : cases) {
        std::string path = dir + "/file" + std::to_string(i++) + ".txt";
        apptest::writeText(path, c.content);
        EXPECT_EQ(loadFile(path), c.expected) << path;
    }
    // A missing file gives the same lone zero as an empty one, so callers cannot tell the two
    // apart from the result.
    EXPECT_EQ(loadFile(dir + "/missing.txt"), std::vector<char>{'\0'});
    // A full path under a relative asset folder is relative to the working folder.
    std::string relative = std::filesystem::relative(dir + "/file0.txt").string();
    // If this were an absolute path, the next check would only repeat the loop above.
    ASSERT_NE(relative[0], '/');
    EXPECT_EQ(loadFile(relative), (std::vector<char>{'a', 'b', '\0'})) << relative;
}

// Loading textures needs a GL context, which SetUp() ensures. The shown messages are kept in a
// list shared by the whole process, so it is emptied before and after each test and the counts
// below start from zero.
class TextureLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::clearShownMessageBoxes();
    }
    void TearDown() override { engine::clearShownMessageBoxes(); }
    engine::TextureCache* cache() const { return engine::Director::getInstance()->getTextureCache(); }
};

TEST_F(TextureLoading, EmptyPathGivesTheErrorTextureSilently) {
    engine::Texture2D* texture = loadTextureSafe("");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, cache()->getTextureForKey(ERROR_TEXTURE_PATH));
    EXPECT_TRUE(engine::shownMessageBoxes().empty());
}

TEST_F(TextureLoading, MissingTextureShowsTheMessageAndGivesTheErrorTexture) {
    engine::Texture2D* texture = loadTextureSafe("Textures/nothing-here.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, cache()->getTextureForKey(ERROR_TEXTURE_PATH));
    ASSERT_EQ(engine::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(engine::shownMessageBoxes()[0].title, "Texture loading failed");
    EXPECT_EQ(engine::shownMessageBoxes()[0].text,
              "Can't find texture with file name Textures/nothing-here.png\nLoading error texture instead.");
}

TEST_F(TextureLoading, ExistingTextureComesFromTheCache) {
    engine::Texture2D* texture = loadTextureSafe("Textures/ProceduralBackground/dot.png");
    ASSERT_NE(texture, nullptr);
    // Without this, a silent fall back to the error texture could pass for a successful load.
    EXPECT_NE(texture, cache()->getTextureForKey(ERROR_TEXTURE_PATH));
    EXPECT_EQ(texture, cache()->getTextureForKey("Textures/ProceduralBackground/dot.png"));
    EXPECT_TRUE(engine::shownMessageBoxes().empty());
}

TEST_F(TextureLoading, WithoutTheErrorTextureAGeneratedOneIsVisible) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({engine::test::makeTempDir("app-no-assets")});
    // With an empty folder as the only search path the error texture cannot be found either. A
    // copy cached by an earlier test would hide that, so it has to go first.
    cache()->removeTextureForKey(ERROR_TEXTURE_PATH);

    engine::Texture2D* texture = loadTextureSafe("Textures/nothing-here.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(texture->getPixelsWide(), 0);
    EXPECT_GT(texture->getPixelsHigh(), 0);
    // The same stand-in is handed out again instead of a new one per call.
    EXPECT_EQ(loadTextureSafe(""), texture);
    // The empty path is silent, so the one message belongs to the first call.
    EXPECT_EQ(engine::shownMessageBoxes().size(), 1u);

    // What the cache holds under this key was made without assets. Dropping it lets later tests
    // load the real error texture from the restored paths.
    cache()->removeTextureForKey(ERROR_TEXTURE_PATH);
    files->setSearchPaths(saved);
}

TEST(Splash, FadesTheLogoPreparesTheBackgroundAndHandsOverAfterThreeAndAHalfSeconds) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::Director* director = engine::Director::getInstance();
    int prepared = 0;
    SplashScreen::setPrepareBackgroundHandler([&] { ++prepared; });

    engine::Scene* scene = SplashScreen::scene();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* splash = dynamic_cast<SplashScreen*>(scene->getChildren()[0]);
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->getChildrenCount(), 2u);
    EXPECT_NE(dynamic_cast<engine::LayerColor*>(splash->getChildren()[0]), nullptr);
    EXPECT_EQ(splash->getChildren()[0]->getLocalZOrder(), 0);
    auto* logo = dynamic_cast<engine::Sprite*>(splash->getChildren()[1]);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getLocalZOrder(), 1);
    // The logo starts invisible, since the fade-in begins from here.
    EXPECT_EQ(logo->getOpacity(), 0);
    engine::Size visible = director->getVisibleSize();
    // The logo sits 50 units above the centre: a visible size of 1280 by 720 would put it at (640,
    // 410).
    EXPECT_EQ(logo->getPosition(), engine::Vec2(visible.width * 0.5f, visible.height * 0.5f + 50.f));
    // The sprite holds the logo; the cache does not.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(SplashScreen::LOGO_PATH), nullptr);
    // Shows that the logo file was really loaded and not replaced by the error texture.
    EXPECT_NE(logo->getTexture(), director->getTextureCache()->getTextureForKey(ERROR_TEXTURE_PATH));

    const float dt = 0.05f;
    // Every loop turn now advances the timeline by the same step, however long it really takes.
    director->setFixedDeltaTime(dt);
    director->runWithScene(scene);
    auto runFor = [&](float seconds) {
        // Adding 0.5 rounds to the nearest frame; a quotient just below 28 for 1.4 s would
        // otherwise be cut to 27. The four calls below run 10, 30, 28 and 16 frames, 84 in all,
        // which is 4.2 s.
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) director->mainLoop();
    };
    runFor(0.5f);
    EXPECT_EQ(prepared, 1);
    // Half of 255 is 127.5. If the fade is linear over one second, a frame changes the opacity by
    // 12.75, so the bounds of 100 and 155 leave about two frames either way.
    EXPECT_GT(logo->getOpacity(), 100);
    EXPECT_LT(logo->getOpacity(), 155);
    runFor(1.5f);  // 2.0 s: shown in full
    EXPECT_EQ(logo->getOpacity(), 255);
    runFor(1.4f);  // 3.4 s: fading out, still the splash
    // This is two frames before the hand-over at 3.5 s.
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_LT(logo->getOpacity(), 40);
    // The hand-over at 3.5 s plus 0.5 s of transition ends at 4.0 s, which leaves four frames to
    // spare.
    runFor(0.8f);  // 4.2 s: the 0.5 s transition is over
    engine::Scene* running = director->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running, scene);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    EXPECT_EQ(running->getChildren()[0]->getName(), "placeholderMenu");
    // Still one after the whole timeline: the background is not prepared again at the hand-over.
    EXPECT_EQ(prepared, 1);

    // The handler refers to the local counter, which ends with this test, so it must not stay
    // installed.
    SplashScreen::setPrepareBackgroundHandler(nullptr);
    director->setFixedDeltaTime(0.f);
    director->replaceScene(engine::Scene::create());
    director->mainLoop();
}

// A screen that pauses in the background; the first one told takes its sibling out of the scene.
class PausingLayer : public engine::Layer, public BackgroundPause {
public:
    static PausingLayer* create() { return engine::createAutoreleased<PausingLayer>(); }
    void applicationDidEnterBackground() override {
        ++told;
        // This changes the scene's list of children while notifyEnterBackground() is still telling
        // them, which a plain walk over that list would not survive.
        if (removeOnPause) removeOnPause->removeFromParent();
    }
    int told = 0;
    engine::Node* removeOnPause = nullptr;
};

TEST(Background, EveryScreenOfTheRunningSceneIsToldEvenWhenOneRemovesAnother) {
    engine::Scene* scene = engine::Scene::create();
    PausingLayer* first = PausingLayer::create();
    // A layer without BackgroundPause stands between the two and must simply be passed over.
    engine::Layer* plain = engine::Layer::create();
    PausingLayer* last = PausingLayer::create();
    // The test takes a reference of its own, because removal from the scene gives up the scene's
    // reference and told and the parent are read afterwards. The release() below balances it.
    last->retain();
    scene->addChild(first);
    scene->addChild(plain);
    scene->addChild(last);
    first->removeOnPause = last;
    notifyEnterBackground(scene);
    EXPECT_EQ(first->told, 1);
    EXPECT_EQ(last->told, 1) << "taken out while the others were told, but it was there when it began";
    EXPECT_EQ(last->getParent(), nullptr);
    last->release();
    // With no scene there is nobody to tell; the call only has to return.
    notifyEnterBackground(nullptr);
}

TEST(SpriteFrames, AMissingFrameShowsTheErrorTextureAndIsReportedOnce) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::setMessageBoxesHeadless(true);
    // The check below counts the whole list, so messages left by earlier tests must be gone.
    engine::clearShownMessageBoxes();
    engine::SpriteFrame* frame = getSpriteFrameSafe("no-such-frame.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), loadTextureSafe(ERROR_TEXTURE_PATH));
    // The second request gets the very same frame, which goes with there being one message and not
    // two.
    EXPECT_EQ(getSpriteFrameSafe("no-such-frame.png"), frame);
    ASSERT_EQ(engine::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(engine::shownMessageBoxes()[0].title, "Sprite frame missing");
    EXPECT_NE(engine::shownMessageBoxes()[0].text.find("no-such-frame.png"), std::string::npos);
    engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("no-such-frame.png");
    engine::clearShownMessageBoxes();
}

}  // namespace
