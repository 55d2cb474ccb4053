// The main menu: its screens and their codes, the back bar, the colour spreading to every element of
// the bars and the title screen, the stage and level selections over a prepared store, level start,
// the title's Play, Escape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "app/SpriteFrames.h"
#include "engine/input/KeyCode.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "level/ProceduralBackground.h"
#include "menu/ItemGrid.h"
#include "menu/LevelItem.h"
#include "menu/MainScreen.h"
#include "menu/SpriteButton.h"
#include "menu/StageItem.h"
#include "online/StatusBar.h"

namespace {

using engine::Color3B;
using menutest::MenuFixture;
using TouchEventType = engine::Widget::TouchEventType;

// Pairs a node with a name for the failure message, as the checks run in loops. The pointer is not
// owned and holds only as long as the screen or bar the node belongs to.
struct Named {
    std::string name;
    const engine::Node* node;
};

// Every element the menu colour reaches through the bars and the back bar.
std::vector<Named> barElements(const MainMenu* menu) {
    // These parts stay while the screens change, so the same list serves on the title screen and
    // on the selections.
    const MenuBar* bar = menu->getMenuBar();
    const StatusBar* status = menu->getStatusBar();
    return {{"menu bar frame", bar->getBarForeground()}, {"settings", bar->getSettingsButton()},
            {"close arrow", bar->getCloseButton()},      {"credits", bar->getCreditsButton()},
            {"options", bar->getOptionsButton()},        {"quit", bar->getQuitButton()},
            {"status frame", status->getForeground()},   {"user button", status->getUserButton()},
            {"back button", menu->getBackButton()},      {"back arrow", menu->getBackArrow()}};
}

// Kept apart from the bars because the title screen takes longer to reach a new colour. It needs a
// living title screen, and getMainScreen() is null on the other screens. The sign-in buttons are
// left out since they stay white.
std::vector<Named> titleElements(const MainScreen* screen) {
    return {{"title", screen->getTitleLabel()},
            {"play label", screen->getPlayLabel()},
            {"title frame", screen->getTitleForeground()},
            {"play button", screen->getPlayButton()},
            {"caption frame", screen->getConnectForeground()},
            {"caption", screen->getConnectLabel()}};
}

class MainMenuTest : public MenuFixture {};

// Empties the caches by hand and expects that making a menu is enough to load its sheet again.
TEST_F(MainMenuTest, AMenuBringsBackTheMenuSheetALevelFreed) {
    // As a level leaves the caches: the menu sheet's frames and texture gone, the in-game sheet kept.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    // The texture cache is keyed by the path that is really loaded, so the sheet's name has to go
    // through getCompressedTexturePath() first.
    const std::string texture = getCompressedTexturePath(MainMenu::MENU_SHEET);
    // Frames and texture live in two caches and both have to be emptied; with one of them left,
    // the test would not show that both come back.
    frames->removeSpriteFrames();
    textures->removeTextureForKey(texture);
    // Confirms the starting point: if the frame were still cached, the checks after makeMenu()
    // would pass without any loading.
    ASSERT_EQ(frames->getSpriteFrameByName("backbutton.png"), nullptr);
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    for (const char* frame : {"backbutton.png", "titleforeground.png", "stagecontent4.png", "itemforeground.png"})
        EXPECT_NE(frames->getSpriteFrameByName(frame), nullptr) << frame;
    EXPECT_NE(textures->getTextureForKey(texture), nullptr);
    EXPECT_TRUE(engine::shownMessageBoxes().empty()) << "no frame was missing";
}

TEST_F(MainMenuTest, AColourChangeReachesEveryElementOfTheTitleScreenAndTheBars) {
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    // Two and a half seconds outlast the two-second change of the title screen. A recolouring by
    // the wandering figure cannot interfere: it takes nine re-entries at least a second apart, and
    // the test runs for about 4.5 seconds.
    seconds(2.5f);  // the start colour is in
    const Color3B start = menu->getMenuColor();
    for (const Named& element : barElements(menu)) EXPECT_EQ(element.node->getColor(), start) << element.name;

    const Color3B color(12, 140, 230);
    menu->changeColor(color);
    // getMenuColor() gives the target at once, while the elements on the screen get there over
    // time.
    EXPECT_EQ(menu->getMenuColor(), color);
    // The bars need about a second, so 1.05 leaves them a few frames to spare and finds the title
    // screen roughly halfway.
    seconds(1.05f);
    for (const Named& element : barElements(menu)) EXPECT_EQ(element.node->getColor(), color) << element.name;
    MainScreen* title = menu->getMainScreen();
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->getTitleLabel()->getColor(), color) << "the title screen takes two seconds";
    // Together with the first wait this makes 2.05 seconds, just past the two the title screen
    // takes.
    seconds(1.f);
    for (const Named& element : titleElements(title)) EXPECT_EQ(element.node->getColor(), color) << element.name;
    for (int service = 0; service < 3; ++service)
        EXPECT_EQ(title->getServiceButton(service)->getColor(), Color3B::WHITE) << "sign-in buttons keep their colours";
}

