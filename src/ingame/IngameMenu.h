#pragma once
// The menu the game scene lays over its level whenever no run is going on: the start menu before a run
// and the pause menu while it is paused. Three big buttons in the middle (play or resume, restart,
// back to the level selection) and three tabs at the right edge: the account tab slides in the
// account panel, the records tab the records panel (the level time, the records list and the ghost
// choice), the help tab lays the help overlay over the whole screen. Everything is tinted with the
// stage colour; texts come from the language files and images from the in-game sheet.
//
// Side panels: at most one is open. Opening one from none moves the middle buttons 200 units left,
// closing the last one moves them back; switching from one to the other leaves them where they are.
// Touches on an open panel never reach what lies behind it.
//
// Desktop players: Escape closes the help overlay or the open panel; Enter or Space presses the
// focused big button (play at first); the left and right arrows move the focus.

#include <array>
#include <optional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "game/LevelScreens.h"
#include "ghost/User.h"
#include "ingame/IngameServices.h"
#include "ingame/RecordListHost.h"
#include "online/OnlineScreens.h"

class FriendRecord;
class FriendRecordList;
class Game;
class SpriteButton;

namespace engine {
class Button;
class EventListenerTouchOneByOne;
class Label;
class Sprite;
class Touch;
}  // namespace engine

class IngameMenu : public engine::Layer, public LevelMenu, public RecordListHost, public RecordServerMenu {
public:
    using MenuType = LevelMenuType;
    static constexpr MenuType START = LevelMenuType::START;
    static constexpr MenuType PAUSE = LevelMenuType::PAUSE;

    static constexpr int MENU_ID_LENGTH = 24;
    static constexpr float OPEN_TIME = 0.3f;
    static constexpr float CLOSE_TIME = 0.15f;
    static constexpr float SLIDE_TIME = 0.3f;
    static constexpr float EASE_RATE = 2.f;
    static constexpr float MIDDLE_SHIFT = 200.f;  // the middle buttons move left by this with a panel open
    static constexpr size_t GHOST_NAME_BYTES = 16;
    static constexpr const char* HELP_NAME = "swallow";
    static constexpr const char* LOADING_ICON_NAME = "loadingIcon";
    static constexpr const char* REMOVE_GHOST_BUTTON_NAME = "removeGhostButton";

    // The menu over `game`'s level (the game scene adds it as its child at z-order 4).
    static IngameMenu* create(Game* game, MenuType type, const IngameServices& services);
    using engine::Layer::init;
    virtual bool init(Game* game, MenuType type, const IngameServices& services);
    ~IngameMenu() override;

    // --- the game scene's side -----------------------------------------------------------------------
    engine::Node* getNode() override { return this; }
    MenuType getMenuType() const override { return _menuType; }
    engine::Widget* getPlayButton() const override;
    // The middle buttons grow in, then the tabs (and the menu bar) appear.
    void open() override;
    // The middle buttons and the menu bar go at once, the tabs slide out.
    void close() override;
    void onExit() override;

