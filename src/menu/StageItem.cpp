/*
 * Builds one stage's card as a single large paper button that carries the frame, picture and two
 * text lines as its children. The stage number picks the image names and the text keys, and the
 * given colour tints them all. Drawing order is set with global z values, paper first and text
 * last, and a touch on the button is passed to the menu with the stage number.
 */
#include "menu/StageItem.h"

#include <string>

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "level/TexturedPolygon.h"
#include "menu/MainMenu.h"
#include "menu/SpriteButton.h"

StageItem* StageItem::create(MainMenu* menu, int stage, const engine::Color3B& color) {
    return engine::createAutoreleased<StageItem>(menu, stage, color);
}

bool StageItem::init(MainMenu* menu, int stage, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _stage = stage;
    setPosition(0.f, 0.f);
    setContentSize(engine::Size(400.f, 400.f));

    engine::SpriteFrame* paper = createPaperSpriteFrame(engine::Rect(10.f, 10.f, 420.f, 420.f), false,
                                                        engine::Vec2(0.f, 0.f), engine::Size(440.f, 440.f));
    _button = SpriteButton::create(paper, paper);
    if (!_button) return false;
    _button->setEnabled(true);
    _button->setName(BUTTON_NAME);
    _button->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { showLevelScroll(sender, type); });
    // Both state images get the same global z, so the paper stays beneath the sheet sprites and
    // text whether or not the button is pressed.
    _button->getRendererNormal()->setGlobalZOrder(Z_PAPER);
    _button->getRendererClicked()->setGlobalZOrder(Z_PAPER);
    addChild(_button);
    const engine::Size size = _button->getContentSize();
    const float w = size.width, h = size.height;

    // These sprites share one global z, so the local z orders them: the picture at 0 lies under
    // the frame at 1. Positions are local to the button.
    auto sprite = [&](const std::string& frame, const engine::Vec2& position, int z) {
        engine::Sprite* node = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(frame));
        node->setPosition(position);
        node->setColor(color);
        node->setGlobalZOrder(Z_SHEET);
        _button->addChild(node, z);
    };
    sprite("stageitemforeground.png", {w / 2.f, h / 2.f}, 1);
    sprite("stagecontent" + std::to_string(stage) + ".png", {w / 2.f, h / 2.f - 20.f}, 0);
    // Only the stage with index 4 has a second picture, set near the right edge and above the main
    // one.
    if (stage == 4) sprite("stagecontentsplash.png", {w - 20.f, h / 2.f - 20.f}, 1);

    const std::string font = GameConfiguration::get()->getFont();
    LanguageManager* language = LanguageManager::getInstance();
    // Counts up with each label made, so the title is drawn at Z_TEXT and the subtitle at Z_TEXT +
    // 1. A label that could not be made uses up no value.
    float textZ = Z_TEXT;
    auto label = [&](const std::string& key, float fontSize, float y) {
        engine::Label* text = engine::Label::createWithTTF(language->getStringForKey(key), font, fontSize);
        if (!text) return;
        text->setPosition(w / 2.f, y);
        text->setColor(color);
        text->setGlobalZOrder(textZ++);
        _button->addChild(text, 2);
    };
    label("stagetitle" + std::to_string(stage), 35.f, h / 2.f + 100.f);
    label("stage" + std::to_string(stage), 25.f, h / 2.f + 60.f);
    return true;
}

// The event type is ignored, so the touch down already triggers it and later phases of the same
// touch call it again.
void StageItem::showLevelScroll(engine::Ref* /*sender*/, engine::Widget::TouchEventType /*event*/) {
    // The level selection replaces the screen this card is on: it happens once the touch is handled.
    if (_menu) _menu->showLevelScrollSoon(0, _stage);
}
