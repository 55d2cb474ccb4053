// The in-level menu over a real game scene: the big buttons of each menu type, the side panels and
// their touch shields, the account panel's connect rows, the records panel with its list and the
// ghost choice, the help overlay, and the keys of a desktop player.

#include "ingame/IngameMenu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "IngameFixture.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Sprite.h"
#include "engine/system/MessageBox.h"
#include "engine/text/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "ingame/FriendRecordList.h"
#include "ingame/OwnRecord.h"
#include "menu/SpriteButton.h"

namespace {

using engine::Vec2;
using T = engine::Widget::TouchEventType;

// Looks the key up when it is called, so the expected strings follow whatever language is loaded
// and a reworded translation breaks no test.
std::string text(const char* key) { return LanguageManager::getInstance()->getStringForKey(key); }

// Adds measuring helpers to the fixture and no set-up of its own: each test has to open its game
// scene itself, and the pointers it takes from menuOf() belong to the menu of that moment, which a
// restart or a pause replaces.
class IngameMenuTest : public ingametest::IngameFixture {
protected:
    // Half the visible width, where the play button rests while no panel is open. middleShift()
    // measures from here, so its result is negative when the buttons have moved left.
    static float centreX() { return engine::Director::getInstance()->getVisibleSize().width / 2.f; }
    // Where the middle buttons stand relative to their places with no panel open.
    static float middleShift(IngameMenu* menu) { return menu->getPlayButton()->getPositionX() - centreX(); }
    // A tab or button counts as usable only if it is both drawn and touchable; a hidden one that
    // still takes touches, or a visible one that takes none, gives false.
    static bool active(const engine::Widget* button) { return button->isVisible() && button->isTouchEnabled(); }
};

// Follows one game through two menus. The start menu registers with the fake record server and
// draws one menu bar from the fake navigation; play closes it and the run begins; pausing then
// builds a second menu with an id of its own.
TEST_F(IngameMenuTest, EachMenuTypeHasItsOwnPlayButtonAndTheMenuIsTheServersMenuUntilItGoes) {
    Game* game = startWithMenuOpen();
    IngameMenu* start = menuOf(game);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getMenuType(), IngameMenu::START);
    EXPECT_EQ(start->getButtonsLayer()->getChildrenCount(), 3u) << "play, restart and level select only";
    EXPECT_EQ(start->getButtonsLayer()->getScale(), 1.f);
    const engine::Color3B colour = GameConfiguration::get()->getStageColor(0);
    for (SpriteButton* button : {start->getRestartButton(), start->getLevelSelectButton()})
        EXPECT_EQ(button->getColor(), colour);
    // The fake keeps the menu it was given last and forgets it only when that same menu signs off,
    // so the null check further down proves that this very menu removed itself.
    EXPECT_EQ(online.instance, start);
    const std::string id = start->getMenuId();
    EXPECT_EQ(id.size(), 24u);
    // The cast matters: isalnum() is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    ASSERT_EQ(navigation.menuBarColors.size(), 1u);
    EXPECT_EQ(navigation.menuBarColors[0], colour);
    EXPECT_TRUE(start->getMenuBar()->isVisible());

    tapNode(start->getPlayButton());
    EXPECT_TRUE(start->isClosing());
    EXPECT_FALSE(start->getButtonsLayer()->isVisible());
    // Closing takes some frames: isClosing() holds right after the tap, but the layer is still to
    // be unpaused. The test waits for that state, at most 30 frames, instead of counting on a
    // fixed length.
    ASSERT_GT(framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 30), 0);
    EXPECT_EQ(online.instance, nullptr) << "a menu that left the scene receives no answers";

    frames(10);
    game->pauseGame();
    IngameMenu* pause = menuOf(game);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->getMenuType(), IngameMenu::PAUSE);
    EXPECT_NE(pause->getMenuId(), id);
    settle();
    // Taken while the run stands still. One frame after resuming, the clock must be past this
    // value; a menu that restarted the run would bring it back near zero instead.
    const float paused = game->getCurrentLevelTime();
    tapNode(pause->getPlayButton());
    ASSERT_GT(framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 30), 0);
    frame();
    EXPECT_GT(game->getCurrentLevelTime(), paused) << "the pause menu's play resumes the run";
}

