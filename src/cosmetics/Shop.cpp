/*
 * Lays out one card per entry of a fixed table, each with a button, an icon and a caption on a
 * paper background, and passes a touch on to the menu. init fills the member arrays that
 * changeColor and the getters read later, so it has to succeed first. Each touch, from a card's
 * own button or through the public open...Category methods, runs through open, which leaves the
 * call to the menu to the scheduler.
 */
#include "cosmetics/Shop.h"

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "cosmetics/ShopHost.h"
#include "engine/actions/IntervalActions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "level/TexturedPolygon.h"
#include "menu/SpriteButton.h"

namespace {

// Layout of one card. The table below must name every category exactly once, since changeColor
// uses the button and icon of every slot without a null check.
struct CategoryCard {
    ProductCategory category;
    float dx;  // from the middle, in quarters of the screen width
    const char* icon;
    float iconScale;
    const char* caption;  // language key
};

constexpr CategoryCard kCards[] = {
    {ProductCategory::PLAYER, -1.f, "playericon.png", 1.7f, "players"},
    {ProductCategory::TRAIL, 0.f, "trailicon.png", 2.f, "trails"},
    {ProductCategory::PARTICLE, 1.f, "explosionicon.png", 2.f, "particles"},
};

// Array positions come from the enumerator's value, not from the order of the table, so the table
// can be rearranged without disturbing the getters.
std::size_t slot(ProductCategory category) { return static_cast<std::size_t>(category); }

}  // namespace

Shop* Shop::create(ShopHost* menu, const engine::Color3B& color) {
    return engine::createAutoreleased<Shop>(menu, color);
}

bool Shop::init(ShopHost* menu, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _color = color;
    const std::string font = GameConfiguration::get()->getFont();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    for (const CategoryCard& cardLayout : kCards) {
        const std::size_t i = slot(cardLayout.category);
        engine::Sprite* card = createPaperBackground(engine::Rect(10.f, 10.f, 420.f, 420.f), false, engine::Vec2::ZERO,
                                                     engine::Size(440.f, 440.f));
        card->setScale(0.5f);
        // On a screen 800 wide the cards stand at 400 - 200, 400 and 400 + 200.
        card->setPosition(visible.width / 2.f + cardLayout.dx * visible.width / 4.f, visible.height / 2.f);
        addChild(card);
        // The parts are placed in the card's own unscaled coordinates, not in those of the screen.
        const engine::Size size = card->getContentSize();

        SpriteButton* button = SpriteButton::create(getSpriteFrameSafe("stageitemforeground.png"),
                                                    getSpriteFrameSafe("stageitemforeground.png"));
        button->setPosition(size.width / 2.f, size.height / 2.f);
        button->setColor(color);
        // A local copy, because a lambda can capture a variable by name but not a member of the
        // table entry.
        const ProductCategory category = cardLayout.category;
        button->addTouchEventListener(
            [this, category](engine::Ref*, engine::Widget::TouchEventType type) { open(category, type); });
        card->addChild(button);

        engine::Sprite* icon = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(cardLayout.icon));
        icon->setPosition(size.width / 2.f, size.height / 2.f + 30.f);
        icon->setScale(cardLayout.iconScale);
        icon->setColor(color);
        card->addChild(icon);

        engine::Label* caption = engine::Label::createWithTTF(
            LanguageManager::getInstance()->getStringForKey(cardLayout.caption), font, 25.f);
        if (caption) {
            // Makes up for the card's scale of 0.5, so the text shows at its nominal font size.
            caption->setScale(2.f);
            caption->setPosition(size.width / 2.f, size.height / 2.f - 80.f);
            caption->setColor(color);
            card->addChild(caption);
        }
        // Plain pointers to nodes held by the scene tree; a caption that could not be made is
        // stored as null.
        _cards[i] = card;
        _buttons[i] = button;
        _icons[i] = icon;
        _captions[i] = caption;
    }
    return true;
}

// Reacts only to the end of a touch. Without a menu a touch does nothing.
void Shop::open(ProductCategory category, engine::Widget::TouchEventType type) {
    if (type != engine::Widget::TouchEventType::ENDED || !_menu) return;
    // The menu removes this screen when it shows the items: not while its button is handling a touch.
    scheduleOnce([menu = _menu, category](float) { menu->showShopScroll(category); }, 0.f, "openCategory");
}

// Public entries to the same path as the cards' buttons; the sender plays no part.
void Shop::openPlayerCategory(engine::Ref*, engine::Widget::TouchEventType type) {
    open(ProductCategory::PLAYER, type);
}
void Shop::openTrailCategory(engine::Ref*, engine::Widget::TouchEventType type) { open(ProductCategory::TRAIL, type); }
void Shop::openParticleCategory(engine::Ref*, engine::Widget::TouchEventType type) {
    open(ProductCategory::PARTICLE, type);
}

void Shop::changeColor(const engine::Color3B& color) {
    // Stored at once, so getColor already gives the new colour while the nodes are still fading to
    // it.
    _color = color;
    // Serves only as a pattern: every node runs its own clone, so no two nodes share the progress
    // of one action.
    engine::TintTo* tint = engine::TintTo::create(TINT_SECONDS, color);
    for (std::size_t i = 0; i < _cards.size(); ++i) {
        _buttons[i]->runAction(tint->clone());
        _icons[i]->runAction(tint->clone());
        if (_captions[i]) _captions[i]->runAction(tint->clone());
    }
}

// These three give null before init has filled the arrays; the caption may be null afterwards too.
SpriteButton* Shop::getCategoryButton(ProductCategory category) const { return _buttons[slot(category)]; }
engine::Sprite* Shop::getCategoryIcon(ProductCategory category) const { return _icons[slot(category)]; }
engine::Label* Shop::getCategoryCaption(ProductCategory category) const { return _captions[slot(category)]; }
