/*
 * Builds the common part of a pop-up: a screen-sized layer that takes touches, and inside it the
 * paper card, its frame and its title. A derived card calls initCard first from its own init, then
 * adds its content to the card. Touch ends are handed to the derived class through touchEnded,
 * which decides whether to call closePopUp.
 */
#include "menu/PopUpCard.h"

#include "app/GameConfiguration.h"
#include "app/SpriteFrames.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "level/TexturedPolygon.h"

namespace {
constexpr int Z_CARD = 2;
constexpr int Z_CARD_FOREGROUND = 3;
constexpr float TITLE_SIZE = 45.f;
}  // namespace

bool PopUpCard::initCard(const engine::Color3B& color, const std::string& title) {
    if (!engine::Layer::init()) return false;
    _visibleSize = engine::Director::getInstance()->getVisibleSize();
    _font = GameConfiguration::get()->getFont();
    _color = color;

    _swallowLayer = engine::Layer::create();
    _swallowLayer->setContentSize(_visibleSize);
    addChild(_swallowLayer, 0, SWALLOW_NAME);
    _innerLayer = engine::Layer::create();
    _swallowLayer->addChild(_innerLayer);

    _card = createPaperBackground(engine::Rect(10.f, 10.f, 420.f, 420.f), false, engine::Vec2(0.f, 0.f),
                                  engine::Size(440.f, 440.f));
    _card->setPosition(_visibleSize.width / 2.f, _visibleSize.height / 2.f);
    _innerLayer->addChild(_card, Z_CARD);
    _cardForeground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("stageitemforeground.png"));
    // The frame is the card's sibling, not its child, so it needs the same screen position; its
    // higher z draws it over the card and what the card holds.
    _cardForeground->setPosition(_card->getPosition());
    _cardForeground->setColor(color);
    _innerLayer->addChild(_cardForeground, Z_CARD_FOREGROUND);

    const engine::Size card = _card->getContentSize();
    _title = engine::Label::createWithTTF(title, _font, TITLE_SIZE);
    if (_title) {
        // Local to the card: with a side of 440 this is (220, 320), 100 above the middle.
        _title->setPosition(card.width / 2.f, card.height / 2.f + 100.f);
        _title->setColor(color);
        _card->addChild(_title);
    }

    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims the touch. Without it the listener would neither swallow the touch nor
    // be told of its end.
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    listener->onTouchEnded = [this](engine::Touch* touch) { touchEnded(touch); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, _swallowLayer);
    return true;
}

void PopUpCard::closePopUp() { removeFromParent(); }
