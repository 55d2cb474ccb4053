/*
 * Builds one level card on a paper button that carries the card's other parts as children. The
 * stored progress is read once, in init: a locked card gets a lock and returns early, an unlocked
 * one gets its name, time and stars. The class has no way to refresh a card, so changed progress
 * needs a newly built one. A tap reaches select through the ItemGrid rather than the button, and
 * select passes the start on to the menu.
 */
#include "menu/LevelItem.h"

#include <array>
#include <cstdio>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/SpriteFrames.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "level/TexturedPolygon.h"
#include "menu/MainMenu.h"
#include "menu/SpriteButton.h"

namespace {

// The frames of the three stars for a stored star count.
std::array<const char*, 3> starFrames(int stars) {
    const char* full = "starfull.png";
    const char* light = "starlight.png";
    if (stars >= 3) return {full, full, full};
    if (stars == 2) return {full, full, light};
    if (stars == 1) return {full, light, light};
    return {light, light, light};
}

}  // namespace

LevelItem* LevelItem::create(MainMenu* menu, int stage, int level, const engine::Color3B& color) {
    return engine::createAutoreleased<LevelItem>(menu, stage, level, color);
}

bool LevelItem::init(MainMenu* menu, int stage, int level, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _stage = stage;
    _level = level;
    _locked = false;
    setPosition(0.f, 0.f);
    // ItemGrid's hit test works with this size, not with the size of the button.
    setContentSize(engine::Size(200.f, 200.f));

    _button = SpriteButton::create(createPaperSpriteFrame(engine::Rect(10.f, 10.f, 200.f, 200.f), false,
                                                          engine::Vec2(0.f, 0.f), engine::Size(220.f, 220.f)));
    if (!_button) return false;
    _button->setEnabled(true);
    _button->setTouchEnabled(false);  // the grid handles the taps
    _button->setName(BUTTON_NAME);
    _button->getRendererNormal()->setGlobalZOrder(Z_PAPER);
    addChild(_button);
    const engine::Size size = _button->getContentSize();
    const float w = size.width, h = size.height;

    _foreground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("itemforeground.png"));
    _foreground->setPosition(w / 2.f, h / 2.f);
    _foreground->setColor(color);
    _foreground->setGlobalZOrder(Z_SHEET);
    _button->addChild(_foreground);

    const GameConfiguration* configuration = GameConfiguration::get();
    if (!configuration->isLevelUnlocked(0, stage, level)) {
        _locked = true;
        engine::Sprite* lock = engine::Sprite::createWithTexture(loadTextureSafe(LOCKED_ICON));
        lock->setPosition(w / 2.f, h / 2.f + 45.f);
        lock->setColor(color);
        lock->setGlobalZOrder(Z_IMAGE);
        _button->addChild(lock);
        // ItemGrid checks this flag when a tap ends, so select is not called. The label and star
        // pointers stay null, and returning true keeps the locked card in its place among the
        // others.
        setTouchEnabled(false);
        return true;
    }

    const std::string font = configuration->getFont();
    _nameLabel = engine::Label::createWithTTF(configuration->getLevelName(0, stage, level), font, 30.f);
    const std::array<const char*, 3> frames = starFrames(configuration->getLevelStars(0, stage, level));
    const float time = configuration->getLevelTime(0, stage, level);
    const bool timed = time > NO_TIME;
    // The dash stays when there is no time to show; a time of 83.456 is written as 83.46.
    char text[32] = "-";
    if (timed) std::snprintf(text, sizeof text, "%.2f", static_cast<double>(time));
    _timeLabel = engine::Label::createWithTTF(text, font, 40.f);
    const char* const names[] = {"star_one", "star_two", "star_three"};
    for (size_t i = 0; i < 3; ++i) {
        engine::Sprite* star = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(frames[i]));
        // The stars stand 50 units left of the centre, on it and 50 units right of it.
        star->setPosition(w / 2.f - 50.f + 50.f * static_cast<float>(i), 45.f);
        star->setScale(0.5f);
        star->setName(names[i]);
        // Without a time the stars are hidden too, whatever the stored count.
        star->setVisible(timed);
        star->setGlobalZOrder(Z_SHEET);
        _button->addChild(star);
        _stars[i] = star;
    }
    // The counter gives the name and the time different global z-orders; if the name label could
    // not be made, the time takes Z_TEXT itself.
    float textZ = Z_TEXT;
    for (engine::Label* label : {_nameLabel, _timeLabel}) {
        if (!label) continue;
        label->setColor(color);
        label->setGlobalZOrder(textZ++);
        _button->addChild(label);
    }
    if (_nameLabel) _nameLabel->setPosition(w / 2.f, 170.f);
    if (_timeLabel) _timeLabel->setPosition(w / 2.f, 130.f);
    setTouchEnabled(true);
    return true;
}

void LevelItem::select() {
    if (_locked || !_menu) return;
    _menu->startLevel(_stage, _level);
}
