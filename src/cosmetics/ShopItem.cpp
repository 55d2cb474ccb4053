/*
 * Builds one card for a cosmetic item: a paper background with a touchable sheet and the item's
 * pictures, and an equip button below it. A touch on the sheet only previews the item through the
 * menu; a touch on the button stores the record in the configuration, previews it and then calls
 * the _equipped callback if there is one. The card keeps no equipped flag: isEquipped asks the
 * configuration each time, and refreshEquipped carries the answer over to the button, so it has to
 * run after each change.
 */
#include "cosmetics/ShopItem.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "cosmetics/ShopHost.h"
#include "engine/actions/IntervalActions.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "level/TexturedPolygon.h"
#include "menu/SpriteButton.h"

namespace {

// The same length as Shop::TINT_SECONDS, so the fades on both screens take equally long.
constexpr float TINT_SECONDS = 1.f;
constexpr float EQUIP_FONT_SIZE = 26.f;

// The grid orders all cards' parts together by what they are drawn from (GridItem::Z_...); a skin's
// body lies over its colour layer, so all bodies draw after all colour layers (one batch each when
// the pictures share a texture).
constexpr float Z_BODY = GridItem::Z_IMAGE + 0.5f;

// The node and everything under it, a widget's own renderers included.
void setGlobalZOrderDeep(engine::Node* node, float z) {
    node->setGlobalZOrder(z);
    for (engine::Node* child : node->getChildren()) setGlobalZOrderDeep(child, z);
    // A widget's renderers are not among its ordinary children, so without this second walk they
    // would keep their old order.
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) {
        for (engine::Node* child : widget->getProtectedChildren()) setGlobalZOrderDeep(child, z);
    }
}

// Gives "" for an absent key and leaves the record unchanged, which operator[] could not do on a
// const map.
std::string valueOf(const ShopItem::Item& record, const std::string& key) {
    auto it = record.find(key);
    return it == record.end() ? std::string() : it->second;
}

}  // namespace

ShopItem* ShopItem::create(ShopHost* menu, ProductCategory category, const Item& record, const engine::Color3B& color,
                           const ShopPictures* pictures) {
    return engine::createAutoreleased<ShopItem>(menu, category, record, color, pictures);
}

// `packed` may be null, and a picture absent from it is loaded on its own. The drawing order is
// set at the end, once all parts exist.
bool ShopItem::init(ShopHost* menu, ProductCategory category, const Item& record, const engine::Color3B& color,
                    const ShopPictures* packed) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _category = category;
    _record = record;
    setPosition(0.f, 0.f);
    setContentSize(engine::Size(200.f, 200.f));
    // The layer itself takes no touches; the sheet and the equip button handle them.
    setTouchEnabled(false);

    _card = createPaperBackground(engine::Rect(3.f, 3.f, 152.f, 152.f), false, engine::Vec2(-1.f, 1.f),
                                  engine::Size(160.f, 160.f));
    _card->setScale(0.7f);
    _card->setName("background");
    addChild(_card);
    const engine::Size size = _card->getContentSize();
    // In the card's unscaled coordinates, which its children use.
    const engine::Vec2 middle(size.width / 2.f, size.height / 2.f);

    _foreground = SpriteButton::create(getSpriteFrameSafe("shopitemforeground.png"),
                                       getSpriteFrameSafe("shopitemforeground.png"));
    _foreground->setPosition(middle);
    _foreground->setColor(color);
    // Swipes that start on a card still turn the grid's pages.
    _foreground->setSwallowTouches(false);
    _foreground->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { showcaseProduct(sender, type); });
    _card->addChild(_foreground);

    // One sprite to show: the record key that holds its path, its scale, and its order within the
    // card.
    struct Picture {
        const char* key;
        float scale;
        int z;
    };
    std::vector<Picture> pictures;
    switch (category) {
        case ProductCategory::PLAYER:
            // The body has the higher order, so it covers the colour layer.
            pictures = {{"player", 1.f, 2}, {"color", 1.f, 1}};
            break;
        case ProductCategory::TRAIL:
            pictures = {{"trail", 1.5f, 1}};
            break;
        case ProductCategory::PARTICLE:
            pictures = {{"particle", 1.5f, 1}};
            break;
    }
    for (const Picture& picture : pictures) {
        const std::string file = valueOf(record, picture.key);
        engine::SpriteFrame* frame = nullptr;
        if (packed) {
            // The map is searched by the path exactly as the record spells it.
            auto it = packed->find(file);
            if (it != packed->end()) frame = it->second;
        }
        engine::Sprite* sprite = frame ? engine::Sprite::createWithSpriteFrame(frame)
                                       : engine::Sprite::createWithTexture(loadTextureSafe(file));
        sprite->setPosition(middle);
        sprite->setScale(picture.scale);
        sprite->setColor(color);
        _card->addChild(sprite, picture.z);
        // Only a skin's body has the local order 2, so that value also serves to pick Z_BODY.
        sprite->setGlobalZOrder(picture.z == 2 ? Z_BODY : Z_IMAGE);
        _pictures.push_back(sprite);
    }

    _equip = engine::Button::create();
    // A button title shares the configured game font with the rest of the interface.
    _equip->setTitleFontName(GameConfiguration::get()->getFont());
    _equip->setTitleFontSize(EQUIP_FONT_SIZE);
    _equip->setTitleColor(color);
    _equip->setSwallowTouches(false);
    // The button hangs on the layer and not on the card, so the card's scale has to be worked in
    // by hand. For a card height of 160 this is -(160 * 0.7 / 2) - 22 = -78, 22 below the paper's
    // edge.
    _equip->setPosition(engine::Vec2(0.f, -size.height * _card->getScale() / 2.f - 22.f));
    _equip->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { equipProduct(sender, type); });
    addChild(_equip);
    // Needs _equip to exist, and gives the button its first title.
    refreshEquipped();

    // Set on the paper alone: a deep call would overwrite the orders the pictures received above.
    _card->setGlobalZOrder(Z_PAPER);
    setGlobalZOrderDeep(_foreground, Z_SHEET);
    setGlobalZOrderDeep(_equip, Z_TEXT);
    return true;
}