// The selections show a stage's colour, which must not become the menu's own. The bars follow the
// new colour all the same.
TEST_F(MainMenuTest, OnTheSelectionsAColourChangeTintsTheBarsButKeepsTheMenuColour) {
    MainMenu* menu = makeMenu();
    const Color3B before = menu->getMenuColor();
    menu->showStageScroll(1);
    const Color3B color(200, 30, 90);
    menu->changeColor(color);
    seconds(1.05f);
    EXPECT_EQ(menu->getMenuColor(), before);
    for (const Named& element : barElements(menu)) EXPECT_EQ(element.node->getColor(), color) << element.name;
}

// Goes from the title screen straight to the levels and then back one screen at a time, checking
// the menu code, the back bar and the background at each stop.
TEST_F(MainMenuTest, ScreensSwitchWithTheirCodesAndTheBackButtonLeadsOneScreenBack) {
    MainMenu* menu = makeMenu();
    ASSERT_EQ(menu->getMenuCode(), MAIN_SCREEN);
    EXPECT_FALSE(menu->getBackBar()->isVisible());
    EXPECT_FALSE(menu->getBackButton()->isTouchEnabled());
    EXPECT_EQ(ProceduralBackground::getOrCreateGlobalBackground(false)->getParent(), menu);
    // The direct call gets past the disabled button, so it is the menu itself that has to refuse
    // to go back from here.
    menu->backPressed(nullptr, TouchEventType::ENDED);
    EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN) << "nothing lies behind the title screen";

    // The first argument is the page, counted from one; the second is the stage, counted from
    // zero. Stage 3 is therefore the one the label later shows as "4 / 5".
    menu->showLevelScroll(1, 3);
    ASSERT_EQ(menu->getMenuCode(), LEVEL_SCROLL);
    EXPECT_EQ(menu->getMainScreen(), nullptr);
    ASSERT_NE(menu->getLevelScroll(), nullptr);
    EXPECT_EQ(menu->getLevelScroll()->getStage(), 3);
    // Reached without the stage selection (as from a level), the stage's first level is playable.
    const auto& cards = menu->getLevelScroll()->getGrid()->getItems();
    ASSERT_GE(cards.size(), 2u);
    EXPECT_FALSE(dynamic_cast<LevelItem*>(cards[0])->isLocked());
    EXPECT_TRUE(dynamic_cast<LevelItem*>(cards[1])->isLocked());
    // The card and the configuration have to agree: the level is unlocked in the store as well,
    // not just drawn that way.
    EXPECT_TRUE(GameConfiguration::get()->isLevelUnlocked(0, 3, 0));
    EXPECT_TRUE(menu->getBackBar()->isVisible());
    EXPECT_TRUE(menu->getBackButton()->isTouchEnabled());
    // On the selections the background is fixed to the colour of the stage, so the figure's
    // re-entries may not change it until the title screen is back.
    EXPECT_FALSE(menu->isBackgroundColorChangeable());
    EXPECT_EQ(menu->getBackgroundAnimationColor(), GameConfiguration::get()->getStageColor(3));

    menu->backPressed(nullptr, TouchEventType::BEGAN);
    EXPECT_EQ(menu->getMenuCode(), LEVEL_SCROLL) << "only the end of a touch counts";
    menu->backPressed(nullptr, TouchEventType::ENDED);
    ASSERT_EQ(menu->getMenuCode(), STAGE_SCROLL);
    ASSERT_NE(menu->getStageScroll(), nullptr);
    EXPECT_EQ(menu->getStageScroll()->getShownStage(), 3) << "the stage selection opens on the stage left";
    EXPECT_EQ(menu->getStageScroll()->getPageLabel()->getString(), "4 / 5");

    // A real tap on the back button.
    frame();
    // Unlike the direct calls above, this goes through the touch handling and so also depends on
    // the button being enabled and within reach.
    tapNode(menu->getBackButton());
    EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN);
    EXPECT_NE(menu->getMainScreen(), nullptr);
    EXPECT_FALSE(menu->getBackBar()->isVisible());
    EXPECT_TRUE(menu->isBackgroundColorChangeable());
    // Only one screen is ever a child of the menu.
    int screens = 0;
    // The getters could be null while an old screen was still attached, so the children are
    // counted by type.
    for (const engine::Node* child : menu->getChildren())
        if (dynamic_cast<const MainScreen*>(child) || dynamic_cast<const StageScroll*>(child) ||
            dynamic_cast<const LevelScroll*>(child))
            ++screens;
    EXPECT_EQ(screens, 1);
}

