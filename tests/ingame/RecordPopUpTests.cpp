// The result card: what each type shows and which page each network button asks for, the stars, the
// owner's name cut in the headline only, the bars' entrance, and where each bar button leads.

#include "ingame/RecordPopUp.h"

#include <gtest/gtest.h>

#include "IngameFixture.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/RecordingAudio.h"
#include "app/SoundManager.h"
#include "app/Utilities.h"
#include "engine/network/WebView.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"
#include "engine/system/DeviceLanguage.h"
#include "engine/text/Label.h"
#include "ingame/ShareAddress.h"
#include "menu/SpriteButton.h"
#include "online/ShareDialog.h"

namespace {

using engine::Vec2;
using gametest::FRAME;
using Kind = ShareRequest::Kind;
using T = engine::Widget::TouchEventType;

// Looks the text up as the card does, so the expectations hold in whichever language is loaded.
std::string text(const char* key) { return LanguageManager::getInstance()->getStringForKey(key); }

class RecordPopUpTest : public ingametest::IngameFixture {
protected:
    // A game scene whose run has begun and is held still: nothing of the menu lies over the card.
    Game* startWithoutMenu(int stage = 0, int level = 0) {
        // Three steps in this order: open the scene with its start menu, begin the run, and wait
        // up to 30 frames until getMenu() is null. The layer is paused last, so the menu has had
        // its frames to go away before the game layer stands still.
        Game* game = startWithMenuOpen(stage, level);
        game->startGame();
        framesUntil([&] { return game->getMenu() == nullptr; }, 30);
        game->getGameLayer()->setPaused(true);
        return game;
    }
    // Finds the dialog by name among the direct children of the game layer. The result is null
    // when there is no such child and also when a child of that name has another type, so the
    // tests read null as "no page is open".
    static ShareDialog* openDialog(Game* game) {
        return dynamic_cast<ShareDialog*>(game->getGameLayer()->getChildByName(ShareDialog::NAME));
    }
    // A card over the game scene's level, as the game layer shows it.
    RecordPopUp* card(Game* game, RecordType type, int stars = 3, const std::string& owner = "", int stage = 0,
                      int level = 0) {
        // The time 12.345 and the colour (10, 20, 30) are the values the tests look for again in
        // labels, dialogs and buttons. As a float, 12.345 lies slightly above the decimal number,
        // so two decimals round it up to "12.35".
        RecordPopUp* popUp = RecordPopUp::create(game, stage, level, owner, 12.345f, stars, type,
                                                 engine::Color3B(10, 20, 30), screens.getServices());
        // The card goes in at order 10 and belongs to the layer from then on. When create() gives
        // null, nothing is added and the caller gets the null to assert on.
        if (popUp) game->getGameLayer()->addChild(popUp, 10);
        return popUp;
    }
};

// Walks through the known types on one scene, then tries a value outside them. For each type the
// three network buttons are tapped in turn and the dialog's address is compared with the one
// shareAddress() builds from the same request.
TEST_F(RecordPopUpTest, EachTypeShowsItsHeadlineAndInvitationAndAsksForItsPages) {
    Game* game = startWithoutMenu();
    struct Case {
        RecordType type;
        std::string headline, invitation;
        float size;
        Kind google, facebook, twitter;
    } cases[] = {
        {RecordType::NEW_RECORD, text("record_new"), text("record_share"), 40.f, Kind::SHARE_GOOGLE,
         Kind::SHARE_FACEBOOK, Kind::TWEET_NEW_RECORD},
        {RecordType::RECORD_BROKEN, text("record_broken_text1") + "Alice" + text("record_broken_text2"),
         text("record_broken_share"), 25.f, Kind::SHARE_GOOGLE, Kind::SHARE_FACEBOOK, Kind::TWEET_RECORD_BROKEN},
        {RecordType::FINISHED, text("record_finished"), text("record_like_and_follow"), 28.f, Kind::FOLLOW_GOOGLE,
         Kind::FOLLOW_FACEBOOK, Kind::FOLLOW_TWITTER},
    };
    // The owner is "Alice" for each type, but only the headline of a broken record names her.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        RecordPopUp* popUp = card(game, c.type, 3, "Alice");
        ASSERT_NE(popUp, nullptr);
        ASSERT_NE(popUp->getHeadline(), nullptr);
        EXPECT_EQ(popUp->getHeadline()->getString(), c.headline);
        EXPECT_EQ(popUp->getHeadline()->getFontSize(), c.size);
        // The width is the same for the three types; it is the font size (40, 25 or 28) that fits
        // the text to it.
        EXPECT_EQ(popUp->getHeadline()->getDimensions().width, 410.f);
        EXPECT_EQ(popUp->getHeadline()->getColor(), engine::Color3B(10, 20, 30));
        EXPECT_EQ(popUp->getInvitation()->getString(), c.invitation);
        EXPECT_EQ(popUp->getTimeLabel()->getString(), "12.35");
        frames(30);  // the card has grown in
        const Kind kinds[] = {c.google, c.facebook, c.twitter};
        for (int i = 0; i < 3; ++i) {
            tapNode(popUp->getNetworkButton(i));
            ShareDialog* dialog = openDialog(game);
            ASSERT_NE(dialog, nullptr) << "button " << i;
            // The request holds the time as the label shows it, "12.35", not the 12.345 the card
            // was made with. Alice is part of the request for the follow pages too, where the
            // address does not use her name.
            ShareRequest request{kinds[i], GameConfiguration::get()->getLevelName(0, 0, 0), "12.35", "Alice"};
            EXPECT_EQ(dialog->getAddress(), shareAddress(request, sharePages, engine::deviceLanguage()));
            EXPECT_EQ(dialog->getDialogColor(), engine::Color3B(10, 20, 30));
            // The card has order 10 as well, so the number alone does not lift the dialog over it:
            // the dialog comes later among children of equal order.
            EXPECT_EQ(dialog->getLocalZOrder(), 10) << "over the card";
            EXPECT_EQ(dialog->getWebView()->getContentSize(), engine::Size(1024.f, 576.f));
            EXPECT_EQ(dialog->getWebView()->getPosition(), Vec2(640.f, 360.f));
            // The dialog must go before the next tap: while a page is open the card ignores taps,
            // and openDialog() would find the old dialog again.
            dialog->removeFromParent();
        }
        popUp->removeFromParent();
    }
    // A type the card does not know: the card and its bars only.
    RecordPopUp* unknown = card(game, static_cast<RecordType>(7));
    // The value 7 matches no known type. The card is still created, without headline and network
    // buttons, but with its bars, so the player can leave it.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->getHeadline(), nullptr);
    EXPECT_EQ(unknown->getNetworkButton(0), nullptr);
    EXPECT_NE(unknown->getBarButton(2), nullptr);
}