// Steps are cumulative: each one starts from the state its predecessor left, and the two flags
// give the panels expected open afterwards. Going straight from one panel to the other must leave
// the middle buttons shifted, not send them back and forth.
TEST_F(IngameMenuTest, TheMiddleButtonsMoveOnlyBetweenNoPanelAndAPanel) {
    struct Step {
        const char* press;  // "user", "stopwatch", "collapse account", "collapse records"
        bool account, records;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"account and back", {{"user", true, false}, {"collapse account", false, false}}},
        {"account, then records, then none",
         {{"user", true, false}, {"stopwatch", false, true}, {"collapse records", false, false}}},
        {"records, then account, then none",
         {{"stopwatch", false, true}, {"user", true, false}, {"collapse account", false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game* game = startWithMenuOpen();
        IngameMenu* menu = menuOf(game);
        // Both resting places are read with the panels closed, so every later expectation is an
        // offset from the closed state, not from the step before.
        const float accountX = menu->getAccountLayer()->getPositionX();
        const float recordsX = menu->getRecordsLayer()->getPositionX();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.press);
            const std::string press = step.press;
            if (press == "user") tapNode(menu->getUserButton());
            // With the account panel open the records tab lies under it (the design's z-orders): the
            // records tab's handler stands for the press then.
            if (press == "stopwatch") {
                // The handler is called with no sender and an ENDED event, which stands for a
                // finished press. A real tap at the tab's place would land on the account panel
                // covering it.
                if (menu->isAccountOpen()) {
                    menu->popUpRecord(nullptr, T::ENDED);
                } else {
                    tapNode(menu->getStopwatchButton());
                }
            }
            if (press == "collapse account") menu->collapseStatus(nullptr, T::ENDED);
            if (press == "collapse records") menu->collapseRecord(nullptr, T::ENDED);
            // Positions and visibility are final only after the slide; measured earlier, the
            // layers would be somewhere between their two places.
            settle();
            EXPECT_EQ(menu->isAccountOpen(), step.account);
            EXPECT_EQ(menu->isRecordsOpen(), step.records);
            const bool any = step.account || step.records;
            // One shift for either panel. In "account, then records, then none" the expected
            // values are -MIDDLE_SHIFT, -MIDDLE_SHIFT and 0.
            EXPECT_NEAR(middleShift(menu), any ? -IngameMenu::MIDDLE_SHIFT : 0.f, 0.01f);
            // An open panel's layer stands 400 units left of its resting place, a closed one
            // exactly on it. The tolerance of 0.01 absorbs the rounding of the animated move.
            EXPECT_NEAR(menu->getAccountLayer()->getPositionX(), accountX - (step.account ? 400.f : 0.f), 0.01f);
            EXPECT_NEAR(menu->getRecordsLayer()->getPositionX(), recordsX - (step.records ? 400.f : 0.f), 0.01f);
            // A panel out of the screen is not drawn at all.
            EXPECT_EQ(menu->getAccountPanel()->isVisible(), step.account);
            EXPECT_EQ(menu->getRecordsPanel()->isVisible(), step.records);
            // The tab of the open panel is switched off while the other one stays usable, which is
            // what lets a player change panels without closing one first.
            EXPECT_EQ(active(menu->getUserButton()), !step.account);
            EXPECT_EQ(active(menu->getStopwatchButton()), !step.records);
        }
        // The next case opens a scene of its own; with this one still attached, two menus would
        // compete for the same taps.
        game->removeFromParent();
    }
}

