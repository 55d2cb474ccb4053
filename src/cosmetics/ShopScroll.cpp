/*
 * Builds the screen of one category: its picture files are packed into shared textures, one
 * ShopItem is made for each record, and the cards go to an ItemGrid with a label beneath it. The
 * packed frames serve only while the cards are being created, whereas `_items` stays and is walked
 * by the equip callback and by recolouring. The grid does the paging. This layer only listens for
 * the end of a touch or a key's page turn and then copies the grid's page text to the label.
 */
#include "cosmetics/ShopScroll.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "cosmetics/ShopItem.h"
#include "engine/render/Image.h"
#include "engine/render/ImageAtlas.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/system/FileUtils.h"
#include "engine/text/Label.h"
#include "menu/GridItem.h"
#include "menu/ItemGrid.h"

namespace {

// Every picture file the category's items show, packed into shared textures: each card shows one or
// two files of its own, which would otherwise cost a draw call per picture. Files that cannot be
// decoded here are left out (their cards load them, or the error texture, on their own).
ShopPictures packPictures(const std::vector<ShopContent::Item>& items, ProductCategory category) {
    // Holds distinct files in the order first met, so a colour layer shared by several skins is
    // decoded once. The index in this list also ties together `images`, `decoded` and `frames`
    // below.
    std::vector<std::string> files;
    for (const ShopContent::Item& item : items) {
        for (const std::string& key : ShopContent::textureKeys(category)) {
            auto it = item.find(key);
            if (it == item.end() || it->second.empty()) continue;
            if (std::find(files.begin(), files.end(), it->second) == files.end()) files.push_back(it->second);
        }
    }
    std::vector<engine::Image> images(files.size());
    // `decoded` points into `images`, so `images` gets its full size first and must not grow
    // afterwards. A file that fails keeps its null entry, which leaves the later indices in step.
    std::vector<const engine::Image*> decoded(files.size(), nullptr);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(files[i]);
        if (full.empty() || !images[i].initWithFile(full)) continue;
        images[i].premultiplyAlpha();
        decoded[i] = &images[i];
    }
    const std::vector<engine::SpriteFrame*> frames = engine::ImageAtlas::pack(decoded);
    ShopPictures pictures;
    for (size_t i = 0; i < files.size(); ++i)
        if (frames[i]) pictures[files[i]] = frames[i];
    return pictures;
}

}  // namespace

ShopScroll* ShopScroll::create(ShopHost* menu, ProductCategory category, const engine::Color3B& color) {
    return engine::createAutoreleased<ShopScroll>(menu, category, color);
}

bool ShopScroll::init(ShopHost* menu, ProductCategory category, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _category = category;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const std::string font = GameConfiguration::get()->getFont();

    const std::vector<ShopContent::Item>& records = ShopContent::get()->getProducts(category);
    const ShopPictures pictures = packPictures(records, category);
    std::vector<GridItem*> cards;
    for (const ShopContent::Item& record : records) {
        ShopItem* item = ShopItem::create(menu, category, record, color, &pictures);
        // A record whose card cannot be made is dropped, and the following cards close the gap.
        if (!item) continue;
        // Equipping one card takes the mark from the card that had it.
        item->setEquippedCallback([this](ShopItem*) {
            // The list is read when a card is equipped, not when the callback is set, so cards
            // created later in the loop are refreshed too.
            for (ShopItem* other : _items) other->refreshEquipped();
        });
        _items.push_back(item);
        cards.push_back(item);
    }
    if (!cards.empty()) {
        // Four columns 250 apart span 3 × 250 = 750 between the outer centres; starting 375 left
        // of the middle centres them.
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
    // An empty category has a label but no grid, so its message is never overwritten.
    if (_grid && _pageLabel) _pageLabel->setString(_grid->getPageText());
}

void ShopScroll::changeColor(const engine::Color3B& color) {
    for (ShopItem* item : _items) item->changeColor(color);
    if (_pageLabel) _pageLabel->setColor(color);
}
