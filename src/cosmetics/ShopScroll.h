#pragma once
// The items of one cosmetics category: a paged grid of ShopItem cards, four columns by two rows, with
// the page number ("1 / 2") at the bottom, refreshed after every touch and every page turned by a key.
// A category without items shows a line saying so instead of the grid.

#include <vector>

#include "cosmetics/ShopContent.h"
#include "engine/scene/Layer.h"

class ItemGrid;
class ShopHost;
class ShopItem;
namespace engine {
class Label;
}

class ShopScroll : public engine::Layer {
public:
    static constexpr int COLUMNS = 4;
    static constexpr int ROWS = 2;

    // The items of `category` in the shared catalogue. `menu` (not owned) outlives the screen.
    static ShopScroll* create(ShopHost* menu, ProductCategory category, const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(ShopHost* menu, ProductCategory category, const engine::Color3B& color);

    // Every card, and the page label at once.
    void changeColor(const engine::Color3B& color);

    bool onTouchBegan(engine::Touch* touch) override;
    void onTouchEnded(engine::Touch* touch) override;

    ProductCategory getCategory() const { return _category; }
    const std::vector<ShopItem*>& getItems() const { return _items; }
    // Null for a category without items.
    ItemGrid* getGrid() const { return _grid; }
    // The page number, or the line about an empty category; null when the font cannot be loaded.
    engine::Label* getPageLabel() const { return _pageLabel; }

private:
    void refreshPageLabel();

    ShopHost* _menu = nullptr;
    ProductCategory _category = ProductCategory::PLAYER;
    std::vector<ShopItem*> _items;  // children of the grid's container
    ItemGrid* _grid = nullptr;      // child
    engine::Label* _pageLabel = nullptr;
};