// Checks the touch shields from the level's side: a probe counts the touches that get past the
// menu, before, during and after a panel's slide.
TEST_F(IngameMenuTest, TheShieldsSwallowTouchesOnAnOpenPanelOnly) {
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    GameLayer* layer = game->getGameLayer();
    const Vec2 strip(1000.f, 300.f);  // in the right-hand strip, where an open panel lies
    // What gets past the menu reaches the level: a listener in front of everything of the game layer
    // notes it and leaves it to the layer.
    int reached = 0;
    // The probe node exists to give the listener its place in the drawing order, which decides who
    // is asked first. Its z-order of 1000 puts it in front of the layer's other children.
    engine::Node* probe = engine::Node::create();
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&reached](engine::Touch*) {
        ++reached;
        // Returning false leaves the touch unclaimed, so the probe counts it without changing what
        // the level would do with it.
        return false;
    };
    input()->addEventListenerWithSceneGraphPriority(listener, probe);
    layer->addChild(probe, 1000);
    // Compares the counter before and after one press and release, so earlier touches do not
    // matter and the lambda can be used at any point of the test.
    auto reachesTheLevel = [&](const Vec2& point) {
        const int before = reached;
        input()->touchBegan(9, point);
        input()->touchEnded(9, point);
        return reached > before;
    };
    EXPECT_TRUE(reachesTheLevel(strip)) << "no panel open: the level below takes it";

    menu->popUpRecord(nullptr, T::ENDED);
    // Five frames are well short of the slide, so the panel is open by state but not yet over the
    // point. A shield switched on by state alone would fail the next checks.
    frames(5);  // sliding in: its left edge is still right of the strip's point
    EXPECT_GT(menu->getRecordsPanel()->convertToWorldSpace(Vec2::ZERO).x, strip.x);
    EXPECT_TRUE(reachesTheLevel(strip)) << "the panel's own box, not a fixed strip";
    settle();
    EXPECT_FALSE(reachesTheLevel(strip));
    // A second point close to the screen's right edge: the shield has to cover the panel to its
    // end, not just around the strip's point.
    EXPECT_FALSE(reachesTheLevel(Vec2(1270.f, 10.f)));
    EXPECT_TRUE(reachesTheLevel(Vec2(300.f, 600.f))) << "left of the panel, away from the buttons";

    menu->collapseRecord(nullptr, T::ENDED);
    settle();
    EXPECT_TRUE(reachesTheLevel(strip));
    menu->popUpStatus(nullptr, T::ENDED);
    settle();
    EXPECT_FALSE(reachesTheLevel(strip));
}

// Takes the account panel through its states: loading icon, connect rows for a player without a
// token, cleared by the records tab, built again, and loading again once a token is stored.
TEST_F(IngameMenuTest, TheAccountPanelOffersThreeConnectRowsAndTheRecordsTabClearsThem) {
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    engine::Node* spinner = menu->getAccountPanel()->getChildByName(IngameMenu::LOADING_ICON_NAME);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    // Counts the sprite buttons among the panel's direct children, each adding 0 or 1. It stands
    // for the number of connect rows as long as the panel holds no other button of that type.
    auto connectRows = [&] {
        int rows = 0;
        for (engine::Node* child : menu->getAccountPanel()->getChildren())
            rows += dynamic_cast<SpriteButton*>(child) != nullptr;
        return rows;
    };

    tapNode(menu->getUserButton());
    EXPECT_FALSE(spinner->isVisible()) << "nobody signed in: the rows at once";
    EXPECT_EQ(online.userInfoRequests, 0) << "no token, no request";
    EXPECT_EQ(connectRows(), 3);
    // The rows' y positions from first to third, 220 units apart; the index is the one
    // getConnectButton() takes.
    const float ys[] = {590.f, 370.f, 150.f};
    for (int i = 0; i < 3; ++i) {
        SpriteButton* row = menu->getConnectButton(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getPosition(), Vec2(230.f, ys[i]));
        EXPECT_FLOAT_EQ(row->getScale(), 0.8f);
        ASSERT_EQ(row->getChildrenCount(), 1u);
        auto* label = dynamic_cast<engine::Label*>(row->getChildren()[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), text("social_connect"));
    }

    // Opening the records panel also puts the account panel back to its loading state, and does so
    // before any frame runs. Without the clearing, the next press of the user tab would add a
    // second set of rows.
    menu->popUpRecord(nullptr, T::ENDED);
    EXPECT_EQ(connectRows(), 0);
    EXPECT_TRUE(spinner->isVisible());
    settle();
    tapNode(menu->getUserButton());
    settle();
    EXPECT_EQ(connectRows(), 3) << "a single set of rows";

    // A connect button: the panel slides out and the sign-in of that service opens.
    tapNode(menu->getConnectButton(1));
    EXPECT_FALSE(menu->isAccountOpen());
    EXPECT_EQ(online.signIns, std::vector<std::string>{"facebook"});
    settle();
    EXPECT_NEAR(middleShift(menu), 0.f, 0.01f);

    // Signed in and with a client: the server is asked, the spinner turns until it answers.
    GameConfiguration::get()->setTwitterToken("t0k3n");
    // The token has to be stored before the panel opens, since the choice between connect rows and
    // a request is made there.
    menu->popUpStatus(nullptr, T::ENDED);
    EXPECT_EQ(online.userInfoRequests, 1);
    // The fake counts the request and sends no answer, so the panel stays in its loading state for
    // these checks.
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(connectRows(), 0);
    EXPECT_EQ(GameConfiguration::get()->getTwitterToken(), "t0k3n");
}

