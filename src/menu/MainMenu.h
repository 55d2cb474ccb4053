#pragma once
// The one layer behind every menu screen outside a level. It holds the shared paper background, the
// menu bar (bottom right), the account tab (top right), the back bar (top left) and exactly one
// current screen, named by its code: the title screen, the stage selection, the level selection, or
// one of the two cosmetics screens. It switches between them, keeps the menu colour and spreads every
// colour change to the bars and the current screen, and starts levels through the scene factory the
// composition root hands in.
//
// Screens that would be replaced by their own handler (Play, a stage card on touch down) switch
// through the *Soon functions: the switch runs in the same frame's update, after the touch has been
// handled, so no node is freed while it handles a touch.
//
// Desktop players: Escape closes an open card of the menu bar, else goes back one screen (nothing on
// the title screen); the arrows turn the pages of the selections (ItemGrid).

#include <functional>

#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

class LevelScroll;
class MainScreen;
class MenuBar;
class StatusBar;
class SpriteButton;
class StageScroll;

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

// Which screen the menu shows.
enum MenuCode : int {
    MAIN_SCREEN = 0,   // title screen (showMainScreen)
    STAGE_SCROLL = 1,  // stage selection (showStageScroll)
    LEVEL_SCROLL = 2,  // level selection of one stage (showLevelScroll)
    SHOP = 3,          // cosmetics categories
    SHOP_SCROLL = 4,   // items of one cosmetics category
};

// What the menus need from the rest of the game, handed in by the composition root.
struct MenuServices {
    // The game scene of level (stage, level) of world 0; null when it cannot be built. Unset: levels
    // cannot be started (logged).
    std::function<engine::Scene*(int stage, int level)> createLevelScene;
};

class MainMenu : public engine::Layer {
public:
    static constexpr const char* MENU_SHEET = "UserInterface/menu";
    static constexpr const char* MENU_SHEET_LIST = "UserInterface/menu.plist";
    static constexpr float TINT_SECONDS = 1.f;

    // A new scene holding one menu.
    static engine::Scene* scene(const MenuServices& services);
    static MainMenu* create(const MenuServices& services);
    using engine::Layer::init;
    virtual bool init(const MenuServices& services);

    // --- screens ---------------------------------------------------------------------------------
    void showMainScreen();
    // `page` counted from 1: page n shows stage n - 1 (clamped to the stages there are).
    void showStageScroll(int page);
    // The level selection of `stage` (counted from 0) on `page` (from 1, clamped).
    void showLevelScroll(int page, int stage);
    // The same, once the touch being handled is over (for handlers on the screen being replaced).
    void showStageScrollSoon(int page);
    void showLevelScrollSoon(int page, int stage);
    // Leaves the menus for the level.
    void startLevel(int stage, int level);

    // --- colours ---------------------------------------------------------------------------------
    const engine::Color3B& getMenuColor() const { return _menuColor; }
    // On the title screen (and the cosmetics screens) the colour becomes the menu colour and the
    // screen takes it; the bars and the back bar's controls always take it, over a second.
    void changeColor(const engine::Color3B& color);
    // The background stops choosing colours itself and takes this one.
    void changeBackgroundAnimationColor(const engine::Color3B& color);

    // --- handlers --------------------------------------------------------------------------------
    // Touch ended: one screen back.
    void backPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void keyPressed(engine::KeyCode key);

    // --- state, for the screens and tests --------------------------------------------------------
    MenuCode getMenuCode() const { return _code; }
    int getCurrentStage() const { return _currentStage; }
    MainScreen* getMainScreen() const { return _mainScreen; }
    // The stage or level selection (an empty layer before the first one).
    engine::Layer* getSelectionScreen() const { return _selectionScreen; }
    StageScroll* getStageScroll() const;
    LevelScroll* getLevelScroll() const;
    MenuBar* getMenuBar() const { return _menuBar; }
    StatusBar* getStatusBar() const { return _statusBar; }
    engine::Sprite* getBackBar() const { return _backBar; }
    SpriteButton* getBackButton() const { return _backButton; }
    engine::Sprite* getBackArrow() const { return _backArrow; }
    // The colour the background shows, and whether it picks new ones itself.
    const engine::Color3B& getBackgroundAnimationColor() const { return _backgroundColor; }
    bool isBackgroundColorChangeable() const { return _backgroundColorChangeable; }

private:
    void removeScreens();
    void showBackBar(bool shown);
    void setBackgroundColorChangeable(bool changeable);

    MenuServices _services;
    MenuCode _code = MAIN_SCREEN;
    engine::Color3B _menuColor = engine::Color3B::WHITE;
    MainScreen* _mainScreen = nullptr;  // children of the layer, or null
    int _currentStage = 0;
    engine::Layer* _selectionScreen = nullptr;
    MenuBar* _menuBar = nullptr;
    StatusBar* _statusBar = nullptr;
    engine::Sprite* _backBar = nullptr;
    SpriteButton* _backButton = nullptr;
    engine::Sprite* _backArrow = nullptr;
    engine::Color3B _backgroundColor = engine::Color3B::WHITE;
    bool _backgroundColorChangeable = true;
};
