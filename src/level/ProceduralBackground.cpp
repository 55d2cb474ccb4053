#include "level/ProceduralBackground.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

ProceduralBackground* ProceduralBackground::globalBackground = nullptr;

ProceduralBackground* ProceduralBackground::create(int gridCount) {
    return engine::createAutoreleased<ProceduralBackground>(gridCount);
}

ProceduralBackground::~ProceduralBackground() {
    if (_renderTarget) _renderTarget->release();
    if (_dotTexture) _dotTexture->release();
    if (_paperTexture) _paperTexture->release();
}

bool ProceduralBackground::init(int gridCount) {
    if (!Node::init() || gridCount <= 0) return false;
    _gridCount = gridCount;
    _textureResolution = getRttTextureResolution();
    _worldSize = gridCount * UNITS_PER_GRID_STEP;
    _unitsPerPixel = static_cast<float>(_worldSize) / static_cast<float>(_textureResolution);
    _worldSizeFloat = static_cast<float>(_textureResolution) * _unitsPerPixel;

    _paperTexture = loadCompressedTexture(PAPER_TEXTURE);
    _paperTexture->retain();
    engine::log("%s", engine::Director::getInstance()->getTextureCache()->getCachedTextureInfo().c_str());
    _paperTexture->setTexParameters(
        {engine::Texture2D::LINEAR, engine::Texture2D::LINEAR, engine::Texture2D::REPEAT, engine::Texture2D::REPEAT});
    const auto side = static_cast<float>(_worldSize);
    _paperSprite = engine::Sprite::createWithTexture(_paperTexture, engine::Rect(0, 0, side, side));
    _paperSprite->setBlendFunc(engine::BlendFunc::DISABLE);
    addChild(_paperSprite);

    _dotTexture = loadTextureSafe(DOT_TEXTURE);
    _dotTexture->retain();
    calculateProceduralDots();

    _liveDotsNode = getRenderNode();
    _liveDotsNode->setScale(1.f / _unitsPerPixel);
    addChild(_liveDotsNode);
    renderStatic();

    _liveDotsNode->setVisible(false);
    _liveDotsNode->setScale(1.f);
    _liveDotsNode->setPosition(-_worldSizeFloat / 2.f, -_worldSizeFloat / 2.f);
    return true;
}

void ProceduralBackground::calculateProceduralDots() {
    const int n = _gridCount;
    const auto size = static_cast<float>(_worldSize);
    const auto origin = static_cast<float>(_worldSize / -2);
    _dots.assign(static_cast<size_t>((n + 1) * (n + 1)), Dot{});
    for (int a = 0; a <= n; ++a) {
        for (int b = 0; b <= n; ++b) {
            Dot& dot = _dots[static_cast<size_t>(a * (n + 1) + b)];
            dot.position.x = origin + static_cast<float>(a) / static_cast<float>(n) * size;
            dot.position.y = origin + static_cast<float>(b) / static_cast<float>(n) * size;
            dot.scale = 64.f + randomFloat(6.4f);
            dot.opacity = static_cast<uint8_t>(100 + randomInt(10));
            dot.color = randomColor();
        }
    }
}

engine::Node* ProceduralBackground::getRenderNode() const {
    engine::Node* node = engine::Node::create();
    const float half = _worldSizeFloat / 2.f;
    for (const Dot& dot : _dots) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(_dotTexture);
        sprite->setPosition(dot.position + engine::Vec2(half, half));
        sprite->setOpacity(dot.opacity);
        sprite->setColor(dot.color);
        sprite->setScale(dot.scale);
        node->addChild(sprite);
    }
    return node;
}

void ProceduralBackground::renderStatic() {
    const int r = _textureResolution;
    if (_renderTarget) _renderTarget->release();
    _renderTarget = engine::RenderTexture::create(r, r);
    if (!_renderTarget) {
        engine::log("ProceduralBackground: no render target of %d x %d; the dots stay live", r, r);
        setRenderWholeBackground(true);
        return;
    }
    _renderTarget->retain();
    _renderTarget->beginWithClear(0, 0, 0, 0);
    _liveDotsNode->visit();
    _renderTarget->end();
    engine::Director::getInstance()->getRenderer()->render();

    if (_staticDotsSprite) _staticDotsSprite->removeFromParent();
    _staticDotsSprite = engine::Sprite::createWithTexture(_renderTarget->getTexture());
    _staticDotsSprite->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    _staticDotsSprite->setScale(_unitsPerPixel, -_unitsPerPixel);
    addChild(_staticDotsSprite);
}

ProceduralBackground* ProceduralBackground::getOrCreateGlobalBackground(bool detach) {
    if (!globalBackground) {
        globalBackground = create(GLOBAL_GRID_COUNT);
        if (!globalBackground) return nullptr;
        globalBackground->retain();
        globalBackground->setRenderWholeBackground(!GameConfiguration::get()->isPreRenderBackground());
    }
    if (detach) globalBackground->removeFromParentAndCleanup(false);
    return globalBackground;
}

bool ProceduralBackground::hasGlobalBackground() { return globalBackground != nullptr; }

void ProceduralBackground::applyPreRenderSetting(bool preRender) {
    if (globalBackground) globalBackground->setRenderWholeBackground(!preRender);
}

void ProceduralBackground::setRenderWholeBackground(bool whole) {
    _liveDotsNode->setVisible(whole);
    if (_staticDotsSprite) _staticDotsSprite->setVisible(!whole);
}

bool ProceduralBackground::isRenderWholeBackground() const { return _liveDotsNode->isVisible(); }

engine::Node* ProceduralBackground::shallowCopy() const {
    engine::Node* copy = engine::Node::create();
    engine::Sprite* paper = engine::Sprite::createWithTexture(_paperTexture, _paperSprite->getTextureRect());
    paper->setBlendFunc(engine::BlendFunc::DISABLE);
    copy->addChild(paper);
    if (_staticDotsSprite) {
        engine::Sprite* dots = engine::Sprite::createWithTexture(_staticDotsSprite->getTexture());
        dots->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
        dots->setScale(_staticDotsSprite->getScaleX(), _staticDotsSprite->getScaleY());
        copy->addChild(dots);
    }
    return copy;
}
