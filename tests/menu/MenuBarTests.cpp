// The menu bar with its cards: the slide and its two buttons, the options switches written to the
// store, the credits' endless scroll and where the cards lie. (Quitting ends the process: an end-to-end test.)

#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "app/LanguageManager.h"
#include "app/SoundManager.h"
#include "engine/scene/Sprite.h"
#include "engine/system/UserDefault.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClippingRectangleNode.h"
#include "menu/SpriteButton.h"

namespace {

using engine::Vec2;
using menutest::MenuFixture;
using TouchEventType = engine::Widget::TouchEventType;

// Drives a real menu bar with simulated touches and a virtual clock, and checks what a player
// would then see. A test hangs the bar in the scene, opens a card by calling a pressed handler
// directly with an ENDED event, and reads the card back through getOpenPopUp. Slides and scrolls
// advance only while the test steps frames, whereas taps and wheel turns are checked straight
// after the input call. The switches also go through the user store, which the fixture points at a
// new directory for each test.
class MenuBarTest : public MenuFixture {
protected:
    // The root takes the bar as its child, so a test needs no cleanup of its own: TearDown removes
    // the root and then counts the live engine objects.
    MenuBar* makeBar() {
        MenuBar* bar = MenuBar::create(0.f);
        root()->addChild(bar);
        return bar;
    }
};

TEST_F(MenuBarTest, TheSettingsButtonSlidesTheStripInAndTheCloseArrowBackOut) {
    MenuBar* bar = makeBar();
    const Vec2 start = bar->getInnerLayer()->getPosition();
    frame();
    tapNode(bar->getSettingsButton());
    // 0.4 s makes 24 steps of 1/60 s. The slide has to be over by then, because the position is
    // compared exactly; a longer slide needs a longer wait both here and after the close arrow.
    seconds(0.4f);
    EXPECT_TRUE(bar->isOpen());
    EXPECT_EQ(bar->getInnerLayer()->getPosition(), start + Vec2(-MenuBar::SLIDE, 0.f));
    EXPECT_FALSE(bar->getSettingsButton()->isVisible());
    EXPECT_TRUE(bar->getCloseButton()->isVisible());
    EXPECT_TRUE(bar->getCloseButton()->isTouchEnabled());
    tapNode(bar->getCloseButton());
    seconds(0.4f);
    EXPECT_FALSE(bar->isOpen());
    EXPECT_EQ(bar->getInnerLayer()->getPosition(), start);
    EXPECT_TRUE(bar->getSettingsButton()->isVisible());
    EXPECT_FALSE(bar->getCloseButton()->isVisible());
    EXPECT_FALSE(bar->getCloseButton()->isTouchEnabled());
    // Closed, only the strip's left 100 units are on screen.
    const float visibleWidth = engine::Director::getInstance()->getVisibleSize().width;
    const engine::Rect strip = bar->getBar()->getBoundingBox();
    EXPECT_FLOAT_EQ(strip.getMinX(), visibleWidth - 100.f);
}

TEST_F(MenuBarTest, TheOptionsSwitchesAreStoredAtOnceAndShownAsStored) {
    MenuBar* bar = makeBar();
    bar->setDefaultColor(engine::Color3B(10, 20, 30));
    bar->optionsPressed(nullptr, TouchEventType::ENDED);
    // The cast gives null both when no card is open and when the open card is of another type, so
    // the one assertion covers both.
    auto* options = dynamic_cast<Options*>(bar->getOpenPopUp());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getCardForeground()->getColor(), engine::Color3B(10, 20, 30));
    GameConfiguration* configuration = GameConfiguration::get();
    const bool preRender = configuration->isPreRenderBackground();
    const bool music = configuration->isMusicEnabled();
    const bool sound = configuration->isSoundEnabled();
    EXPECT_EQ(options->getOnOffLabel()->getString(), Options::onOff(preRender));

    frame();
    tapNode(options->getPreRenderButton());
    EXPECT_EQ(configuration->isPreRenderBackground(), !preRender);
    EXPECT_EQ(options->getOnOffLabel()->getString(), Options::onOff(!preRender));
    tapNode(options->getMusicButton());
    // An odd number of taps: on, off and on again would end where one tap does. Three taps
    // therefore leave the sound at !sound, and they also show that the switch can be turned back,
    // which the single music tap cannot.
    tapNode(options->getSoundButton());
    tapNode(options->getSoundButton());
    tapNode(options->getSoundButton());
    EXPECT_NE(options->getMusicButton()->getTitleText().find(Options::onOff(!music)), std::string::npos);
    EXPECT_NE(options->getSoundButton()->getTitleText().find(Options::onOff(!sound)), std::string::npos);

    // Read back from the file, as the next start of the game would.
    engine::UserDefault::getInstance()->flush();
    // Dropping the instance throws away the values held in memory, so the getters below can only
    // answer from what the flush wrote to the file.
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(configuration->isPreRenderBackground(), !preRender);
    EXPECT_EQ(SoundManager::getInstance()->isMusicEnabled(), !music);
    EXPECT_EQ(SoundManager::getInstance()->isSoundEnabled(), !sound);
}

