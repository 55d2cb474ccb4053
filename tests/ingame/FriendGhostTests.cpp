// A friend's run, end to end against the reference record server started by the test: Ann signs in
// and uploads a finished run; Bob, her friend, signs in on his own device, sees her run in the records
// panel of the same level (with her picture), picks it, and races her ghost.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "IngameFixture.h"
#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebView.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "ingame/FriendRecord.h"
#include "ingame/FriendRecordList.h"
#include "ingame/IngameLook.h"
#include "ingame/RecordServerPlay.h"
#include "menu/SpriteButton.h"
#include "online/Communication.h"
#include "online/JsonTree.h"
#include "online/LoginDialog.h"
#include "online/ReferenceServer.h"
#include "online/SignIn.h"
#include "support/LogCapture.h"

namespace {

using T = engine::Widget::TouchEventType;

class FriendGhostTest : public ingametest::IngameFixture {
protected:
    void SetUp() override {
        IngameFixture::SetUp();
        ASSERT_TRUE(server.started());
        _savedServer = BuildSettings::serverUrl();
        BuildSettings::overrideServerUrl(server.baseUrl());
        // Real pages: the navigator follows the stand-in sign-in's redirects.
        engine::WebView::setBackendFactory(nullptr);
    }
    void TearDown() override {
        IngameFixture::TearDown();
        BuildSettings::overrideStandInIdentity("");
        BuildSettings::overrideServerUrl(_savedServer);
    }
    // Frames with the shared HTTP client's answers (in real time: the server is another process).
    bool runUntil(const std::function<bool()>& done, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            frame();
            engine::HttpClient::dispatchSharedResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // A fresh device (its own store) signed in as `name` with Google through the sign-in dialog.
    void signInOnNewDevice(const std::string& name) {
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("friend-ghost-" + name));
        BuildSettings::overrideStandInIdentity(name);
        LoginDialog* dialog =
            LoginDialog::create(signInAddress("google"), {}, engine::Size(800.f, 500.f), engine::Color3B(1, 2, 3));
        ASSERT_NE(dialog, nullptr);
        scene()->addChild(dialog);
        ASSERT_TRUE(runUntil([&] { return dialog->getNotice() != LoginDialog::Notice::NONE; }));
        EXPECT_EQ(dialog->getNotice(), LoginDialog::Notice::SUCCESS);
        dialog->removeFromParent();
        ASSERT_TRUE(GameConfiguration::get()->isTokenAvailable());
    }

    onlinetest::ReferenceServer server{{{"Ann", "Bob"}}};
    RecordServerPlay play;  // the shared client, as the game has it
    IngameScreens live{IngameServices{&navigation, &play, &sharePages}};

private:
    std::string _savedServer;
};

TEST_F(FriendGhostTest, AFriendsUploadedRunIsSeenInTheRecordsPanelAndRaced) {
    testsupport::LogCapture log;
    // Ann's finished run of level (0, 0, 0), one the server's plausibility check accepts.
    std::ifstream in(std::string(INKSTRIDE_SOURCE_DIR) + "/tests/server/fixtures/driver_runs/0_0_0.json");
    std::stringstream fixture;
    fixture << in.rdbuf();
    const auto run = JsonValue::parse(fixture.str());
    ASSERT_TRUE(run);
    const std::string annTime = run->stringMember("level_time").value_or("");
    const std::string annGhost = run->stringMember("ghost").value_or("");
    ASSERT_FALSE(annGhost.empty());

    signInOnNewDevice("Ann");
    const size_t before = log.lines().size();
    Communication::getInstance()->updateRecord("0", "0", "0", static_cast<float>(parseLevelTime(annTime)), annGhost);
    ASSERT_TRUE(runUntil([&] {
        const auto lines = log.lines();
        for (size_t i = before; i < lines.size(); ++i) {
            if (lines[i] == "response code: 200") return true;
        }
        return false;
    }));

    signInOnNewDevice("Bob");
    Game* game = Game::create(0, 0, 0, &live, gametest::fixtureLevel("corridor_finish.svg"));
    ASSERT_NE(game, nullptr);
    scene()->addChild(game);
    ASSERT_GT(framesUntil([&] { return menuOf(game) && menuOf(game)->getAccountLayer()->isVisible(); }, 120), 0);
    IngameMenu* menu = menuOf(game);
    tapNode(menu->getStopwatchButton());
    FriendRecordList* list = menu->getFriendRecordList();
    ASSERT_TRUE(runUntil([&] { return !list->getFriendRecords().empty() || list->getMessage(); }));
    ASSERT_EQ(list->getFriendRecords().size(), 1u) << "Bob has no run of his own there";
    FriendRecord* ann = list->getFriendRecords()[0];
    EXPECT_EQ(ann->getName(), "Ann");
    EXPECT_FALSE(ann->isOwn());
    EXPECT_TRUE(ann->isFirst());
    EXPECT_EQ(parseLevelTime(ann->getLevelTime()), parseLevelTime(annTime));
    // Her picture: the server's avatar, at 60 × 60.
    ASSERT_TRUE(runUntil([&] { return ann->getPicture() != nullptr; }));
    EXPECT_FLOAT_EQ(ann->getPicture()->getContentSize().width * ann->getPicture()->getScaleX(), 60.f);

    settle();
    tapNode(ann->getBackground());
    EXPECT_TRUE(menu->getGhostSpinner()->isVisible());
    ASSERT_TRUE(runUntil([&] { return game->hasGhost(); }));
    EXPECT_EQ(game->getGhost().getName(), "Ann");
    EXPECT_EQ(game->getGhost().getGhost(), annGhost);
    EXPECT_EQ(menu->getGhostNameLabel()->getString(), "Ann");
    EXPECT_EQ(menu->getGhostTimeLabel()->getString(),
              LanguageManager::getInstance()->getStringForKey("ingame_ghost_time") +
                  ingame::formatSeconds(parseLevelTime(annTime)));

    // The run starts with her ghost beside the player.
    game->startGame();
    frames(30);
    EXPECT_TRUE(game->getGameLayer()->isGhostActive());
    game->removeFromParent();
    frame();
}

}  // namespace