// Changes only what the menu figure wears. It reads the card's own copy of the record, so it does
// not depend on the catalogue.
void ShopItem::showcaseProduct(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type != engine::Widget::TouchEventType::ENDED || !_menu) return;
    switch (_category) {
        case ProductCategory::PLAYER:
            _menu->changePlayerTexture(valueOf(_record, "player"), valueOf(_record, "color"));
            break;
        case ProductCategory::TRAIL:
            _menu->changePlayerTrailTexture(valueOf(_record, "trail"));
            break;
        case ProductCategory::PARTICLE:
            _menu->changePlayerParticleTexture(valueOf(_record, "particle"));
            break;
    }
}

void ShopItem::equipProduct(engine::Ref* sender, engine::Widget::TouchEventType type) {
    // An item already in use is neither stored nor announced again.
    if (type != engine::Widget::TouchEventType::ENDED || isEquipped()) return;
    GameConfiguration* configuration = GameConfiguration::get();
    switch (_category) {
        case ProductCategory::PLAYER:
            configuration->setPlayerItem(_record);
            break;
        case ProductCategory::TRAIL:
            configuration->setPlayerTrailItem(_record);
            break;
        case ProductCategory::PARTICLE:
            configuration->setPlayerParticleItem(_record);
            break;
    }
    // Passes the touch type on, because showcaseProduct also acts only on ENDED.
    showcaseProduct(sender, type);
    // Has to follow the store above, since it reads the configuration. Only this card is updated
    // here; the callback comes last, when the new state is already in place.
    refreshEquipped();
    if (_equipped) _equipped(this);
}

// Compares texture paths and not ids, so two items with the same textures both count as equipped.
bool ShopItem::isEquipped() const {
    const GameConfiguration* configuration = GameConfiguration::get();
    switch (_category) {
        case ProductCategory::PLAYER: {
            auto skin = configuration->getCurrentPlayerAndPlayerColorTexture();
            // Both layers must match: skins that share a body but differ in the colour layer are
            // different items.
            return skin["player"] == valueOf(_record, "player") && skin["color"] == valueOf(_record, "color");
        }
        case ProductCategory::TRAIL:
            return configuration->getCurrentPlayerTrailTexture() == valueOf(_record, "trail");
        case ProductCategory::PARTICLE:
            return configuration->getCurrentPlayerParticleTexture() == valueOf(_record, "particle");
    }
    // Reached only if the category holds a value outside the enumeration.
    return false;
}

void ShopItem::refreshEquipped() {
    // Asked once, so the title and the enabled state cannot disagree.
    const bool equipped = isEquipped();
    LanguageManager* language = LanguageManager::getInstance();
    _equip->setTitleText(equipped ? language->getStringForKey("shop_equipped")
                                  : language->getStringForKey("shop_equip"));
    // The card in use says so; only the others can be equipped.
    _equip->setEnabled(!equipped);
}

void ShopItem::changeColor(const engine::Color3B& color) {
    // Each node gets a new action of its own. The title has no fade and takes the new colour at
    // once, ahead of the sheet and the pictures.
    _foreground->runAction(engine::TintTo::create(TINT_SECONDS, color));
    for (engine::Sprite* picture : _pictures) picture->runAction(engine::TintTo::create(TINT_SECONDS, color));
    _equip->setTitleColor(color);
}
