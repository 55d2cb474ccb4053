#pragma once
// A stage card of the stage selection: paper with the stage's frame, picture, title and subtitle in the
// stage colour. Touching the card (its button) opens the stage's level selection at once, on touch
// down; the grid never selects it (its touch-enabled switch stays off), so swipes start beside it.

#include "engine/base/Math.h"
#include "engine/ui/Widget.h"
#include "menu/GridItem.h"

class MainMenu;
class SpriteButton;

class StageItem : public GridItem {
public:
    static constexpr const char* BUTTON_NAME = "background";

    static StageItem* create(MainMenu* menu, int stage, const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(MainMenu* menu, int stage, const engine::Color3B& color);

    void select() override {}
    void unselect() override {}
    // The card button's handler: every touch event opens the level selection of this stage.
    void showLevelScroll(engine::Ref* sender, engine::Widget::TouchEventType event);

    int getStage() const { return _stage; }
    SpriteButton* getButton() const { return _button; }

private:
    MainMenu* _menu = nullptr;  // not owned: the menu holds the screen that holds this card
    int _stage = 0;
    SpriteButton* _button = nullptr;
};
