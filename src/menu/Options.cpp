/*
 * Fills the shared pop-up card with three text buttons and two labels that show and flip stored
 * settings. The buttons call their handlers through one listener pattern, and each handler flips a
 * setting and then calls showSwitches, which reads the stored values back and rewrites the texts.
 * The texts therefore follow what is stored and not a copy kept here. A touch that reaches the
 * layer behind the buttons closes the card when it ends outside the paper.
 */
#include "menu/Options.h"

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SoundManager.h"
#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

constexpr float SWITCH_SIZE = 30.f;
constexpr float SOUND_SWITCH_SIZE = 26.f;
constexpr float DESCRIPTION_SIZE = 20.f;

}  // namespace

Options* Options::create(const engine::Color3B& color) { return engine::createAutoreleased<Options>(color); }

bool Options::init(const engine::Color3B& color) {
    LanguageManager* language = LanguageManager::getInstance();
    // Has to come first: it makes the card and sets _font and _visibleSize, which the rest of init
    // and touchEnded use.
    if (!initCard(color, language->getStringForKey("options"))) return false;
    engine::Sprite* card = getCard();
    const engine::Size size = card->getContentSize();
    const float cx = size.width / 2.f, cy = size.height / 2.f;

    // The helper captures by reference because it runs only inside init. The listener it installs
    // outlives init, so that one takes this and the handler by value.
    auto textButton = [&](const engine::Vec2& position, float fontSize,
                          void (Options::*handler)(engine::Ref*, TouchEventType)) {
        engine::Button* button = engine::Button::create();
        button->setTitleFontName(_font);
        button->setTitleFontSize(fontSize);
        button->setTitleColor(color);
        button->setPosition(position);
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
        card->addChild(button);
        return button;
    };
    _preRenderButton = textButton({cx, cy + 30.f}, SWITCH_SIZE, &Options::preRenderBackgroundPressed);
    _preRenderButton->setTitleText(language->getStringForKey("options_prerender"));

    _description =
        engine::Label::createWithTTF(language->getStringForKey("options_description"), _font, DESCRIPTION_SIZE,
                                     engine::Size(410.f, 100.f), engine::TextHAlignment::CENTER);
    // A label that could not be made is left out and the card still opens, so later uses check for
    // null too.
    if (_description) {
        _description->setPosition(cx, cy - 90.f);
        _description->setColor(color);
        card->addChild(_description);
    }
    // Created empty; showSwitches at the end of init gives it its first text.
    _onOffLabel = engine::Label::createWithTTF("", _font, SWITCH_SIZE);
    if (_onOffLabel) {
        _onOffLabel->setPosition(cx, cy - 10.f);
        _onOffLabel->setColor(color);
        card->addChild(_onOffLabel);
    }
    // The two sound switches share the card's last row, below the description.
    _musicButton = textButton({cx - 100.f, cy - 170.f}, SOUND_SWITCH_SIZE, &Options::musicPressed);
    _soundButton = textButton({cx + 100.f, cy - 170.f}, SOUND_SWITCH_SIZE, &Options::soundPressed);
    // Only after both sound buttons exist, since showSwitches uses them without a null check.
    showSwitches();
    return true;
}

void Options::showSwitches() {
    const GameConfiguration* configuration = GameConfiguration::get();
    LanguageManager* language = LanguageManager::getInstance();
    if (_onOffLabel) _onOffLabel->setString(onOff(configuration->isPreRenderBackground()));
    _musicButton->setTitleText(language->getStringForKey("options_music") + ": " +
                               onOff(configuration->isMusicEnabled()));
    _soundButton->setTitleText(language->getStringForKey("options_sound") + ": " +
                               onOff(configuration->isSoundEnabled()));
}

void Options::preRenderBackgroundPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    GameConfiguration* configuration = GameConfiguration::get();
    configuration->setPreRenderBackground(!configuration->isPreRenderBackground());
    showSwitches();
}

void Options::musicPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    SoundManager* sound = SoundManager::getInstance();
    // The change goes through the sound manager, while showSwitches reads the configuration. The
    // text is right only because the manager has stored the new value before the next line runs.
    sound->setMusicEnabled(!sound->isMusicEnabled());
    showSwitches();
}

void Options::soundPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    SoundManager* sound = SoundManager::getInstance();
    sound->setSoundEnabled(!sound->isSoundEnabled());
    showSwitches();
}

void Options::touchEnded(engine::Touch* touch) {
    const engine::Size card = getCard()->getContentSize();
    // The card's rectangle in screen coordinates, to match the touch location. On a screen of 1280
    // x 720 with a card of 440 x 440 it spans x 420 to 860 and y 140 to 580.
    const engine::Rect area(_visibleSize.width / 2.f - card.width / 2.f, _visibleSize.height / 2.f - card.height / 2.f,
                            card.width, card.height);
    // Where the touch ends decides, not where it began. Closing takes this object out of its
    // parent and may free it, so it stays the last statement.
    if (!area.containsPoint(touch->getLocation())) closePopUp();
}
