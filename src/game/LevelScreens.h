#pragma once
// What the game scene needs from the screens laid over its level: the start and pause menus, the
// result card at the finish, and the record server's upload. The in-level screens implement it; the
// composition root hands it to the game scene, so that the scene (and its tests) never depend on the
// screens' code, and a test can put fakes in their place.

#include <cstdint>
#include <string>

#include "game/GameHost.h"

class Game;

namespace engine {
class Node;
class Widget;
}  // namespace engine

// Which menu is laid over the level; the values are those of the in-level menu's type.
enum class LevelMenuType : int32_t {
    START = 0,  // before a run: play starts it
    PAUSE = 1,  // during a paused run: play resumes it
};

// The start or pause menu. The game scene adds its node as a child, opens and closes it, and removes
// it 0.15 s after closing it.
class LevelMenu {
public:
    virtual ~LevelMenu() = default;
    virtual engine::Node* getNode() = 0;
    virtual LevelMenuType getMenuType() const = 0;
    // The big button that starts or resumes the run (the level driver presses it as a player would).
    virtual engine::Widget* getPlayButton() const = 0;
    // The opening animation (the menu is invisible before it).
    virtual void open() = 0;
    // The closing animation; from here on the menu takes no input.
    virtual void close() = 0;
};

class LevelScreens {
public:
    virtual ~LevelScreens() = default;
    // A new menu over `game`'s level, not yet opened; null when it cannot be built.
    virtual LevelMenu* createMenu(Game& game, LevelMenuType type) = 0;
    // The result card of a finished run; the game layer adds it to itself. Null shows nothing.
    virtual engine::Node* createResultPopUp(Game& game, const RunResult& result) = 0;
    // A finished run while the player is signed in (see GameHost::updateRecord).
    virtual void updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                              float levelTime, const std::string& ghost, bool best) = 0;
    // The level cannot be played (its file could not be built into a run): leave it for the menus.
    virtual void leaveBrokenLevel(Game& game) = 0;
};