TEST_F(RecordPopUpTest, TheStarsShowThisRunsCount) {
    Game* game = startWithoutMenu();
    // This local name hides the fixture's frames() function, so frames cannot be run by that name
    // in this test.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    engine::SpriteFrame* full = frames->getSpriteFrameByName("starwhite.png");
    engine::SpriteFrame* blank = frames->getSpriteFrameByName("starwhiteblank.png");
    ASSERT_NE(full, nullptr);
    ASSERT_NE(blank, nullptr);
    struct Case {
        int stars;
        int filled;
    } cases[] = {{3, 3}, {2, 2}, {1, 1}, {0, 0}, {-1, 0}, {5, 3}};
    // The count is held between 0 and 3: -1 shows three blank stars and 5 shows three full ones.
    for (const Case& c : cases) {
        RecordPopUp* popUp = card(game, RecordType::FINISHED, c.stars);
        for (int i = 0; i < 3; ++i) {
            // The rectangle inside the texture tells which picture a star shows. Stars fill from
            // index 0: with 2 stars, 0 and 1 are full and 2 is blank.
            EXPECT_EQ(popUp->getStar(i)->getTextureRect(), (i < c.filled ? full : blank)->getRect())
                << c.stars << " stars, star " << i;
            EXPECT_FLOAT_EQ(popUp->getStar(i)->getScale(), 0.4f);
        }
        popUp->removeFromParent();
    }
}

