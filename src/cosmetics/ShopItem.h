#pragma once
// One card of the cosmetics items: a paper card with the item's picture (a skin shows its body over its
// colour layer) under a foreground button that previews the item on the menu figure, and below the card
// a text button that equips it (stores it as the player's choice) or says that it is in use. The grid
// never selects a card: its touch-enabled switch stays off and select/unselect do nothing.
//
// A picture whose file cannot be loaded shows the error texture.
//
// The pictures come from `pictures` when it has a frame for their file (the scroll packs every picture
// of its category into shared textures, so that the cards' pictures batch), else from their own files.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cosmetics/ShopContent.h"
#include "engine/ui/Widget.h"
#include "menu/GridItem.h"

class ShopHost;
class SpriteButton;
namespace engine {
class Button;
class Sprite;
class SpriteFrame;
}  // namespace engine

// Frames of picture files by asset path (not owned; the frames live at least as long as the call).
using ShopPictures = std::map<std::string, engine::SpriteFrame*>;

class ShopItem : public GridItem {
public:
    using Item = ShopContent::Item;

    static ShopItem* create(ShopHost* menu, ProductCategory category, const Item& record, const engine::Color3B& color,
                            const ShopPictures* pictures = nullptr);
    using engine::Layer::init;
    virtual bool init(ShopHost* menu, ProductCategory category, const Item& record, const engine::Color3B& color,
                      const ShopPictures* pictures = nullptr);

    void select() override {}
    void unselect() override {}

    // Touch handler of the foreground button: on touch ended, shows the item on the menu figure.
    void showcaseProduct(engine::Ref* sender, engine::Widget::TouchEventType type);
    // Touch handler of the equip button: on touch ended, stores the item as the equipped one of its
    // category and shows it on the menu figure; the owner's callback then refreshes every card.
    void equipProduct(engine::Ref* sender, engine::Widget::TouchEventType type);
    void setEquippedCallback(std::function<void(ShopItem*)> callback) { _equipped = std::move(callback); }

    // Whether the configuration's current textures of the category are this item's.
    bool isEquipped() const;
    // Shows "in use" or the equip button, as isEquipped says.
    void refreshEquipped();

    // Tints the foreground button, the pictures and the equip button over a second.
    void changeColor(const engine::Color3B& color);

    ProductCategory getCategory() const { return _category; }
    const Item& getRecord() const { return _record; }
    engine::Sprite* getCard() const { return _card; }
    SpriteButton* getForegroundButton() const { return _foreground; }
    engine::Button* getEquipButton() const { return _equip; }
    // One picture, or two for a skin (body, then colour layer).
    const std::vector<engine::Sprite*>& getPictures() const { return _pictures; }

private:
    ShopHost* _menu = nullptr;
    ProductCategory _category = ProductCategory::PLAYER;
    Item _record;
    engine::Sprite* _card = nullptr;         // child, named "background"
    SpriteButton* _foreground = nullptr;     // child of the card
    std::vector<engine::Sprite*> _pictures;  // children of the card
    engine::Button* _equip = nullptr;        // child, below the card
    std::function<void(ShopItem*)> _equipped;
};