// Builds the menu once per language from the shipped text files and measures the label inside each
// row. The room is 221 units wide, from 79 to 300; a wider text has to be scaled down.
TEST_F(IngameMenuTest, AConnectLabelKeepsClearOfTheServiceBadgeInEveryLanguage) {
    // The connect rows' frames: a white badge disc ending 79 units from the left, then the label's room
    // up to 20 units before the right end of the 320-unit pill.
    constexpr float BADGE_RIGHT = 79.f, ROOM_RIGHT = 300.f;
    std::map<std::string, float> scales;
    for (const char* language : {"en", "de"}) {
        std::ifstream in(std::string(INKSTRIDE_ASSETS) + "/Language/" + language + ".json", std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of reading the file.
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Has to be in place before the menu is opened, because the labels are built from the
        // texts loaded at that moment.
        LanguageManager::Override texts(std::make_unique<LanguageManager>(json));
        ASSERT_TRUE(texts.get()->hasParsed()) << language;
        Game* game = startWithMenuOpen();
        IngameMenu* menu = menuOf(game);
        tapNode(menu->getUserButton());
        for (int i = 0; i < 3; ++i) {
            SpriteButton* row = menu->getConnectButton(i);
            ASSERT_NE(row, nullptr) << language;
            ASSERT_EQ(row->getContentSize().width, 320.f);
            auto* label = dynamic_cast<engine::Label*>(row->getChildren().at(0));
            ASSERT_NE(label, nullptr) << language;
            EXPECT_EQ(label->getString(), texts.get()->getStringForKey("social_connect"));
            // The bounding box includes the label's scale, unlike its content size, so a shrunk
            // label is measured as it is drawn.
            const engine::Rect box = label->getBoundingBox();  // in the row's units
            EXPECT_GT(box.getMinX(), BADGE_RIGHT) << language << ": over the badge";
            EXPECT_LE(box.getMaxX(), ROOM_RIGHT + 0.01f) << language << ": past the room";
            // Each row overwrites the one before, so what is compared after the loop is the scale
            // of the third row in each language.
            scales[language] = label->getScale();
        }
        game->removeFromParent();
        frame();
    }
    EXPECT_EQ(scales["en"], 1.f) << "\"Connect\" fits as it is";
    EXPECT_LT(scales["de"], 1.f) << "\"Verbinden\" is made smaller to fit";
}

// Starts with nothing stored, then stores a time and a ghost, picks the own row to race it,
// refreshes the list, and last signs in so that the list turns to the server.
TEST_F(IngameMenuTest, TheRecordsListShowsTheOwnRunAndChoosingItRacesIt) {
    GameConfiguration* configuration = GameConfiguration::get();
    {
        Game* game = startWithMenuOpen();
        IngameMenu* menu = menuOf(game);
        menu->popUpRecord(nullptr, T::ENDED);
        FriendRecordList* list = menu->getFriendRecordList();
        ASSERT_NE(list->getMessage(), nullptr) << "nothing stored: the no-records message at once";
        EXPECT_EQ(list->getMessage()->getString(), text("record_list_no_records_found"));
        // Wrapped in the window, whatever the translation's length (so is the failed-connection one).
        EXPECT_EQ(list->getMessage()->getDimensions(), engine::Size(250.f, 100.f));
        // Called by hand, since the fake server sends no failure of its own. The failure text must
        // take the place of the no-records one.
        list->responseFailed();
        EXPECT_EQ(list->getMessage()->getString(), text("record_list_failed_connection"));
        EXPECT_EQ(list->getMessage()->getDimensions(), engine::Size(250.f, 100.f));
        EXPECT_TRUE(list->getRefreshButton()->isVisible());
        EXPECT_FALSE(list->getLoadingIcon()->isVisible());
        EXPECT_TRUE(online.friendRequests.empty());
        game->removeFromParent();
    }

    // Stored before the scene is opened, so that the list finds an own run when the stopwatch tab
    // is pressed.
    configuration->setLevelTime(0, 0, 0, 12.345f);
    configuration->setGhost(0, 0, 0, ingametest::kGhost);
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    tapNode(menu->getStopwatchButton());
    settle();
    FriendRecordList* list = menu->getFriendRecordList();
    EXPECT_EQ(list->getMessage(), nullptr);
    engine::ListView* view = list->getListView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getItems().size(), 2u) << "the own row and the refresh item";
    // Each list item wraps its content, so the own row is the item's first child and not the item
    // itself.
    auto* own = dynamic_cast<OwnRecord*>(view->getItems()[0]->getChildren()[0]);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getOwnTimeText(), std::to_string(12.345f));

    tapNode(own->getBackground());
    ASSERT_TRUE(game->hasGhost());
    EXPECT_EQ(game->getGhost().getName(), text("own_record_label"));
    EXPECT_EQ(game->getGhost().getLevelTime(), std::to_string(12.345f));
    EXPECT_EQ(menu->getGhostNameLabel()->getString(), text("own_record_label"));
    // The row passes the time on with six decimals, "12.345000", and the label rounds it to two,
    // giving 12.35.
    EXPECT_EQ(menu->getGhostTimeLabel()->getString(), text("ingame_ghost_time") + "12.35");
    EXPECT_TRUE(menu->getGhostTimeLabel()->isVisible());

    // The list's refresh button: a new list once the touch has been handled.
    // Held, so that the new list cannot come back at the old one's address.
    const engine::RefPtr<engine::ListView> oldView(view);
    engine::Widget* refresh = view->getItems()[1];
    menu->getFriendRecordList()->listRefreshPressed(refresh, T::ENDED);
    // Still the old list right after the handler, and a new one a frame later. Swapped inside the
    // handler, the pressed refresh item would be taken away in the middle of its own touch.
    EXPECT_EQ(list->getListView(), view);
    frame();
    ASSERT_NE(list->getListView(), nullptr);
    EXPECT_NE(list->getListView(), view);

    // Signed in with a client: the server is asked for the friends' records of this level.
    configuration->setGoogleToken("g");
    list->requestRecords();
    // The fake joins its three arguments with underscores, so level (0, 0, 0) reads as "0_0_0".
    EXPECT_EQ(online.friendRequests, std::vector<std::string>{"0_0_0"});
    online.available = false;
    list->requestRecords();
    EXPECT_EQ(online.friendRequests.size(), 1u) << "without a client the own record is listed instead";
}