    // --- button handlers (touch ended only) ----------------------------------------------------------
    void startLevel(engine::Ref* sender, engine::Widget::TouchEventType event);
    void resumeLevel(engine::Ref* sender, engine::Widget::TouchEventType event);
    void restartLevel(engine::Ref* sender, engine::Widget::TouchEventType event);
    void backToLevelSelect(engine::Ref* sender, engine::Widget::TouchEventType event);
    void popUpStatus(engine::Ref* sender, engine::Widget::TouchEventType event);
    void collapseStatus(engine::Ref* sender, engine::Widget::TouchEventType event);
    void popUpRecord(engine::Ref* sender, engine::Widget::TouchEventType event);
    void collapseRecord(engine::Ref* sender, engine::Widget::TouchEventType event);
    void showHelp(engine::Ref* sender, engine::Widget::TouchEventType event);
    void closeHelp(engine::Ref* sender, engine::Widget::TouchEventType event);
    void removeGhost(engine::Ref* sender, engine::Widget::TouchEventType event);
    // The connect buttons of the account panel: the panel slides out and the sign-in page opens.
    void googleLoginPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookLoginPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterLoginPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    // The sign-out buttons of signed-in rows: the service's stored credentials are cleared on this device
    // (the user id too when no service is left) and the row offers its connect button again.
    void googleLogoutPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookLogoutPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterLogoutPressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    // --- for the records list and the online client --------------------------------------------------
    int getWorld() const override;
    int getStage() const override;
    int getLevelCode() const override;
    engine::Color3B getStageColor() const override;
    std::string getMenuId() const override { return _menuId; }
    FriendRecordList* getFriendRecordList() const { return _friendRecordList; }
    FriendRecordRows* getFriendRecordRows() override;
    // The row whose ghost is being fetched or raced (retained while it is the active one), or null.
    FriendRecord* getActiveFriendRow() const { return _activeFriendRecord.get(); }
    void setActiveFriendRecord(FriendRecord* record);
    // The active row's record (what the fetched record must match), or nothing.
    std::optional<Record> getActiveFriendRecord() const override;
    // A row was tapped: it becomes the active record, the ghost choice shows its spinner and the record
    // is fetched.
    void friendRecordChosen(FriendRecord* record) override;
    // The active row's record arrived: its time and ghost document are kept in the row, and it is
    // raced. A document the ghost reader refuses ends like a failed fetch: the ghost chosen before stays.
    void setFriendGhost(const Record& record) override;
    // The account panel's rows from the record server's answer (dropped while the panel is closed): a
    // signed-in service shows its picture (spinner until it arrives), name and sign-out button, any
    // other its connect button.
    void setStatus(const User& google, const User& facebook, const User& twitter) override;
    // A signed-in row's picture, shown 60 × 60 over its placeholder (dropped while the panel is closed).
    void setStatusPicture(const std::string& service, engine::Sprite* picture) override;
    // The ghost choice: a friend's ghost is being fetched (spinner) / could not be fetched (the earlier
    // choice stays in the game; the name label says so).
    void setGhostLoading();
    void setGhostLoadingFailed() override;
    // Races the run as the ghost: the player's own (`name` shown whole) or a friend's (`name` cut to
    // 16 bytes and "..."). `time` is seconds as text. The own run ends the active friend record.
    void setOwnGhost(const std::string& name, const std::string& time, const std::string& ghostData) override;
    void setFriendGhost(const std::string& name, const std::string& time, const std::string& ghostData);

    void keyPressed(engine::KeyCode key);

    // --- state, for tests --------------------------------------------------------------------------
    bool isAccountOpen() const { return _accountOpen; }
    bool isRecordsOpen() const { return _recordsOpen; }
    bool isHelpShown() const;
    bool isClosing() const { return _closing; }
    SpriteButton* getRestartButton() const { return _restartButton; }
    SpriteButton* getLevelSelectButton() const { return _levelSelectButton; }
    engine::Layer* getButtonsLayer() const { return _buttonsLayer; }
    engine::Layer* getAccountLayer() const { return _accountLayer; }
    engine::Layer* getRecordsLayer() const { return _recordsLayer; }
    engine::Layer* getHelpLayer() const { return _helpLayer; }
    engine::Sprite* getAccountPanel() const { return _accountPanel; }
    engine::Sprite* getRecordsPanel() const { return _recordsPanel; }
    SpriteButton* getUserButton() const { return _userButton; }
    SpriteButton* getStopwatchButton() const { return _stopwatchButton; }
    SpriteButton* getHelpButton() const { return _helpButton; }
    SpriteButton* getCloseHelpButton() const { return _closeHelpButton; }
    engine::Label* getLevelTimeLabel() const { return _levelTimeLabel; }
    engine::Label* getGhostNameLabel() const { return _ghostNameLabel; }
    engine::Label* getGhostTimeLabel() const { return _ghostTimeLabel; }
    engine::Sprite* getGhostSpinner() const { return _ghostSpinner; }
    // The account panel's connect buttons, in the order Google, Facebook, Twitter (null while closed).
    SpriteButton* getConnectButton(int service) const { return _connectButtons[static_cast<size_t>(service)]; }
    // A signed-in row's name label and sign-out button (null when the row is not signed in).
    engine::Label* getAccountNameLabel(int service) const { return _accountRows[static_cast<size_t>(service)].name; }
    engine::Button* getSignOutButton(int service) const { return _accountRows[static_cast<size_t>(service)].signOut; }
    const std::array<User, 3>& getShownUsers() const { return _shownUsers; }
    engine::Node* getMenuBar() const { return _menuBar; }
    int getFocus() const { return _focus; }

private:
    enum Service { GOOGLE = 0, FACEBOOK = 1, TWITTER = 2 };