TEST_F(RecordPopUpTest, EveryEarnedStarChimesOnceTheCardIsIn) {
    Game* game = startWithoutMenu();
    // With sound switched off the counts below could stay at 0 for every case, so it is switched
    // on first.
    SoundManager::getInstance()->setSoundEnabled(true);
    struct Case {
        int stars;
        int chimes;
    } cases[] = {{3, 3}, {2, 2}, {0, 0}, {-1, 0}, {5, 3}};
    for (const Case& c : cases) {
        // A new recorder for each case starts its counts at zero. It is made before the card, so a
        // chime played too early would be caught as well.
        apptest::RecordingAudio audio;
        RecordPopUp* popUp = card(game, RecordType::FINISHED, c.stars);
        // None while the card grows in; then one after the other.
        frames(static_cast<int>(RecordPopUp::ENTRANCE_TIME / FRAME) - 1);
        EXPECT_EQ(audio.count(SoundManager::Effect::STAR), 0) << c.stars;
        // Three intervals and three spare frames are enough for the third chime of a full card.
        frames(static_cast<int>(3.f * RecordPopUp::STAR_SOUND_INTERVAL / FRAME) + 3);
        EXPECT_EQ(audio.count(SoundManager::Effect::STAR), c.chimes) << c.stars << " stars";
        // The total equals the number of chimes, so the card plays no other effect during this
        // time.
        EXPECT_EQ(audio.effects.size(), static_cast<size_t>(c.chimes)) << c.stars << " stars";
        popUp->removeFromParent();
    }
}

TEST_F(RecordPopUpTest, ALongOwnerNameIsCutInTheHeadlineButNotInTheTweet) {
    Game* game = startWithoutMenu();
    // With the "x" added below the name has 20 bytes. The headline keeps the first 16,
    // "@twenty_byte_han", and adds three dots, which makes 19.
    const std::string owner = "@twenty_byte_handle";  // 19 bytes … and one more
    RecordPopUp* popUp = card(game, RecordType::RECORD_BROKEN, 2, owner + "x");
    EXPECT_EQ(popUp->getHeadline()->getString(),
              text("record_broken_text1") + "@twenty_byte_han..." + text("record_broken_text2"));
    EXPECT_EQ(popUp->getGhostOwner(), owner + "x");
    // Calls the button's handler directly with the end of a touch, so the test need not wait for
    // the card to grow to a size that can be tapped.
    popUp->twitterRecordPressed(nullptr, T::ENDED);
    ShareDialog* dialog = openDialog(game);
    ASSERT_NE(dialog, nullptr);
    // The search text runs on to "&text=", so it matches only if the whole encoded name, with its
    // last "x", is the value of the related pair.
    EXPECT_NE(dialog->getAddress().find("&related=" + uriEncode(owner + "x") + "&text="), std::string::npos)
        << dialog->getAddress();
}

TEST_F(RecordPopUpTest, WhileAPageIsOpenTheCardTakesNoTapsAndNoKeys) {
    Game* game = startWithoutMenu();
    RecordPopUp* popUp = card(game, RecordType::FINISHED);
    frames(100);  // the bars have dropped
    tapNode(popUp->getNetworkButton(1));
    ShareDialog* dialog = openDialog(game);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getAddress(), sharePages.facebookPageUrl);
    // Four attempts follow: a bar button, an arrow key, ENTER and another network button. The two
    // keys are handed straight to the card, so it is the card itself that has to ignore them while
    // the dialog is open.
    tapNode(popUp->getBarButton(0));
    popUp->keyPressed(engine::KeyCode::LEFT_ARROW);
    popUp->keyPressed(engine::KeyCode::ENTER);
    tapNode(popUp->getNetworkButton(2));
    EXPECT_TRUE(navigation.levelSelections.empty());
    // The focus starts on 2, the next level button; an arrow that got through would have moved it
    // to 1.
    EXPECT_EQ(popUp->getFocus(), 2) << "the arrow was the dialog's";
    EXPECT_EQ(openDialog(game), dialog) << "one page at a time";

    // This key goes through the game's input instead, the way a real key press arrives, and so
    // reaches the open dialog.
    input()->keyPressed(engine::KeyCode::ESCAPE);  // the dialog closes
    frames(15);
    ASSERT_EQ(openDialog(game), nullptr);
    tapNode(popUp->getBarButton(0));
    // Exactly one entry also shows that the tap made while the page was open was dropped and not
    // kept for later; otherwise there would be two.
    EXPECT_EQ(navigation.levelSelections.size(), 1u) << "the card is usable again";
}