// Runs the ghost line of the records panel through none, loading, chosen, failed, friend's ghost,
// restart, removed and unreadable. At each stage the label and the game are checked separately,
// since they can rightly differ after a failed load.
TEST_F(IngameMenuTest, TheGhostChoiceGoesThroughItsStatesAndSurvivesARestart) {
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    engine::Label* name = menu->getGhostNameLabel();
    engine::Label* time = menu->getGhostTimeLabel();
    engine::Node* panel = menu->getRecordsPanel();
    // Looked up afresh at each call because the button comes and goes with the choice. It searches
    // the first menu's panel, so the checks after the restart have to ask the new menu instead.
    auto removeButton = [&] { return panel->getChildByName(IngameMenu::REMOVE_GHOST_BUTTON_NAME); };
    // Assumes a label anchored at its centre and drawn unscaled. Name and time differ in width, so
    // equal left edges show that each was moved to suit its own text.
    auto leftEdge = [](engine::Label* label) { return label->getPositionX() - label->getContentSize().width / 2.f; };
    EXPECT_EQ(name->getString(), text("ingame_ghost_none"));
    EXPECT_FALSE(time->isVisible());
    EXPECT_EQ(removeButton(), nullptr);

    menu->setGhostLoading();
    EXPECT_TRUE(menu->getGhostSpinner()->isVisible());
    EXPECT_FALSE(name->isVisible());
    EXPECT_FALSE(time->isVisible());

    // 19 bytes long, past the 16 at which a friend's name is cut, so it would show if the own
    // record went through the same shortening.
    const std::string longName = "A name of twenty by";  // the own record label is never cut
    menu->setOwnGhost(longName, "12.5", ingametest::kGhost);
    EXPECT_FALSE(menu->getGhostSpinner()->isVisible());
    EXPECT_EQ(name->getString(), longName);
    EXPECT_EQ(time->getString(), text("ingame_ghost_time") + "12.50");
    EXPECT_FLOAT_EQ(leftEdge(name), 75.f);
    EXPECT_FLOAT_EQ(leftEdge(time), 75.f);
    ASSERT_NE(removeButton(), nullptr);
    EXPECT_TRUE(game->hasGhost());

    // A friend's ghost that cannot be fetched: the earlier choice stays in the game.
    menu->setGhostLoading();
    menu->setGhostLoadingFailed();
    EXPECT_EQ(name->getString(), text("login_dialog_failed_loading"));
    EXPECT_TRUE(name->isVisible());
    EXPECT_FALSE(menu->getGhostSpinner()->isVisible());
    EXPECT_TRUE(game->hasGhost());
    EXPECT_EQ(game->getGhost().getName(), longName);
    EXPECT_NE(removeButton(), nullptr);

    // Friends' names: 16 bytes whole, 17 cut; a character at the cut is never split.
    struct Case {
        // "Seventeen bytes!!" keeps its first 16 bytes and gains three dots. In the last case the
        // two-byte character fills bytes 16 and 17; cutting after 16 would leave half of it, so 15
        // bytes stay and the three dots follow the two already there.
        std::string name, shown;
    } cases[] = {
        {"Sixteen bytes!!!", "Sixteen bytes!!!"},
        {"Seventeen bytes!!", "Seventeen bytes!..."},
        {"Fifteen bytes..\xC3\xA4", "Fifteen bytes....."},
    };
    for (const Case& c : cases) {
        menu->setFriendGhost(c.name, "9", ingametest::kGhost);
        EXPECT_EQ(name->getString(), c.shown);
        EXPECT_EQ(game->getGhost().getName(), c.name) << "the game keeps the whole name";
    }
    // Four ghosts have been set by now without removing one in between; each must reuse or replace
    // the button instead of adding another.
    int removeButtons = 0;
    for (engine::Node* child : panel->getChildren())
        removeButtons += child->getName() == IngameMenu::REMOVE_GHOST_BUTTON_NAME;
    EXPECT_EQ(removeButtons, 1);

    // A new menu after a restart starts with the chosen ghost (the old one held: no address reused).
    const engine::RefPtr<IngameMenu> oldMenu(menu);
    game->finishedGame();
    IngameMenu* again = menuOf(game);
    ASSERT_NE(again, menu);
    EXPECT_EQ(again->getGhostNameLabel()->getString(), "Fifteen bytes.....");
    EXPECT_EQ(again->getGhostTimeLabel()->getString(), text("ingame_ghost_time") + "9.00");
    EXPECT_TRUE(again->getGhostTimeLabel()->isVisible());
    engine::Node* button = again->getRecordsPanel()->getChildByName(IngameMenu::REMOVE_GHOST_BUTTON_NAME);
    ASSERT_NE(button, nullptr);

    // Removing it.
    settle();
    // The panel has to be open and at rest before the tap, because tapNode() aims at the place
    // where the button is at that moment.
    again->popUpRecord(nullptr, T::ENDED);
    settle();
    tapNode(button);
    EXPECT_FALSE(game->hasGhost());
    EXPECT_FALSE(game->getGameLayer()->isGhostActive());
    EXPECT_EQ(again->getGhostNameLabel()->getString(), text("ingame_ghost_none"));
    EXPECT_FALSE(again->getGhostTimeLabel()->isVisible());
    EXPECT_EQ(again->getRecordsPanel()->getChildByName(IngameMenu::REMOVE_GHOST_BUTTON_NAME), nullptr);

    // A document the game cannot race is said so, with nothing to remove.
    again->setOwnGhost(text("own_record_label"), "3", "not a ghost");
    // The earlier ghost was removed just above, so this shows that an unreadable document sets
    // none.
    EXPECT_FALSE(game->hasGhost());
    EXPECT_EQ(again->getGhostNameLabel()->getString(), text("login_dialog_failed_loading"));
    EXPECT_EQ(again->getRecordsPanel()->getChildByName(IngameMenu::REMOVE_GHOST_BUTTON_NAME), nullptr);
}