TEST_F(MenuBarTest, AnOptionsCardClosesOnATapOutsideItOnly) {
    MenuBar* bar = makeBar();
    bar->optionsPressed(nullptr, TouchEventType::ENDED);
    frame();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const Vec2 middle(visible.width / 2.f, visible.height / 2.f);
    // This tap has to come first: the one above the card closes it, and nothing would be left to
    // test.
    tap(middle + Vec2(150.f, 150.f));  // the card's paper, no button
    EXPECT_NE(bar->getOpenPopUp(), nullptr);
    tap(middle + Vec2(0.f, 235.f));  // just above the card
    EXPECT_EQ(bar->getOpenPopUp(), nullptr);
}

TEST_F(MenuBarTest, TheCreditsScrollForEverInTheirWindowAndAnyTapClosesThem) {
    MenuBar* bar = makeBar();
    bar->creditsPressed(nullptr, TouchEventType::ENDED);
    auto* credits = dynamic_cast<Credits*>(bar->getOpenPopUp());
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->getTitle()->getString(), "Credits");
    ASSERT_EQ(credits->getLines().size(), 12u) << "four headings and eight names";
    EXPECT_EQ(credits->getLines()[0]->getString(),
              LanguageManager::getInstance()->getStringForKey("credits_developers"));
    const engine::Rect window = credits->getWindow()->getClippingRegion();
    EXPECT_EQ(window, engine::Rect(0.f, 30.f, 440.f, 240.f));
    engine::Layer* list = credits->getScrollLayer();
    const float y0 = list->getPositionY();
    // Absolute times since the card opened. The points fit a cycle of 13 s: 1 s of rest, 10 s at
    // 40 units a second, 2 s of rest at the end, then a jump back. At 6 s that gives (6 - 1) * 40
    // = 200, and 19 s is 6 s into the second round, so 200 again.
    const struct {
        float at, offset;
    } timeline[] = {{0.5f, 0.f}, {6.f, 200.f}, {11.f, 400.f}, {12.9f, 400.f}, {13.1f, 0.f}, {19.f, 200.f}};
    float now = 0.f;
    for (const auto& point : timeline) {
        // Only the difference is stepped, as the clock already stands at the previous point. The
        // tolerance of 4 units is 0.1 s of scrolling, or six frames, which absorbs the rounding to
        // whole frames.
        seconds(point.at - now);
        now = point.at;
        EXPECT_NEAR(list->getPositionY() - y0, point.offset, 4.f) << "at " << point.at << " s";
    }
    tap(Vec2(640.f, 360.f));  // on the card: credits close on any tap
    EXPECT_EQ(bar->getOpenPopUp(), nullptr);
}

TEST_F(MenuBarTest, TheMouseWheelScrollsTheCreditsByHandWithinTheList) {
    MenuBar* bar = makeBar();
    bar->creditsPressed(nullptr, TouchEventType::ENDED);
    auto* credits = dynamic_cast<Credits*>(bar->getOpenPopUp());
    ASSERT_NE(credits, nullptr);
    engine::Layer* list = credits->getScrollLayer();
    const float y0 = list->getPositionY();
    seconds(0.5f);
    // One notch moves the list 40 units, and a negative turn moves it up. The offsets add up from
    // turn to turn but stay within 0 and 400: 120 + 800 stops at 400, two notches back give 320,
    // and 320 - 2000 stops at 0.
    const struct {
        float notches, offset;
    } turns[] = {{-3.f, 120.f}, {-20.f, 400.f}, {2.f, 320.f}, {50.f, 0.f}, {-1.f, 40.f}};
    for (const auto& turn : turns) {
        input()->mouseScrolled(turn.notches);
        EXPECT_FLOAT_EQ(list->getPositionY() - y0, turn.offset) << turn.notches << " notches";
    }
    // Left to itself the list would be well under way by now, so an unchanged 40 means that the
    // wheel has ended the automatic scroll and not merely shifted it.
    seconds(5.f);
    EXPECT_FLOAT_EQ(list->getPositionY() - y0, 40.f) << "the automatic scroll gave way to the wheel";
}

TEST_F(MenuBarTest, CardsLieAboveEverythingElseOfTheScreenThatOwnsTheBar) {
    // As in a level: tabs at z-orders above the bar's.
    engine::Layer* screen = engine::Layer::create();
    root()->addChild(screen);
    MenuBar* bar = MenuBar::create(0.f);
    screen->addChild(bar, 1);
    // A card added to the bar itself would be drawn with the bar at z-order 1, beneath these
    // layers. It therefore has to become a child of the screen, with an order above the highest of
    // them.
    for (int z : {2, 3, 4, 5}) screen->addChild(engine::Layer::create(), z);
    bar->optionsPressed(nullptr, TouchEventType::ENDED);
    engine::Node* card = bar->getOpenPopUp();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getParent(), screen);
    EXPECT_GT(card->getLocalZOrder(), 5);
    // A second card replaces the first.
    bar->creditsPressed(nullptr, TouchEventType::ENDED);
    EXPECT_NE(dynamic_cast<Credits*>(bar->getOpenPopUp()), nullptr);
    int cards = 0;
    // Each match adds 1, as the comparison is a bool. No frame is stepped after the second card
    // opens, so the first must be gone from the screen at once.
    for (const engine::Node* child : screen->getChildren()) cards += child->getName() == MenuBar::POP_UP_NAME;
    EXPECT_EQ(cards, 1);
}

}  // namespace
