#include "cosmetics/ShopScroll.h"

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "cosmetics/ShopItem.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "menu/GridItem.h"
#include "menu/ItemGrid.h"

ShopScroll* ShopScroll::create(ShopHost* menu, ProductCategory category, const engine::Color3B& color) {
    return engine::createAutoreleased<ShopScroll>(menu, category, color);
}

bool ShopScroll::init(ShopHost* menu, ProductCategory category, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _category = category;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const std::string font = GameConfiguration::get()->getFont();

    std::vector<GridItem*> cards;
    for (const ShopContent::Item& record : ShopContent::get()->getProducts(category)) {
        ShopItem* item = ShopItem::create(menu, category, record, color);
        if (!item) continue;
        // Equipping one card takes the mark from the card that had it.
        item->setEquippedCallback([this](ShopItem*) {
            for (ShopItem* other : _items) other->refreshEquipped();
        });
        _items.push_back(item);
        cards.push_back(item);
    }
    if (!cards.empty()) {
        _grid = ItemGrid::create(cards, COLUMNS, ROWS,
                                 engine::Vec2(visible.width / 2.f - 375.f, visible.height / 2.f - 180.f),
                                 engine::Vec2(250.f, 300.f));
        if (!_grid) return false;
        _grid->setPageTurnedByKeyCallback([this] { refreshPageLabel(); });
        addChild(_grid);
        _pageLabel = engine::Label::createWithTTF(_grid->getPageText(), font, 40.f);
        if (_pageLabel) _pageLabel->setPosition(visible.width / 2.f, 50.f);
    } else {
        _pageLabel =
            engine::Label::createWithTTF(LanguageManager::getInstance()->getStringForKey("shop_empty"), font, 40.f);
        if (_pageLabel) _pageLabel->setPosition(visible.width / 2.f, visible.height / 2.f);
    }
    if (_pageLabel) {
        _pageLabel->setColor(color);
        addChild(_pageLabel);
    }
    // After the grid (this layer's child) has handled the same touch.
    setTouchEnabled(true);
    return true;
}

bool ShopScroll::onTouchBegan(engine::Touch*) { return true; }

void ShopScroll::onTouchEnded(engine::Touch*) { refreshPageLabel(); }

void ShopScroll::refreshPageLabel() {
    if (_grid && _pageLabel) _pageLabel->setString(_grid->getPageText());
}

void ShopScroll::changeColor(const engine::Color3B& color) {
    for (ShopItem* item : _items) item->changeColor(color);
    if (_pageLabel) _pageLabel->setColor(color);
}
