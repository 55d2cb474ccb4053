#pragma once
// The stage selection: one stage card per page of an item grid, in the middle of the screen, and the
// page number below. Swiping to another stage recolours the label, the menu's bars and the background
// in that stage's colour. Building it unlocks the first level of every stage (stored).

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"

class ItemGrid;
class MainMenu;

namespace engine {
class Label;
}

class StageScroll : public engine::Layer {
public:
    // `page` counted from 1 (page n shows stage n - 1), clamped to the stages there are.
    static StageScroll* create(MainMenu* menu, int page);
    using engine::Layer::init;
    virtual bool init(MainMenu* menu, int page);

    // The stage whose card is shown, a valid index of the catalogue's stages (0 without any stage).
    int getShownStage() const;
    ItemGrid* getGrid() const { return _grid; }
    engine::Label* getPageLabel() const { return _pageLabel; }

private:
    // After a touch or a page key: the page label, the menu and the background take the stage's colour.
    void pageChanged();

    MainMenu* _menu = nullptr;  // not owned
    ItemGrid* _grid = nullptr;  // a child
    engine::Label* _pageLabel = nullptr;
};