// A page out of range must be corrected before it serves as an index for the colour: page 99 would
// otherwise ask for stage 98, and page -7 for stage -8.
TEST_F(MainMenuTest, TheStagePageIsClampedToTheStagesBeforeItsColourIsTaken) {
    MainMenu* menu = makeMenu();
    GameConfiguration* configuration = GameConfiguration::get();
    const int last = configuration->getStagesCount() - 1;
    // The labels and limits in the table below are written for five stages, so another count stops
    // the test here.
    ASSERT_EQ(last, 4);
    // Pages count from one and stages from zero. Page 3 gives stage 2 and "3 / 5", pages 0 and -7
    // are raised to the first stage, and page 99 is lowered to stage 4 and "5 / 5".
    const struct {
        int page, stage;
        const char* label;
    } cases[] = {{0, 0, "1 / 5"}, {-7, 0, "1 / 5"}, {1, 0, "1 / 5"},
                 {3, 2, "3 / 5"}, {5, 4, "5 / 5"},  {99, 4, "5 / 5"}};
    for (const auto& c : cases) {
        menu->showStageScroll(c.page);
        // The selection is fetched anew in each round, as a pointer from before showStageScroll()
        // may belong to a screen that has been replaced.
        StageScroll* stages = menu->getStageScroll();
        ASSERT_NE(stages, nullptr);
        EXPECT_EQ(stages->getShownStage(), c.stage) << "page " << c.page;
        EXPECT_EQ(stages->getPageLabel()->getString(), c.label) << "page " << c.page;
        EXPECT_EQ(stages->getPageLabel()->getColor(), configuration->getStageColor(c.stage)) << "page " << c.page;
        EXPECT_EQ(menu->getBackgroundAnimationColor(), configuration->getStageColor(c.stage)) << "page " << c.page;
    }
    // Building the stage selection unlocks the first level of every stage, stored.
    for (int stage = 0; stage <= last; ++stage) EXPECT_TRUE(configuration->isLevelUnlocked(0, stage, 0)) << stage;
}

TEST_F(MainMenuTest, ASwipeToAnotherStageRecoloursTheLabelTheBarsAndTheBackground) {
    MainMenu* menu = makeMenu();
    menu->showStageScroll(2);
    frame();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // The finger starts at x = 100 and moves 150 units to the left, which turns one page forward,
    // from stage 1 to stage 2. It has to start beside the card, because a card reacts as soon as
    // it is touched.
    swipe(engine::Vec2(100.f, visible.height / 2.f), -150.f);  // beside the card
    const Color3B stage2 = GameConfiguration::get()->getStageColor(2);
    StageScroll* stages = menu->getStageScroll();
    // The label and the background have changed as soon as the swipe ends; the bars follow within
    // about a second and are checked after the wait.
    EXPECT_EQ(stages->getShownStage(), 2);
    EXPECT_EQ(stages->getPageLabel()->getString(), "3 / 5");
    EXPECT_EQ(stages->getPageLabel()->getColor(), stage2);
    EXPECT_EQ(menu->getBackgroundAnimationColor(), stage2);
    seconds(1.05f);
    for (const Named& element : barElements(menu)) EXPECT_EQ(element.node->getColor(), stage2) << element.name;

    // The key turns back by one page, from stage 2 to stage 1, and the background goes with it.
    input()->keyPressed(engine::KeyCode::LEFT_ARROW);
    EXPECT_EQ(stages->getPageLabel()->getString(), "2 / 5") << "a page key turns the page like a swipe";
    EXPECT_EQ(menu->getBackgroundAnimationColor(), GameConfiguration::get()->getStageColor(1));
}

