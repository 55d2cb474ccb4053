// The in-level account panel filled from the record server's answer: signed-in rows with picture,
// name and sign-out button, connect rows for the others, pictures arriving, signing out.

#include <gtest/gtest.h>

#include "IngameFixture.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "ingame/FriendRecordList.h"
#include "menu/SpriteButton.h"

namespace {

using T = engine::Widget::TouchEventType;

// The pixel buffer must hold four bytes a pixel, so 120 by 90 takes 43200 bytes; at 255
// throughout, the picture is opaque white.
engine::Sprite* picture(int width, int height) {
    engine::Image image;
    image.initWithPixels(width, height, std::vector<uint8_t>(size_t(width * height * 4), 255));
    return engine::Sprite::createWithTexture(engine::Texture2D::createWithImage(image, true));
}

// The tests play the server themselves: the panel's questions are counted in `online`, and the
// answers go straight into setStatus and setStatusPicture.
class AccountPanelTest : public ingametest::IngameFixture {
protected:
    // The panel of a signed-in player, open and waiting for the server's answer.
    IngameMenu* openSignedIn() {
        // The user id and tokens go into the configuration before the game starts, so the menu
        // finds a signed-in player. Facebook gets no token here, which the signing-out test relies
        // on.
        GameConfiguration* account = GameConfiguration::get();
        account->setUserId("U1");
        account->setGoogleToken("G");
        account->setTwitterToken("T");
        account->setTwitterTokenSecret("S");
        Game* game = startWithMenuOpen();
        IngameMenu* menu = menuOf(game);
        // The handler is called directly with the end of a touch and no sender; this opening
        // accounts for the single user info request that the tests count.
        menu->popUpStatus(nullptr, T::ENDED);
        settle();
        return menu;
    }
    // The names sit on both sides of the panel's limit: 17 bytes are shown whole, while the
    // 18-byte one keeps its first 17 and gets three dots.
    const User google{true, "Gina Seventeen Bx", "http://127.0.0.1:8080/g.png", "google"};  // 17 bytes
    const User facebook{false, "", "", "facebook"};
    const User twitter{true, "Tom Eighteen Bytes", "http://127.0.0.1:8080/t.png", "twitter"};  // 18 bytes
};

TEST_F(AccountPanelTest, SignedInRowsShowNameSignOutAndAskForThePicture) {
    IngameMenu* menu = openSignedIn();
    EXPECT_EQ(online.userInfoRequests, 1);
    menu->setStatus(google, facebook, twitter);
    EXPECT_FALSE(menu->getAccountPanel()->getChildByName(IngameMenu::LOADING_ICON_NAME)->isVisible());
    // Rows are numbered in the order of setStatus's arguments: 0 for google, 1 for facebook, 2 for
    // twitter.
    ASSERT_NE(menu->getAccountNameLabel(0), nullptr);
    EXPECT_EQ(menu->getAccountNameLabel(0)->getString(), "Gina Seventeen Bx");
    EXPECT_EQ(menu->getAccountNameLabel(0)->getPosition(), engine::Vec2(230.f, 580.f));
    ASSERT_NE(menu->getAccountNameLabel(2), nullptr);
    EXPECT_EQ(menu->getAccountNameLabel(2)->getString(), "Tom Eighteen Byte...");
    EXPECT_EQ(menu->getSignOutButton(0)->getTitleText(),
              LanguageManager::getInstance()->getStringForKey("social_logout"));
    // A row has either a name label or a connect button, and the getter for the absent one returns
    // null.
    EXPECT_EQ(menu->getConnectButton(0), nullptr);
    EXPECT_EQ(menu->getAccountNameLabel(1), nullptr);
    EXPECT_NE(menu->getConnectButton(1), nullptr);
    // Each entry is the service and its address, in row order. The signed-out facebook row asks
    // for nothing.
    EXPECT_EQ(online.statusPictures,
              (std::vector<std::string>{"google http://127.0.0.1:8080/g.png", "twitter http://127.0.0.1:8080/t.png"}));
    // The panel leaves the tokens as they are: stale ones were cleared by the client, which knew what it sent.
    EXPECT_EQ(GameConfiguration::get()->getGoogleToken(), "G");
}

TEST_F(AccountPanelTest, APictureBecomesASixtySquareOverItsRowsPlaceholder) {
    IngameMenu* menu = openSignedIn();
    menu->setStatus(google, facebook, twitter);
    // Width and height are scaled separately to reach 60: 60 / 120 gives 0.5 and 60 / 90 about
    // 0.67, so the picture's proportions are not kept.
    menu->setStatusPicture("twitter", picture(120, 90));
    menu->setStatusPicture("facebook", picture(10, 10));  // no signed-in row: dropped
    menu->setStatusPicture("myspace", picture(10, 10));
    // A picture is found in the panel by its service's name followed by "Picture", so the same
    // pattern proves that the dropped ones were not added.
    engine::Node* shown = menu->getAccountPanel()->getChildByName("twitterPicture");
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(shown->getScaleY(), 60.f / 90.f);
    EXPECT_EQ(shown->getPosition(), engine::Vec2(231.f, 56.f + 140.f));
    EXPECT_EQ(menu->getAccountPanel()->getChildByName("facebookPicture"), nullptr);
    EXPECT_EQ(menu->getAccountPanel()->getChildByName("myspacePicture"), nullptr);
    // Closed, the panel drops what arrives, and its rows and pictures are gone.
    menu->collapseStatus(nullptr, T::ENDED);
    EXPECT_EQ(menu->getAccountPanel()->getChildByName("twitterPicture"), nullptr);
    EXPECT_EQ(menu->getAccountNameLabel(0), nullptr);
    // Both late answers are tried after closing, since either of them could otherwise put nodes
    // back into the closed panel.
    menu->setStatusPicture("google", picture(10, 10));
    menu->setStatus(google, facebook, twitter);
    EXPECT_EQ(menu->getAccountPanel()->getChildByName("googlePicture"), nullptr);
    EXPECT_EQ(menu->getAccountNameLabel(0), nullptr);
}

TEST_F(AccountPanelTest, SigningOutKeepsTheUserIdUntilTheLastServiceGoes) {
    IngameMenu* menu = openSignedIn();
    menu->setStatus(google, facebook, twitter);
    menu->setStatusPicture("twitter", picture(8, 8));
    menu->twitterLogoutPressed(nullptr, T::BEGAN);
    EXPECT_EQ(GameConfiguration::get()->getTwitterToken(), "T") << "touch ended only";
    menu->twitterLogoutPressed(nullptr, T::ENDED);
    GameConfiguration* account = GameConfiguration::get();
    // Token and secret go together, but the user id stays because the Google token "G" is still
    // stored.
    EXPECT_EQ(account->getTwitterToken(), "");
    EXPECT_EQ(account->getTwitterTokenSecret(), "");
    EXPECT_EQ(account->getUserId(), "U1");
    // The row changes in place: name and picture go and a connect button appears, with no new
    // setStatus call.
    EXPECT_EQ(menu->getAccountNameLabel(2), nullptr);
    EXPECT_EQ(menu->getAccountPanel()->getChildByName("twitterPicture"), nullptr);
    ASSERT_NE(menu->getConnectButton(2), nullptr);
    EXPECT_EQ(menu->getConnectButton(2)->getPosition(), engine::Vec2(230.f, 150.f));
    // This goes through the button itself, not the handler. Google was the last service with a
    // token, so the user id is cleared along with it.
    tapNode(menu->getSignOutButton(0));
    EXPECT_EQ(account->getGoogleToken(), "");
    EXPECT_EQ(account->getUserId(), "");
    EXPECT_NE(menu->getConnectButton(0), nullptr);
    EXPECT_EQ(online.userInfoRequests, 1) << "signing out asks the server nothing";
}

}  // namespace

