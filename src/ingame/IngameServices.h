#pragma once
// What the in-level screens need from the rest of the game, handed in by the composition root: the
// way out to the menus, the record server, and where the share and follow pages are.

#include <string>

#include "engine/base/Math.h"

class IngameMenu;
struct SharePages;

namespace engine {
class Node;
class Scene;
}  // namespace engine

// Where the in-level screens lead out of the level.
class GameNavigation {
public:
    virtual ~GameNavigation() = default;
    // The level selection showing `page` (counted from 1) of `stage`, in `color`; null when it cannot
    // be built.
    virtual engine::Scene* createLevelSelectionScene(int page, int stage, const engine::Color3B& color) = 0;
    // The main menu (after the last level of the game, or when a level cannot be played).
    virtual engine::Scene* createMainMenuScene() = 0;
    // The menu bar of the in-level menu (settings, credits, options, quit) in `color`; null for none.
    virtual engine::Node* createMenuBar(const engine::Color3B& color) = 0;
};

// What a share or follow button of the result card asks to open.
struct ShareRequest {
    enum class Kind {
        TWEET_NEW_RECORD,     // a tweet of the new record: level name and time
        TWEET_RECORD_BROKEN,  // a tweet of the beaten friend: owner, level name and time
        SHARE_FACEBOOK,       // the maker's page through the share dialog
        SHARE_GOOGLE,         // the game's store page
        FOLLOW_FACEBOOK,      // the maker's pages on the three networks
        FOLLOW_GOOGLE,
        FOLLOW_TWITTER,
    };
    Kind kind = Kind::FOLLOW_FACEBOOK;
    std::string levelName;
    std::string timeText;    // the run's time, "%.2f"
    std::string ghostOwner;  // the beaten friend, whole

    bool operator==(const ShareRequest&) const = default;
};

// The record server and the sign-in pages as the in-level screens use them.
class OnlinePlay {
public:
    virtual ~OnlinePlay() = default;
    // False while there is no client: the screens then take their offline paths without asking.
    virtual bool isAvailable() const = 0;
    // The menu whose panels receive the answers, from its creation until it leaves the scene.
    virtual void setMenuInstance(IngameMenu* menu) = 0;
    virtual void removeMenuInstance(IngameMenu* menu) = 0;
    // The friends' records of a level (numbers as decimal text); the answer reaches the menu's list.
    virtual void getFriendRecords(const std::string& world, const std::string& stage, const std::string& level) = 0;
    // One record with its ghost (the row the player chose); the answer reaches the menu's ghost choice.
    virtual void getRecord(const std::string& recordId) = 0;
    // A row's profile picture; the answer reaches the row of that record id (`tag`) in the menu's list.
    virtual void getPicture(const std::string& tag, const std::string& url) = 0;
    // The player's account on the three services; the answer reaches the menu's account panel.
    virtual void getUserInfo() = 0;
    // The picture of a signed-in row of the menu's account panel; it reaches IngameMenu::setStatusPicture.
    virtual void getStatusPicture(const std::string& /*service*/, const std::string& /*url*/) {}
    // The sign-in page of "google", "facebook" or "twitter", over `menu`.
    virtual void signIn(IngameMenu& menu, const std::string& service) = 0;
    // A finished run while the player is signed in.
    virtual void updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                              float levelTime, const std::string& ghost, bool best) = 0;
    // True while a finished run waits to reach the record server.
    virtual bool hasPendingUploads() const { return false; }
};

// No record server: nothing is asked, and what the player presses is only logged.
class OfflinePlay : public OnlinePlay {
public:
    bool isAvailable() const override { return false; }
    void setMenuInstance(IngameMenu*) override {}
    void removeMenuInstance(IngameMenu*) override {}
    void getFriendRecords(const std::string&, const std::string&, const std::string&) override {}
    void getRecord(const std::string&) override {}
    void getPicture(const std::string&, const std::string&) override {}
    void getUserInfo() override {}
    void signIn(IngameMenu& menu, const std::string& service) override;
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost, bool best) override;
};

struct IngameServices {
    GameNavigation* navigation = nullptr;    // not owned; null: the screens stay where they are
    OnlinePlay* online = nullptr;            // not owned; null counts as offline
    const SharePages* sharePages = nullptr;  // not owned; null: the share and follow buttons only log
};
