#pragma once
// A level card of the level selection: paper with its frame in the stage colour, and either the
// level's name, best time and stars (a tap starts the level) or, while the level is locked, a lock
// (taps do nothing).

#include <cstddef>

#include "engine/base/Math.h"
#include "menu/GridItem.h"

class MainMenu;
class SpriteButton;

namespace engine {
class Label;
class Sprite;
}  // namespace engine

class LevelItem : public GridItem {
public:
    static constexpr const char* BUTTON_NAME = "background";
    static constexpr const char* LOCKED_ICON = "UserInterface/others/levellockedicon.png";
    // A stored time at or below this is no time.
    static constexpr float NO_TIME = 0.1f;

    static LevelItem* create(MainMenu* menu, int stage, int level, const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(MainMenu* menu, int stage, int level, const engine::Color3B& color);

    // Starts the level, unless it is locked.
    void select() override;
    // A card starts its level when selected: there is no selected look to undo.
    void unselect() override {}

    bool isLocked() const { return _locked; }
    int getStage() const { return _stage; }
    int getLevel() const { return _level; }
    SpriteButton* getButton() const { return _button; }
    engine::Label* getNameLabel() const { return _nameLabel; }
    engine::Label* getTimeLabel() const { return _timeLabel; }
    // The three stars, left to right (null while locked).
    engine::Sprite* getStar(size_t index) const { return _stars[index]; }

private:
    MainMenu* _menu = nullptr;  // not owned
    int _stage = 0;
    int _level = 0;
    bool _locked = false;
    SpriteButton* _button = nullptr;
    engine::Sprite* _foreground = nullptr;
    engine::Label* _nameLabel = nullptr;
    engine::Label* _timeLabel = nullptr;
    engine::Sprite* _stars[3] = {nullptr, nullptr, nullptr};
};