namespace {

using AnswersToTheRecordsList = AccountPanelTest;

// While the friends' rows are not shown, the record server's answer still ends the list's waiting.
TEST_F(AnswersToTheRecordsList, AnAnswerShowsTheOwnRunAndAFailureItsMessage) {
    GameConfiguration* configuration = GameConfiguration::get();
    // The stored time and ghost give the list an own run to show, and the token makes the player
    // signed in; all are set before the game starts.
    configuration->setLevelTime(0, 0, 0, 12.5f);
    configuration->setGhost(0, 0, 0, ingametest::kGhost);
    configuration->setGoogleToken("G");
    Game* game = startWithMenuOpen();
    IngameMenu* menu = menuOf(game);
    menu->popUpRecord(nullptr, T::ENDED);
    FriendRecordList* list = menu->getFriendRecordList();
    EXPECT_EQ(online.friendRequests, std::vector<std::string>{"0_0_0"});
    EXPECT_TRUE(list->getLoadingIcon()->isVisible()) << "waiting for the server";
    FriendRecordRows* rows = menu->getFriendRecordRows();
    ASSERT_NE(rows, nullptr);
    // An empty answer is still an answer: the waiting ends and the own run is listed without
    // friends.
    rows->setFriendRecords({});
    EXPECT_FALSE(list->getLoadingIcon()->isVisible());
    ASSERT_NE(list->getListView(), nullptr);
    EXPECT_EQ(list->getListView()->getItems().size(), 2u) << "the own row and the refresh item";
    // A failure reported after a shown list still brings up its message.
    rows->responseFailed();
    ASSERT_NE(list->getMessage(), nullptr);
    EXPECT_EQ(list->getMessage()->getString(),
              LanguageManager::getInstance()->getStringForKey("record_list_failed_connection"));
}

}  // namespace
