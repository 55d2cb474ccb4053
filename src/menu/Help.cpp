/*
 * Fills a layer once, in init(), with a tinted background picture, arrows and translated texts,
 * all placed from the visible size. Arrows and texts near the top or right keep fixed distances
 * from those edges, so each arrow stays beside its text on any screen size. Nothing is updated
 * afterwards.
 */
#include "menu/Help.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"

namespace {
// Arrows lie beneath the picture and the texts although they are added between them.
constexpr int Z_ARROW = 1;
// Shared by the picture and the texts, so the picture has to be added first for the texts to be
// drawn over it.
constexpr int Z_PICTURE_AND_TEXT = 2;
}  // namespace

Help* Help::create(const engine::Color3B& color) { return engine::createAutoreleased<Help>(color); }

bool Help::init(const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float w = visible.width;
    const float h = visible.height;

    // The split-screen picture repeats across the width, whatever the screen's aspect.
    engine::Texture2D* picture = loadTextureSafe(SPLIT_SCREEN_TEXTURE);
    // The sprite's rectangle below is as wide as the screen and may reach past the texture's edge;
    // REPEAT makes it tile there. A picture 256 wide on a screen 1024 wide shows four times. The
    // height is the picture's own, so it doesn't repeat vertically.
    picture->setTexParameters(
        {engine::Texture2D::LINEAR, engine::Texture2D::LINEAR, engine::Texture2D::REPEAT, engine::Texture2D::REPEAT});
    engine::Sprite* background = engine::Sprite::createWithTexture(
        picture, engine::Rect(0.f, 0.f, w, static_cast<float>(picture->getPixelsHigh())));
    background->setPosition(w / 2.f, h / 2.f);
    background->setColor(color);
    addChild(background, Z_PICTURE_AND_TEXT);

    struct Arrow {
        const char* frame;
        engine::Vec2 position;
    };
    for (const Arrow& arrow :
         {Arrow{"upperleftarrow.png", {140.f, h - 80.f}}, Arrow{"lowerleftarrow.png", {390.f, 125.f}},
          Arrow{"upperrightarrow.png", {w - 160.f, h - 80.f}}}) {
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(arrow.frame));
        sprite->setPosition(arrow.position);
        sprite->setColor(color);
        addChild(sprite, Z_ARROW);
    }

    struct Text {
        const char* key;
        engine::Vec2 position;
        engine::Size box;
        float size;
    };
    const std::string font = GameConfiguration::get()->getFont();
    LanguageManager* language = LanguageManager::getInstance();
    // The last two texts are centred in the halves of the screen, the upper one 30 lower: at h =
    // 640 they sit at y = 450 and y = 160. The box gives the width at which a translation wraps.
    for (const Text& text : {
             Text{"help_pause_description", {200.f, h - 210.f}, {350.f, 150.f}, 25.f},
             Text{"help_boost_description", {250.f, 180.f}, {250.f, 150.f}, 25.f},
             Text{"help_time_description", {w - 210.f, h - 210.f}, {350.f, 150.f}, 25.f},
             Text{"help_upper_description", {w / 2.f, h / 2.f + h / 4.f - 30.f}, {350.f, 180.f}, 30.f},
             Text{"help_lower_description", {w / 2.f, h / 2.f - h / 4.f}, {350.f, 180.f}, 30.f},
         }) {
        engine::Label* label = engine::Label::createWithTTF(language->getStringForKey(text.key), font, text.size,
                                                            text.box, engine::TextHAlignment::CENTER);
        // A text whose label can't be created is left out, and the rest of the page still appears.
        if (!label) continue;
        label->setPosition(text.position);
        label->setColor(color);
        addChild(label, Z_PICTURE_AND_TEXT);
    }
    return true;
}
