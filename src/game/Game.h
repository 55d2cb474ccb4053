#pragma once
// The game scene: the layer at the root of the scene in which a level is played. It shows a loading
// screen while the level is built, owns the game layer, the menu over the level (start or pause) and
// the pause button, and offers what the menus and the result card call: start, pause, resume,
// restart, change level, and the choice of the ghost that races along. The chosen ghost is kept here,
// so that it survives restarts of the run.
//
// Timeline: loading screen (0.5 s, under a flash in the stage colour) → start menu open, run paused →
// running (0.15 s after play) ⇄ paused (pause menu) → finished (result card) → restart (start menu
// again) or another level (loading again). Leaving for the menus replaces the whole scene. A long
// build shows its progress on the loading screen; a level that cannot be played is left for the menus
// with a message that says why.
//
// The screens over the level come from a LevelScreens (not owned; it must outlive the scene), so the
// scene depends on none of their code.

#include <functional>
#include <string>
#include <vector>

#include "app/BackgroundPause.h"
#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "game/BuildProgressPacing.h"
#include "game/GameHost.h"
#include "game/LevelScreens.h"
#include "ghost/Record.h"

class GameLayer;

namespace engine {
class Button;
class Label;
class Scene;
class Sprite;
}  // namespace engine

class Game : public engine::Layer, public GameHost, public BackgroundPause {
public:
    static constexpr const char* FLASH_TEXTURE = "Textures/Tileable/solid/white.png";
    static constexpr const char* PAUSE_BUTTON_TEXTURE = "UserInterface/others/pausebutton.png";
    static constexpr const char* LOADING_LAYER_NAME = "loadingLayer";
    static constexpr float LOADING_TIME = 0.5f;        // loading screen, until the start menu opens
    static constexpr float MENU_REMOVE_DELAY = 0.15f;  // from closing a menu to the run going on

    // A scene holding one game scene of catalogue level (world, stage, levelCode); null when the
    // catalogue has no such level.
    static engine::Scene* scene(int world, int stage, int levelCode, LevelScreens* screens);
    // `levelFile`, when given, is read instead of the catalogue's file (a full path, for tests).
    static Game* create(int world, int stage, int levelCode, LevelScreens* screens, const std::string& levelFile = "");

    using engine::Layer::init;
    virtual bool init(int world, int stage, int levelCode, LevelScreens* screens, const std::string& levelFile);

    // --- what the menus and the result card call ---------------------------------------------------
    // The start menu's play: the menu closes and the run begins 0.15 s later.
    void startGame();
    // Pauses a running level and opens the pause menu; nothing when the run is already paused.
    void pauseGame();
    // The pause menu's play: the menu closes and the run goes on 0.15 s later.
    void resumeGame();
    // Restart after a finish (or from a menu): the run back at the start, a new start menu.
    void finishedGame();
    // Restart as the menus ask for it: with the development interface the level is read again.
    void reloadGame();
    // Another level of the same world: the ghost is dropped and the loading screen shows again.
    void changeLevel(int stage, int levelCode);
    // The pause button and the boost bar, shown or hidden (the help overlay explains them).
    void showInterface();
    void hideInterface();
    // Runs `action` once after the current input has been dispatched (a later call with the same key
    // replaces an earlier one). Handlers that remove or replace the screen they belong to use it.
    void runSoon(const std::string& key, std::function<void()> action);

    int getWorld() const { return _world; }
    void setWorld(int world) { _world = world; }
    int getStage() const { return _stage; }
    void setStage(int stage) { _stage = stage; }
    int getLevelCode() const { return _levelCode; }
    void setLevelCode(int levelCode) { _levelCode = levelCode; }
    engine::Color3B getStageColor() const;
    // The game layer's level time; 0 while there is no game layer (loading).
    float getCurrentLevelTime() const;

    // --- the ghost -------------------------------------------------------------------------------
    // True only while the game layer races a ghost chosen here (a document it rejected leaves none).
    bool hasGhost() const override { return _hasGhost; }
    // A copy of the chosen ghost's record.
    Record getGhost() const { return _ghostRecord; }
    // Chooses a ghost: record id "0", the given name, level time (seconds as text) and ghost document.
    void setGhost(const std::string& name, const std::string& levelTime, const std::string& ghostData);
    void removeGhost();

    // --- what the game layer calls ---------------------------------------------------------------
    void levelFinishAnimationStarted() override;
    void changeButtonColor() override;
    engine::Node* createResultPopUp(const RunResult& result) override;
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost, bool best) override;
    // Now and then while the level builds (BuildProgressPacing): the loading screen, with the build's
    // percent, as a frame of its own, and a line in the log.
    bool levelBuildProgress(const LevelBuildProgress& progress) override;
    void levelRefused(const std::vector<std::string>& reasons) override { _refusal = reasons; }

    // The application goes to the background: a run in progress pauses, so the pause menu is open on
    // return. Nothing changes before a run or after the finish.
    void applicationDidEnterBackground() override;

    // --- scheduled steps and the pause button ------------------------------------------------------
    void loadLevel(float dt);
    void menuPopUp(float dt);
    void removeMenu(float dt);
    void pausePressed(engine::Ref* widget, engine::Widget::TouchEventType event);

    // --- state, for the screens and tests ----------------------------------------------------------
    GameLayer* getGameLayer() const { return _gameLayer; }
    LevelMenu* getMenu() const { return _menu; }
    engine::Layer* getLoadingLayer() const { return _loadingLayer; }
    engine::Label* getLoadingLabel() const { return _loadingLabel; }
    engine::Sprite* getFlash() const { return _flash; }
    engine::Button* getPauseButton() const { return _pauseButton; }
    // Frames of the loading screen drawn while levels were built.
    int getProgressFramesShown() const { return _progressFramesShown; }
    // A run is under way: not loading, not paused, not finished and no menu over it.
    bool isRunInProgress() const;

private:
    void keyPressed(engine::KeyCode key);
    // Adds and remembers a new menu over the level; null when the screens make none.
    LevelMenu* addMenu(LevelMenuType type);
    void dropMenu();
    void setPauseButtonActive(bool active);
    void freeMenuArt();

    int _world = 0;
    int _stage = 0;
    int _levelCode = 0;
    std::string _levelFile;
    LevelScreens* _screens = nullptr;  // not owned
    bool _hasGhost = false;
    Record _ghostRecord;
    GameLayer* _gameLayer = nullptr;         // child, z 0; replaced on a change of level
    engine::Layer* _loadingLayer = nullptr;  // child, z 1
    engine::Label* _loadingLabel = nullptr;  // child of the loading layer
    engine::Sprite* _flash = nullptr;        // child, z 2
    engine::Button* _pauseButton = nullptr;  // child, z 3
    LevelMenu* _menu = nullptr;              // its node is a child, z 4
    std::string _loadingText;                // of the loading label, without the build's progress
    BuildProgressPacing _progressPacing;
    int _progressFramesShown = 0;
    std::vector<std::string> _refusal;  // why the last level built cannot be played
};