// A stage card acts when the finger goes down, not when it is lifted. The test splits the touch to
// show what happens in between.
TEST_F(MainMenuTest, TouchingAStageCardOpensItsLevelsOnTouchDown) {
    MainMenu* menu = makeMenu();
    menu->showStageScroll(3);
    frame();
    StageScroll* stages = menu->getStageScroll();
    // Page 3 shows the card with index 2, which becomes the current stage below.
    auto* card = dynamic_cast<StageItem*>(stages->getGrid()->getItems()[2]);
    ASSERT_NE(card, nullptr);
    const engine::Node* button = card->getButton();
    const engine::Size size = button->getContentSize();
    // The touch starts in the middle of the card's button, converted to world space, and is
    // deliberately left open.
    input()->touchBegan(3, button->convertToWorldSpace(engine::Vec2(size.width / 2.f, size.height / 2.f)));
    EXPECT_EQ(menu->getMenuCode(), STAGE_SCROLL) << "the card that handles the touch stays until it is handled";
    frame();
    ASSERT_EQ(menu->getMenuCode(), LEVEL_SCROLL);
    EXPECT_EQ(menu->getCurrentStage(), 2);
    EXPECT_EQ(menu->getLevelScroll()->getGrid()->getCurrentPage(), 0);
    // The same finger, number 3, is lifted when the level cards are already on the screen. They
    // get an end without having had a beginning and must not take it for a tap.
    input()->touchEnded(3, engine::Vec2(640.f, 360.f));
    frame();
    EXPECT_EQ(menu->getMenuCode(), LEVEL_SCROLL);
    EXPECT_TRUE(startedLevels.empty()) << "lifting the finger starts nothing";
}

TEST_F(MainMenuTest, LevelCardsShowNameTimeAndStarsOrALock) {
    GameConfiguration* configuration = GameConfiguration::get();
    // One stored level and what its card should show. The expected star frames are listed from
    // left to right, and an empty list means that the stars are hidden.
    struct Stored {
        int level;
        float time;
        int stars;
        bool unlocked;
        const char* timeText;  // null: locked
        std::vector<const char*> stars_;
    };
    // Times are shown with two decimals, so 12.345 becomes "12.35". A time of 0.1 counts as none
    // and gives "-" without stars, even with three stored. Five stored stars fill the three there
    // are, and a real time without stars shows three light ones.
    const std::vector<Stored> cases = {
        {0, 0.f, 0, true, "-", {}},  // no time: no stars even with stars stored below
        {1, 12.345f, 2, true, "12.35", {"starfull.png", "starfull.png", "starlight.png"}},
        {2, 40.f, 5, true, "40.00", {"starfull.png", "starfull.png", "starfull.png"}},
        {3, 9.f, 1, true, "9.00", {"starfull.png", "starlight.png", "starlight.png"}},
        {4, 0.1f, 3, true, "-", {}},
        {5, 20.f, 0, true, "20.00", {"starlight.png", "starlight.png", "starlight.png"}},
        {6, 0.f, 0, false, nullptr, {}},
    };
    for (const Stored& c : cases) {
        // The results are stored before the menu is made, because the cards take them from the
        // configuration when they are built.
        configuration->setLevelTime(0, 4, c.level, c.time);
        // Level 0 gets three stars in the store although it has no time, to show that the missing
        // time decides.
        configuration->setLevelStars(0, 4, c.level, c.level == 0 ? 3 : c.stars);
        configuration->setLevelUnlocked(0, 4, c.level, c.unlocked);
    }
    MainMenu* menu = makeMenu();
    menu->showLevelScroll(1, 4);  // the stage of eight levels
    const auto& items = menu->getLevelScroll()->getGrid()->getItems();
    ASSERT_GE(items.size(), cases.size());
    for (const Stored& c : cases) {
        auto* card = dynamic_cast<LevelItem*>(items[static_cast<size_t>(c.level)]);
        ASSERT_NE(card, nullptr);
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_EQ(card->isLocked(), !c.unlocked);
        EXPECT_EQ(card->isTouchEnabled(), c.unlocked);
        // A locked card has neither labels nor stars, so the remaining checks would work on null
        // pointers. The child count makes sure that nothing else was added to its button.
        if (!c.timeText) {
            EXPECT_EQ(card->getNameLabel(), nullptr);
            EXPECT_EQ(card->getStar(0), nullptr);
            EXPECT_EQ(card->getButton()->getChildrenCount(), 2u) << "only the frame and the lock";
            continue;
        }
        EXPECT_EQ(card->getNameLabel()->getString(), configuration->getLevelName(0, 4, c.level));
        EXPECT_EQ(card->getTimeLabel()->getString(), c.timeText);
        for (size_t i = 0; i < 3; ++i) {
            const engine::Sprite* star = card->getStar(i);
            ASSERT_NE(star, nullptr);
            EXPECT_EQ(star->isVisible(), !c.stars_.empty()) << "star " << i;
            // The picture of a hidden star does not matter, so only visible ones are compared.
            if (c.stars_.empty()) continue;
            // All star pictures come as frames, so the rectangle of the shown part of the texture
            // tells a full star from a light one.
            EXPECT_EQ(star->getTextureRect(), getSpriteFrameSafe(c.stars_[i])->getRect()) << "star " << i;
        }
    }
}