    void buildMiddleButtons();
    void buildAccountLayer();
    void buildRecordsLayer();
    void buildHelpLayer();
    void buildRecordsContent();
    // A paper strip or panel on `layer` with its frame in the stage colour.
    engine::Sprite* addSidePanel(engine::Layer* layer);
    engine::Sprite* addTab(engine::Layer* layer, float y);
    SpriteButton* addTabButton(engine::Sprite* tab, const char* frame, float scale, const engine::Vec2& offset,
                               void (IngameMenu::*handler)(engine::Ref*, engine::Widget::TouchEventType));
    // Claims touches on the layer's open panel, so they reach nothing behind it.
    void addTouchShield(engine::Layer* layer, engine::Sprite* panel, const bool* open);
    void moveMiddleButtons(float dx);
    // Moves a side layer by dx: in (with ease-in) when `*open` is set, out (with ease-out) otherwise;
    // the panel is hidden once it is out.
    void slide(engine::Layer* layer, engine::Sprite* panel, const bool* open, float dx);
    static void setActive(SpriteButton* button, bool active);
    // The account panel's rows for nobody signed in: a connect button per service.
    void showSignedOutRows();
    void removeAccountRows();
    void removeAccountRow(Service service);
    void addConnectRow(Service service);
    void addSignedInRow(Service service, const User& user);
    void signOutOf(Service service);
    void signIn(Service service);
    void closeAccountPanel();
    void closeRecordsPanel();
    void setLeftAligned(engine::Label* label, float y);
    void showChosenGhost(const std::string& name, const std::string& time, const std::string& ghostData);
    void removeRemoveGhostButton();
    void addRemoveGhostButton();
    void pressFocused();
    void moveFocus(int step);

    Game* _game = nullptr;  // not owned; the menu is its child
    MenuType _menuType = START;
    std::string _menuId;
    IngameServices _services;
    engine::Size _panelSize;
    bool _accountOpen = false;
    bool _recordsOpen = false;
    bool _closing = false;
    std::string _font;
    engine::Color3B _color;

    engine::Layer* _buttonsLayer = nullptr;  // children of the menu and of its layers
    SpriteButton* _playButton = nullptr;
    SpriteButton* _restartButton = nullptr;
    SpriteButton* _levelSelectButton = nullptr;
    engine::Layer* _accountLayer = nullptr;
    engine::Sprite* _accountPanel = nullptr;
    engine::Sprite* _accountSpinner = nullptr;
    SpriteButton* _userButton = nullptr;
    SpriteButton* _accountCollapseButton = nullptr;
    engine::Layer* _recordsLayer = nullptr;
    engine::Sprite* _recordsPanel = nullptr;
    SpriteButton* _stopwatchButton = nullptr;
    SpriteButton* _recordsCollapseButton = nullptr;
    engine::Layer* _helpLayer = nullptr;
    SpriteButton* _helpButton = nullptr;
    SpriteButton* _closeHelpButton = nullptr;
    engine::Node* _menuBar = nullptr;  // from the navigation; may be null
    engine::Label* _levelTimeLabel = nullptr;
    engine::Sprite* _ghostSpinner = nullptr;
    engine::Label* _ghostTitleLabel = nullptr;
    engine::Label* _ghostNameLabel = nullptr;
    engine::Label* _ghostTimeLabel = nullptr;
    FriendRecordList* _friendRecordList = nullptr;  // child of the records panel
    engine::RefPtr<FriendRecord> _activeFriendRecord;
    std::array<User, 3> _shownUsers;
    std::array<SpriteButton*, 3> _connectButtons{};  // children of the account panel while it is filled
    // A signed-in row: every element a child of the account panel while it is filled.
    struct AccountRow {
        engine::Label* name = nullptr;
        engine::Sprite* placeholder = nullptr;
        engine::Sprite* spinner = nullptr;
        engine::Sprite* frame = nullptr;
        engine::Sprite* logo = nullptr;
        engine::Button* signOut = nullptr;
    };
    std::array<AccountRow, 3> _accountRows{};

    int _focus = 0;  // 0 play, 1 restart, 2 level select; shown enlarged once an arrow moved it
};
