/*
 * Builds the look the in-level screens share: an endless spinner turn, a two-decimal time text,
 * and a records row's card, layered from a tinted tile, a paper sheet and a button that passes
 * touches on to the caller's handler.
 */
#include "ingame/IngameLook.h"

#include <cstdio>

#include "app/AssetLoading.h"
#include "engine/actions/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "level/TexturedPolygon.h"

namespace ingame {

engine::Action* spinForever() { return engine::RepeatForever::create(engine::RotateBy::create(2.f, -360.f)); }

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

engine::Button* addRecordCard(engine::Widget* row, const engine::Size& size, const engine::Color3B& color,
                              const char* name, engine::Widget::TouchCallback handler) {
    const engine::Vec2 centre(size.width / 2.f, size.height / 2.f);
    engine::Button* background = engine::Button::create();
    background->setScale9Enabled(true);
    background->setContentSize(size);
    background->setAnchorPoint(engine::Vec2::ZERO);
    background->setPosition(engine::Vec2::ZERO);
    background->addTouchEventListener(std::move(handler));
    row->addChild(background, 1, name);

    engine::Sprite* frame = engine::Sprite::createWithTexture(loadTextureSafe(WHITE_TEXTURE));
    // The tile is one unit square, so the scale is the size in units.
    frame->setScale(size.width, size.height);
    frame->setColor(color);
    frame->setPosition(centre);
    row->addChild(frame, 0);
    // The sheet is centred on the tile, so 3 units less leaves a border of 1.5 on each side: a 300
    // × 90 row gets a 297 × 87 sheet.
    const engine::Size inner(size.width - 3.f, size.height - 3.f);
    engine::Sprite* paper =
        createPaperBackground(engine::Rect(engine::Vec2::ZERO, inner), false, engine::Vec2::ZERO, inner);
    paper->setPosition(centre);
    row->addChild(paper, 1);
    return background;
}

}  // namespace ingame