TEST_F(MainMenuTest, TappingAnUnlockedLevelCardStartsThatLevelAndALockedOneNothing) {
    GameConfiguration* configuration = GameConfiguration::get();
    configuration->setLevelUnlocked(0, 4, 0, true);
    configuration->setLevelUnlocked(0, 4, 1, false);
    // Level 7 makes sure that a card on a later page starts its own level and not the one in the
    // same place on the first page.
    configuration->setLevelUnlocked(0, 4, 7, true);  // on the second page
    MainMenu* menu = makeMenu();
    // The levels open on their second page, since the card to be tapped has to be on the screen.
    menu->showLevelScroll(2, 4);
    frame();
    const auto& items = menu->getLevelScroll()->getGrid()->getItems();
    ASSERT_GE(items.size(), 8u);
    tapNode(dynamic_cast<LevelItem*>(items[7])->getButton());
    // startedLevels collects pairs of stage and level in the order of the starts. It is not
    // emptied in between, so later checks compare the whole list so far.
    EXPECT_EQ(startedLevels, (std::vector<std::pair<int, int>>{{4, 7}}));
    // Levels 0 and 1 are on the other page. No frame runs before the next tap, so the page has to
    // be in place at once.
    menu->getLevelScroll()->getGrid()->gotoPage(1, false);
    tapNode(dynamic_cast<LevelItem*>(items[1])->getButton());
    EXPECT_EQ(startedLevels.size(), 1u) << "a locked level does not start";
    tapNode(dynamic_cast<LevelItem*>(items[0])->getButton());
    EXPECT_EQ(startedLevels, (std::vector<std::pair<int, int>>{{4, 7}, {4, 0}}));
}

// The rounds share one configuration, so the note that the game was started once, left by the
// first round, changes where the next two open. The expected stages count from zero.
TEST_F(MainMenuTest, TheFirstPlayOpensTheFirstStageAndEveryLaterOneTheSecond) {
    for (const int expected : {0, 1, 1}) {
        MainMenu* menu = makeMenu();
        frame();
        tapNode(menu->getMainScreen()->getPlayButton());
        EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN) << "the title screen handling the tap stays for the tap";
        frame();
        ASSERT_EQ(menu->getMenuCode(), STAGE_SCROLL);
        EXPECT_EQ(menu->getStageScroll()->getShownStage(), expected);
        EXPECT_TRUE(GameConfiguration::get()->isApplicationStartedOnce());
        // The old menu is taken out so that the tap of the next round can reach the new one alone.
        menu->removeFromParent();
    }
}

TEST_F(MainMenuTest, EscapeClosesACardFirstThenGoesBackOneScreen) {
    MainMenu* menu = makeMenu();
    // On the title screen Escape has nothing to close and nowhere to go, so the menu stays as it
    // is.
    input()->keyPressed(engine::KeyCode::ESCAPE);
    frame();
    EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN);
    menu->showLevelScroll(1, 0);
    menu->getMenuBar()->optionsPressed(nullptr, TouchEventType::ENDED);
    ASSERT_NE(menu->getMenuBar()->getOpenPopUp(), nullptr);
    // One key press may do one thing only: with the options card open it closes the card and
    // leaves the level selection alone. The next two presses then go back through the stages to
    // the title screen.
    input()->keyPressed(engine::KeyCode::ESCAPE);
    frame();
    EXPECT_EQ(menu->getMenuBar()->getOpenPopUp(), nullptr);
    EXPECT_EQ(menu->getMenuCode(), LEVEL_SCROLL);
    input()->keyPressed(engine::KeyCode::ESCAPE);
    frame();
    EXPECT_EQ(menu->getMenuCode(), STAGE_SCROLL);
    input()->keyPressed(engine::KeyCode::ESCAPE);
    frame();
    EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN);
}

}  // namespace