TEST_F(RecordPopUpTest, TheCardGrowsInAndTheBarsDropNextLevelFirst) {
    Game* game = startWithoutMenu();
    RecordPopUp* popUp = card(game, RecordType::NEW_RECORD);
    EXPECT_EQ(popUp->getContentLayer()->getScale(), 0.f);
    // The start heights are read before a frame has run, because the drop is measured from them.
    const float start[] = {popUp->getBar(0)->getPositionY(), popUp->getBar(1)->getPositionY(),
                           popUp->getBar(2)->getPositionY()};
    float landed[3] = {-1.f, -1.f, -1.f};  // the frame each bar landed in
    for (int f = 1; f <= 120; ++f) {
        frame();
        for (int i = 0; i < 3; ++i) {
            // Exact equality works because a bar comes to rest exactly BAR_DROP below its start.
            // The test for a negative value keeps the first frame in which that is so; later
            // frames do not overwrite it.
            if (landed[i] < 0 && popUp->getBar(i)->getPositionY() == start[i] - RecordPopUp::BAR_DROP)
                landed[i] = static_cast<float>(f);
        }
        if (f == 19) {
            EXPECT_EQ(popUp->getContentLayer()->getScale(), 1.f) << "grown in after 0.3 s";
        }
    }
    // Next level (index 2) after 1.3 s, restart 0.1 s later, level select 0.1 s after that.
    for (int i = 0; i < 3; ++i) ASSERT_GT(landed[i], 0) << i;
    // Landings are noticed only at whole frames, so times are compared with some slack: 2.5 frames
    // for the long wait and 1.5 frames for the gap between two bars.
    EXPECT_NEAR(landed[2] * FRAME, 1.3f, 2.5f * FRAME);
    EXPECT_NEAR((landed[1] - landed[2]) * FRAME, 0.1f, 1.5f * FRAME);
    EXPECT_NEAR((landed[0] - landed[1]) * FRAME, 0.1f, 1.5f * FRAME);
    // They lie under the card and stay in its colour.
    EXPECT_LT(popUp->getBar(1)->getLocalZOrder(), popUp->getCard()->getLocalZOrder());
    EXPECT_EQ(popUp->getBarButton(1)->getColor(), engine::Color3B(10, 20, 30));
}

TEST_F(RecordPopUpTest, NextLevelCrossesStagesAndAfterTheLastLevelLeadsToTheMainMenu) {
    const GameConfiguration* configuration = GameConfiguration::get();
    // The limits come from the configuration, so the cases follow the shipped levels. They need at
    // least two stages and a first stage of at least three levels.
    const int stages = configuration->getStagesCount();
    const int lastOfFirst = static_cast<int>(configuration->getLevels(0, 0).size()) - 1;
    const int lastOfGame = static_cast<int>(configuration->getLevels(0, stages - 1).size()) - 1;
    struct Case {
        int stage, level;
        int nextStage, nextLevel;  // -1: the main menu
    } cases[] = {{0, 1, 0, 2}, {0, lastOfFirst, 1, 0}, {stages - 1, lastOfGame, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + "-" + std::to_string(c.level));
        Game* game = startWithoutMenu(c.stage, c.level);
        RecordPopUp* popUp = card(game, RecordType::FINISHED, 1, "", c.stage, c.level);
        // Button 2 is the first to arrive, after about 1.3 s, so the test waits for that before it
        // taps.
        frames(90);
        tapNode(popUp->getBarButton(2));
        if (c.nextStage < 0) {
            // After the last level the card only asks the navigation for the main menu; the game
            // scene with its layer stays as it was.
            EXPECT_EQ(navigation.mainMenus, 1);
            EXPECT_NE(game->getGameLayer(), nullptr);
        } else {
            // The tap only requests the change and the next frame carries it out. Changing at once
            // would replace the level, and with it the card whose button is still handling the
            // touch.
            EXPECT_EQ(game->getStage(), c.stage) << "not while the touch is still being handled";
            frame();
            EXPECT_EQ(game->getStage(), c.nextStage);
            EXPECT_EQ(game->getLevelCode(), c.nextLevel);
            EXPECT_TRUE(game->getLoadingLayer()->isVisible());
        }
        // Takes this scene away before the next case opens its own.
        game->removeFromParent();
    }
}

