/*
 * Builds a card whose credit lines are labels on one layer, seen through a clipping window. The
 * layer moves and the window stays still, so scrolling is a change of the layer's y alone. init()
 * lays out the lines, notes the starting y and starts an endless scroll; the wheel handler later
 * stops that scroll and sets y itself, within the same range.
 */
#include "menu/Credits.h"

#include <algorithm>
#include <string>

#include "app/LanguageManager.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/ClippingRectangleNode.h"

namespace {

constexpr float HEADING_SIZE = 35.f;
constexpr float NAME_SIZE = 20.f;

struct Group {
    std::string heading;
    std::vector<std::string> names;
};

}  // namespace

Credits* Credits::create(const engine::Color3B& color) { return engine::createAutoreleased<Credits>(color); }

bool Credits::init(const engine::Color3B& color) {
    if (!initCard(color, "Credits")) return false;
    engine::Sprite* card = getCard();
    const engine::Size size = card->getContentSize();

    _window = engine::ClippingRectangleNode::create(engine::Rect(0.f, 30.f, size.width, size.height / 2.f + 20.f));
    card->addChild(_window);
    _scrollLayer = engine::Layer::create();
    _window->addChild(_scrollLayer);

    LanguageManager* language = LanguageManager::getInstance();
    const Group groups[] = {
        {language->getStringForKey("credits_developers"), {"The Inkstride team", "Engine and tools: the same team"}},
        {"Frameworks", {"SDL2 and SDL2_image", "Box2D", "FreeType"}},
        {language->getStringForKey("credits_font"), {"Comfortaa by Johan Aakerlund"}},
        {language->getStringForKey("credits_art"), {"Paper-cut art: the Inkstride team", "Drawn with rsvg-convert"}},
    };
    // A label that can't be created is skipped: its place stays blank, since the loop below works
    // out y, and _lines gets no entry for it.
    auto line = [&](const std::string& text, float fontSize, float y) {
        engine::Label* label = engine::Label::createWithTTF(text, _font, fontSize);
        if (!label) return;
        label->setPosition(size.width / 2.f, y);
        label->setColor(color);
        _scrollLayer->addChild(label);
        _lines.push_back(label);
    };
    // Each heading 80 units below the last name before it; names 40, 70, 100 ... below their heading.
    float y = size.height / 2.f + 30.f;
    bool first = true;
    for (const Group& group : groups) {
        if (!first) y -= 80.f;
        first = false;
        line(group.heading, HEADING_SIZE, y);
        // Kept apart because y moves on to each name. After the names, y is the last one's height,
        // from which the next heading is measured: with the first heading at T, its two names are
        // at T - 40 and T - 70, and the next heading is at T - 150.
        const float heading = y;
        for (size_t i = 0; i < group.names.size(); ++i) {
            y = heading - 40.f - 30.f * static_cast<float>(i);
            line(group.names[i], NAME_SIZE, y);
        }
    }

    // Read before the scroll starts, as the wheel's limits are measured from this resting place.
    _listTop = _scrollLayer->getPositionY();
    // The two moves are relative and cancel out, so rounds don't drift.
    _scrollLayer->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(1.f), engine::MoveBy::create(SCROLL_SECONDS, engine::Vec2(0.f, SCROLL)),
        engine::DelayTime::create(2.f), engine::MoveBy::create(0.f, engine::Vec2(0.f, -SCROLL)))));

    engine::EventListenerMouse* mouse = engine::EventListenerMouse::create();
    mouse->onScroll = [this](float notches) { wheelScrolled(notches); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(mouse, getSwallowLayer());
    return true;
}

void Credits::wheelScrolled(float notches) {
    // The automatic scroll would otherwise go on moving the layer; nothing here starts it again.
    _scrollLayer->stopAllActions();
    const float y = _scrollLayer->getPositionY() - notches * WHEEL_STEP;
    // Three notches up from 100 above the start would give 20 below it, so the list stops at
    // _listTop.
    _scrollLayer->setPositionY(std::clamp(y, _listTop, _listTop + SCROLL));
}

void Credits::touchEnded(engine::Touch* /*touch*/) { closePopUp(); }