// Compares the label with the game's own clock, then pins that clock to a literal, so that both
// being wrong in the same way would still be noticed.
TEST_F(IngameMenuTest, ThePauseMenuShowsTheTimeOfThePausedRun) {
    Game* game = startWithMenuOpen();
    EXPECT_EQ(menuOf(game)->getLevelTimeLabel()->getString(), "0.00");
    game->startGame();
    ASSERT_GT(framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 30), 0);
    frames(31);
    game->pauseGame();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(game->getCurrentLevelTime()));
    EXPECT_EQ(menuOf(game)->getLevelTimeLabel()->getString(), expected);
    // 31 frames of a sixtieth of a second make 0.5167 s, which prints as 0.52.
    EXPECT_EQ(std::string(expected), "0.52");
}

// Opens the help, checks what it hides and what it brings up, then closes it with a tap and
// expects every change undone.
TEST_F(IngameMenuTest, TheHelpOverlayHidesTheMenuShowsTheControlsAndAnyTapClosesIt) {
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    tapNode(menu->getHelpButton());
    ASSERT_TRUE(menu->isHelpShown());
    engine::Node* overlay = menu->getChildByName(IngameMenu::HELP_NAME);
    EXPECT_EQ(overlay->getLocalZOrder(), 5);
    // The casts give the list a single element type; the getters return pointers to different
    // classes.
    for (engine::Node* hidden :
         {static_cast<engine::Node*>(menu->getPlayButton()), static_cast<engine::Node*>(menu->getRestartButton()),
          static_cast<engine::Node*>(menu->getAccountLayer()), static_cast<engine::Node*>(menu->getRecordsLayer()),
          menu->getMenuBar()})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(menu->getHelpLayer()->isVisible());
    EXPECT_TRUE(active(menu->getCloseHelpButton()));
    EXPECT_FALSE(active(menu->getHelpButton()));
    EXPECT_TRUE(game->getPauseButton()->isVisible()) << "the controls the help explains";
    EXPECT_TRUE(game->getGameLayer()->getBoostBar()->isVisible());

    tap(Vec2(640.f, 360.f));  // on the play button's place: the overlay takes it
    EXPECT_FALSE(menu->isHelpShown());
    EXPECT_FALSE(menu->isClosing()) << "the tap did not reach the play button";
    EXPECT_TRUE(menu->getPlayButton()->isVisible());
    EXPECT_TRUE(menu->getAccountLayer()->isVisible());
    EXPECT_TRUE(active(menu->getHelpButton()));
    // The pause button and the boost bar are borrowed for the help: while the start menu is open
    // they are hidden, and closing the help has to hide them again.
    EXPECT_FALSE(game->getPauseButton()->isVisible());
    EXPECT_FALSE(game->getGameLayer()->getBoostBar()->isVisible());
}