TEST_F(RecordPopUpTest, RestartFromTheResultKeepsTheGhostAndLevelSelectOpensItsPage) {
    Game* game = startWithMenuOpen(4, 6);
    // The ghost's time is 99 s, so a run that finishes sooner gives a RECORD_BROKEN card with
    // Alice as its owner.
    game->setGhost("Alice", "99", ingametest::kGhost);
    game->startGame();
    // The layer is not paused in this test: the run plays to its end and the game itself puts up
    // the card.
    ASSERT_GT(framesUntil([&] { return game->getGameLayer()->getResultPopUp() != nullptr; }), 0);
    auto* popUp = dynamic_cast<RecordPopUp*>(game->getGameLayer()->getResultPopUp());
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->getType(), RecordType::RECORD_BROKEN) << "faster than Alice's 99 s";
    EXPECT_EQ(popUp->getGhostOwner(), "Alice");
    frames(100);

    // The level select request is only recorded by the fixture, so the scene and its card remain,
    // and the restart button can be tried on the same card.
    tapNode(popUp->getBarButton(0));
    ASSERT_EQ(navigation.levelSelections.size(), 1u);
    EXPECT_EQ(navigation.levelSelections[0].page, 2);
    EXPECT_EQ(navigation.levelSelections[0].stage, 4);

    tapNode(popUp->getBarButton(1));
    EXPECT_EQ(game->getGameLayer()->getResultPopUp(), popUp) << "not while the touch is still being handled";
    // One frame later the card is gone and the start menu is back, with the ghost still set and
    // active.
    frame();
    EXPECT_EQ(game->getGameLayer()->getResultPopUp(), nullptr);
    ASSERT_NE(game->getMenu(), nullptr);
    EXPECT_EQ(game->getMenu()->getMenuType(), LevelMenuType::START);
    EXPECT_TRUE(game->hasGhost());
    EXPECT_TRUE(game->getGameLayer()->isGhostActive());
}

TEST_F(RecordPopUpTest, EnterPressesTheFocusedBarButtonNextLevelFirst) {
    Game* game = startWithoutMenu(0, 1);
    RecordPopUp* popUp = card(game, RecordType::NEW_RECORD, 3, "", 0, 1);
    EXPECT_EQ(popUp->getFocus(), 2);
    // The test runs no frame between making the card and these keys, so focus and keys have to
    // work before the bars have dropped.
    input()->keyPressed(engine::KeyCode::LEFT_ARROW);
    EXPECT_EQ(popUp->getFocus(), 1);
    // The focused button is drawn larger than the resting scale of 0.7 and returns to exactly 0.7
    // when the focus leaves it, without a frame in between.
    EXPECT_GT(popUp->getBarButton(1)->getScale(), 0.7f);
    input()->keyPressed(engine::KeyCode::RIGHT_ARROW);
    EXPECT_FLOAT_EQ(popUp->getBarButton(1)->getScale(), 0.7f);
    input()->keyPressed(engine::KeyCode::ENTER);
    // As with a tap, the level changes in the next frame: the card was made for stage 0, level 1,
    // so level 2 follows.
    frame();
    EXPECT_EQ(game->getLevelCode(), 2);
}

}  // namespace

TEST_F(RecordPopUpTest, TheUploadMarkShowsWhileARunWaitsForTheRecordServer) {
    Game* game = startWithoutMenu();
    for (const bool waiting : {false, true}) {
        // Set before the card is made, so the first check sees the state the mark starts with and
        // not a later update.
        online.pending = waiting;
        RecordPopUp* popUp = card(game, RecordType::NEW_RECORD);
        ASSERT_NE(popUp->getUploadMark(), nullptr);
        // The mark exists with its text in both cases; only its visibility depends on the queue.
        EXPECT_EQ(popUp->getUploadMark()->getString(), text("record_upload_waiting"));
        EXPECT_EQ(popUp->getUploadMark()->isVisible(), waiting) << "from the start";
        // It follows the queue while the card is shown: the upload arrives, or a later run waits.
        online.pending = !waiting;
        // Waits for the mark to turn to the opposite state, so one round checks that it appears
        // and the other that it disappears.
        const int frames = framesUntil([&] { return popUp->getUploadMark()->isVisible() == !waiting; }, 60);
        EXPECT_GT(frames, 0);
        EXPECT_LE(frames, 20);  // within a quarter second and a frame
        popUp->removeFromParent();
    }
}
