#pragma once
// The in-level screens over a real game scene: the game scene runs a fixture level with the in-level
// screens, whose way out (navigation) and record server (online) are fakes that remember what they
// were asked. Caches the screens fill (paper, sheet, glyph atlases) are warmed up once per program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameConfiguration.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/UserDefault.h"
#include "game/Game.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"
#include "ingame/IngameMenu.h"
#include "ingame/IngameScreens.h"
#include "ingame/IngameServices.h"
#include "ingame/RecordPopUp.h"
#include "ingame/ShareAddress.h"
#include "online/FakeWebViews.h"

namespace ingametest {

using gametest::FRAME;

inline const std::string kGhost =
    R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false},{"t":5,"x":500,"y":0,"r":0,"b":false}]})";

// The share and follow pages of a made-up site.
inline SharePages testSharePages() {
    SharePages pages;
    pages.tweetUrl = "https://tweet.example/intent/tweet";
    pages.twitterHandle = "maker";
    pages.twitterProfileUrl = "https://mobile.tweet.example/maker";
    pages.facebookShareUrl = "https://book.example/dialog/share";
    pages.facebookAppId = "123";
    pages.facebookPageUrl = "https://book.example/maker";
    pages.googleShareUrl = "https://plus.example/share";
    pages.googlePageUrl = "https://plus.example/+maker/about";
    pages.storePageUrl = "https://store.example/details?id=game.x";
    return pages;
}

class FakeNavigation : public GameNavigation {
public:
    struct LevelSelection {
        int page, stage;
        engine::Color3B color;
    };
    // No scene comes back: the director would keep it for a frame the tests never run.
    engine::Scene* createLevelSelectionScene(int page, int stage, const engine::Color3B& color) override {
        levelSelections.push_back({page, stage, color});
        return nullptr;
    }
    engine::Scene* createMainMenuScene() override {
        ++mainMenus;
        return nullptr;
    }
    engine::Node* createMenuBar(const engine::Color3B& color) override {
        menuBarColors.push_back(color);
        return engine::Node::create();
    }
    std::vector<LevelSelection> levelSelections;
    int mainMenus = 0;
    std::vector<engine::Color3B> menuBarColors;
};

class FakeOnline : public OnlinePlay {
public:
    bool isAvailable() const override { return available; }
    void setMenuInstance(IngameMenu* menu) override { instance = menu; }
    void removeMenuInstance(IngameMenu* menu) override {
        if (instance == menu) instance = nullptr;
    }
    void getFriendRecords(const std::string& w, const std::string& s, const std::string& l) override {
        friendRequests.push_back(w + "_" + s + "_" + l);
    }
    void getRecord(const std::string& recordId) override { recordRequests.push_back(recordId); }
    void getPicture(const std::string& tag, const std::string& url) override { pictureRequests.push_back({tag, url}); }
    void getUserInfo() override { ++userInfoRequests; }
    void getStatusPicture(const std::string& service, const std::string& url) override {
        statusPictures.push_back(service + " " + url);
    }
    void signIn(IngameMenu&, const std::string& service) override { signIns.push_back(service); }
    void updateRecord(const std::string&, const std::string&, const std::string&, float, const std::string&,
                      bool) override {
        ++uploads;
    }
    bool hasPendingUploads() const override { return pending; }
    bool available = true;
    bool pending = false;  // a run waits for the record server
    IngameMenu* instance = nullptr;
    std::vector<std::string> friendRequests;
    std::vector<std::string> recordRequests;
    std::vector<std::pair<std::string, std::string>> pictureRequests;  // tag, address
    int userInfoRequests = 0;
    std::vector<std::string> statusPictures;
    std::vector<std::string> signIns;
    int uploads = 0;
};

class IngameFixture : public gametest::GameFixture {
protected:
    // A game scene of the fixture level stored as catalogue level (0, stage, level).
    Game* startGame(int stage = 0, int level = 0, const std::string& file = "corridor_finish.svg") {
        Game* game = Game::create(0, stage, level, &screens, gametest::fixtureLevel(file));
        if (game) scene()->addChild(game);
        return game;
    }
    // The game scene with its start menu open and every animation of the opening over.
    Game* startWithMenuOpen(int stage = 0, int level = 0, const std::string& file = "corridor_finish.svg") {
        Game* game = startGame(stage, level, file);
        if (!game) return nullptr;
        framesUntil([&] { return menuOf(game) && menuOf(game)->getAccountLayer()->isVisible(); }, 120);
        frames(30);
        return game;
    }
    static IngameMenu* menuOf(const Game* game) {
        return game->getMenu() ? dynamic_cast<IngameMenu*>(game->getMenu()->getNode()) : nullptr;
    }
    // Lets every slide of 0.3 s end.
    void settle() { frames(25); }
    // A tap at the centre of a node, wherever it is on screen.
    static void tapNode(const engine::Node* node, int id = 7) {
        tap(node->convertToWorldSpace(
                engine::Vec2(node->getContentSize().width / 2.f, node->getContentSize().height / 2.f)),
            id);
    }

    void warmUpMore() override {
        static bool warm = false;
        if (warm) return;
        warm = true;
        // Every screen once, in every state, so that their textures and glyphs are in the caches.
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("ingame-warm-up"));
        GameConfiguration::get()->setLevelTime(0, 0, 0, 12.f);
        GameConfiguration::get()->setGhost(0, 0, 0, kGhost);
        Game* game = Game::create(0, 0, 0, &screens, gametest::fixtureLevel("corridor_finish.svg"));
        ASSERT_NE(game, nullptr);
        engine::Director::getInstance()->getRunningScene()->addChild(game);
        framesUntil([&] { return menuOf(game) && menuOf(game)->getAccountLayer()->isVisible(); }, 120);
        IngameMenu* menu = menuOf(game);
        ASSERT_NE(menu, nullptr);
        using T = engine::Widget::TouchEventType;
        menu->popUpStatus(nullptr, T::ENDED);
        menu->popUpRecord(nullptr, T::ENDED);
        menu->setOwnGhost("Warm-up 0123456789", "12.5", kGhost);
        menu->setGhostLoadingFailed();
        menu->showHelp(nullptr, T::ENDED);
        settle();
        for (RecordType type : {RecordType::NEW_RECORD, RecordType::RECORD_BROKEN, RecordType::FINISHED})
            game->addChild(RecordPopUp::create(game, 0, 0, "Warm-up", 12.34f, 2, type, engine::Color3B(1, 2, 3),
                                               screens.getServices()));
        frames(2);
        game->removeFromParent();
        engine::AutoreleasePool::current().clear();
        engine::UserDefault::destroyInstance();
        navigation = FakeNavigation();
        online = FakeOnline();
    }

    testsupport::FakeWebViews webViews;
    FakeNavigation navigation;
    FakeOnline online;
    SharePages sharePages = testSharePages();  // the web views of share dialogs load nothing
    IngameScreens screens{IngameServices{&navigation, &online, &sharePages}};
};

}  // namespace ingametest
