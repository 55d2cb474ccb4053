#pragma once
// The level selection of one stage: the stage's level cards, six per page (three columns, two rows),
// and the page number below. Building it unlocks the stage's first level (stored).

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"

class ItemGrid;
class MainMenu;

namespace engine {
class Label;
}

class LevelScroll : public engine::Layer {
public:
    static constexpr int COLUMNS = 3;
    static constexpr int ROWS = 2;

    // `page` counted from 1 and clamped; `stage` counted from 0; the cards are tinted with `color`.
    static LevelScroll* create(MainMenu* menu, int page, int stage, const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(MainMenu* menu, int page, int stage, const engine::Color3B& color);

    int getStage() const { return _stage; }
    ItemGrid* getGrid() const { return _grid; }
    engine::Label* getPageLabel() const { return _pageLabel; }

private:
    void refreshPageLabel();

    MainMenu* _menu = nullptr;  // not owned
    int _stage = 0;
    ItemGrid* _grid = nullptr;  // a child
    engine::Label* _pageLabel = nullptr;
};
