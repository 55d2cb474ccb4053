#pragma once
// The cosmetics categories of the main menu: three cards (player skins, trails, particles) side by
// side; touching one opens the items of its category (on the next frame, so the card's own button is
// never freed while it handles the touch).

#include <array>

#include "cosmetics/ShopContent.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

class ShopHost;
class SpriteButton;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class Shop : public engine::Layer {
public:
    using ProductCategory = ::ProductCategory;

    static constexpr float TINT_SECONDS = 1.f;

    // `menu` (not owned) outlives the screen.
    static Shop* create(ShopHost* menu, const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(ShopHost* menu, const engine::Color3B& color);

    void openPlayerCategory(engine::Ref* sender, engine::Widget::TouchEventType type);
    void openTrailCategory(engine::Ref* sender, engine::Widget::TouchEventType type);
    void openParticleCategory(engine::Ref* sender, engine::Widget::TouchEventType type);

    // Tints the buttons, icons and captions over a second.
    void changeColor(const engine::Color3B& color);
    const engine::Color3B& getColor() const { return _color; }

    // In the order players, trails, particles.
    SpriteButton* getCategoryButton(ProductCategory category) const;
    engine::Sprite* getCategoryIcon(ProductCategory category) const;
    engine::Label* getCategoryCaption(ProductCategory category) const;

private:
    void open(ProductCategory category, engine::Widget::TouchEventType type);

    ShopHost* _menu = nullptr;
    engine::Color3B _color;
    std::array<engine::Sprite*, 3> _cards{};  // children
    std::array<SpriteButton*, 3> _buttons{};  // children of the cards
    std::array<engine::Sprite*, 3> _icons{};
    std::array<engine::Label*, 3> _captions{};  // null when the font cannot be loaded
};