// Level select and restart are tested in one scene. That works because the fake navigation returns
// no scene, so the game stays in place after the first button.
TEST_F(IngameMenuTest, RestartAndLevelSelectLeaveTheMenuOnceTheTouchIsHandled) {
    Game* game = startWithMenuOpen(4, 7);
    IngameMenu* menu = menuOf(game);
    tapNode(menu->getLevelSelectButton());
    ASSERT_EQ(navigation.levelSelections.size(), 1u);
    EXPECT_EQ(navigation.levelSelections[0].page, 2) << "six levels a page: level code 7 is on page 2";
    EXPECT_EQ(navigation.levelSelections[0].stage, 4);
    EXPECT_EQ(navigation.levelSelections[0].color, GameConfiguration::get()->getStageColor(4));

    // Lets the level selection request run its course before the same scene goes on into a run.
    frames(10);
    game->startGame();
    ASSERT_GT(framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 30), 0);
    frames(20);
    game->pauseGame();
    IngameMenu* pause = menuOf(game);
    const engine::RefPtr<IngameMenu> heldPause(pause);  // the new menu cannot take its address
    settle();
    tapNode(pause->getRestartButton());
    // The tap is over but no frame has run yet, so the press may only have scheduled the restart.
    // The new menu appears with the frame below.
    EXPECT_EQ(menuOf(game), pause) << "not while the touch is still being handled";
    frame();
    IngameMenu* start = menuOf(game);
    ASSERT_NE(start, nullptr);
    EXPECT_NE(start, pause);
    EXPECT_EQ(start->getMenuType(), IngameMenu::START);
    // The run had been going for at least 20 frames before the pause, so zero here can only come
    // from a real restart.
    EXPECT_EQ(game->getCurrentLevelTime(), 0.f);
}

// Stacks the help over an open records panel and closes them by key one at a time, then walks the
// focus through the big buttons and presses one.
TEST_F(IngameMenuTest, KeysCloseTheTopmostOverlayAndPressTheFocusedBigButton) {
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    menu->popUpRecord(nullptr, T::ENDED);
    menu->showHelp(nullptr, T::ENDED);
    input()->keyPressed(engine::KeyCode::ENTER);
    EXPECT_FALSE(menu->isClosing()) << "the big buttons are hidden under the help";
    // Each Escape closes one overlay: the first takes the help and leaves the records panel open,
    // the second takes the panel.
    input()->keyPressed(engine::KeyCode::ESCAPE);
    EXPECT_FALSE(menu->isHelpShown());
    EXPECT_TRUE(menu->isRecordsOpen());
    input()->keyPressed(engine::KeyCode::ESCAPE);
    EXPECT_FALSE(menu->isRecordsOpen());
    settle();

    // The arrows move the focus (shown enlarged); Enter presses it.
    EXPECT_EQ(menu->getFocus(), 0);
    input()->keyPressed(engine::KeyCode::LEFT_ARROW);
    // The focus wraps around three buttons: left from 0 gives 2, and the two steps right that
    // follow give 0 and 1.
    EXPECT_EQ(menu->getFocus(), 2);
    EXPECT_GT(menu->getLevelSelectButton()->getScale(), 1.f);
    input()->keyPressed(engine::KeyCode::RIGHT_ARROW);
    input()->keyPressed(engine::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(menu->getFocus(), 1);
    EXPECT_EQ(menu->getLevelSelectButton()->getScale(), 1.f);
    input()->keyPressed(engine::KeyCode::RIGHT_ARROW);
    input()->keyPressed(engine::KeyCode::RIGHT_ARROW);
    // Two more steps right have brought the focus from 1 over 2 back to 0, the play button, so
    // Space starts the run just as Enter would.
    input()->keyPressed(engine::KeyCode::SPACE);
    input()->keyReleased(engine::KeyCode::SPACE);
    EXPECT_TRUE(menu->isClosing()) << "play";
    ASSERT_GT(framesUntil([&] { return !game->getGameLayer()->isPaused(); }, 30), 0);
}

}  // namespace

namespace {

// Every state of every screen, built from the content as shipped: nothing is missing (a missing frame
// or texture would show the error texture and a message box).
TEST_F(IngameMenuTest, EveryScreenOfALevelFindsItsArtAndTexts) {
    // With a time and a ghost stored, showOwnRecord() has a run to list, so that row's art and
    // texts are covered too.
    GameConfiguration::get()->setLevelTime(0, 0, 0, 8.f);
    GameConfiguration::get()->setGhost(0, 0, 0, ingametest::kGhost);
    // The list of shown boxes outlives a single test; boxes left from earlier would be reported as
    // failures of this one.
    engine::clearShownMessageBoxes();
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    // The states follow each other without a frame in between. Building each one is enough to make
    // it look up its art and texts, so no slide has to end here.
    menu->popUpStatus(nullptr, T::ENDED);
    menu->popUpRecord(nullptr, T::ENDED);
    menu->getFriendRecordList()->noRecordsFound();
    menu->getFriendRecordList()->responseFailed();
    menu->getFriendRecordList()->showOwnRecord();
    menu->setOwnGhost("Own", "8", ingametest::kGhost);
    menu->setGhostLoading();
    menu->setGhostLoadingFailed();
    menu->showHelp(nullptr, T::ENDED);
    settle();
    for (RecordType type : {RecordType::NEW_RECORD, RecordType::RECORD_BROKEN, RecordType::FINISHED})
        game->addChild(
            RecordPopUp::create(game, 0, 0, "Alice", 8.f, 2, type, engine::Color3B(1, 2, 3), screens.getServices()));
    frames(5);
    // Reports each box as a failure of its own and carries on, so a single run names everything
    // that is missing.
    for (const auto& box : engine::shownMessageBoxes()) ADD_FAILURE() << box.title << ": " << box.text;
    // Every text came from the language file (a missing key shows the key itself).
    for (const char* key : {"ingame_ghost_selected", "webview_loading", "social_connect", "record_new",
                            "record_broken_text1", "record_like_and_follow", "help_upper_description"})
        EXPECT_NE(text(key), key);
}

}  // namespace
