#include "level/ProceduralBackground.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/system/FileUtils.h"

ProceduralBackground* ProceduralBackground::globalBackground = nullptr;

namespace {

// What of the dot picture can show: the rectangle (texture pixels, y down) of its texels with alpha,
// widened by the half texel that linear filtering reaches beyond them, and the largest corner cut of
// Sprite::setCornerCut that leaves out nothing that could show (every filtered sample beyond the cut
// below half a step of alpha). The whole picture, uncut, when it cannot be read.
struct DotShape {
    engine::Rect rect;
    float cut = 0.f;
};

// The dot picture as decoded from its file, read once for its shape and its magnified texture; null
// when it cannot be read.
std::unique_ptr<engine::Image> readDotPicture(const std::string& file) {
    auto image = std::make_unique<engine::Image>();
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty() || !image->initWithFile(path)) return nullptr;
    return image;
}

DotShape dotShape(const engine::Image* picture, const engine::Size& textureSize) {
    DotShape whole{engine::Rect(0, 0, textureSize.width, textureSize.height), 0.f};
    if (!picture) return whole;
    const engine::Image& image = *picture;
    const int w = image.getWidth(), h = image.getHeight();
    if (static_cast<float>(w) != textureSize.width || static_cast<float>(h) != textureSize.height) return whole;
    const std::vector<uint8_t>& pixels = image.getPixels();
    auto alpha = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.f;
        return pixels[static_cast<size_t>((y * w + x) * 4 + 3)];
    };
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (alpha(x, y) == 0.f) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return whole;
    // Texel i covers [i, i + 1]; filtering carries it to [i - 0.5, i + 1.5].
    const float x0 = std::max(0.f, static_cast<float>(minX) - 0.5f),
                y0 = std::max(0.f, static_cast<float>(minY) - 0.5f);
    const float x1 = std::min(static_cast<float>(w), static_cast<float>(maxX) + 1.5f);
    const float y1 = std::min(static_cast<float>(h), static_cast<float>(maxY) + 1.5f);
    // Linear filtering of the alpha at (px, py), texture pixels.
    auto sample = [&](float px, float py) {
        const float fx = px - 0.5f, fy = py - 0.5f;
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const float ax = fx - static_cast<float>(ix), ay = fy - static_cast<float>(iy);
        return alpha(ix, iy) * (1 - ax) * (1 - ay) + alpha(ix + 1, iy) * ax * (1 - ay) +
               alpha(ix, iy + 1) * (1 - ax) * ay + alpha(ix + 1, iy + 1) * ax * ay;
    };
    auto cutKeepsEverything = [&](float cut) {
        constexpr int kSteps = 8;  // samples per texel
        for (int i = 0; i <= w * kSteps; ++i) {
            for (int j = 0; j <= h * kSteps; ++j) {
                const float px = static_cast<float>(i) / kSteps, py = static_cast<float>(j) / kSteps;
                const float s = (std::clamp(px, x0, x1) - x0) / (x1 - x0),
                            t = (std::clamp(py, y0, y1) - y0) / (y1 - y0);
                const bool inside =
                    s + t >= cut && (1 - s) + t >= cut && s + (1 - t) >= cut && (1 - s) + (1 - t) >= cut;
                if (!inside && sample(px, py) >= 0.5f) return false;
            }
        }
        return true;
    };
    DotShape shape{engine::Rect(x0, y0, x1 - x0, y1 - y0), 0.f};
    // From the octagon that holds a circle filling the rectangle, down to no cut.
    for (float cut = 1.f - 1.f / std::sqrt(2.f); cut > 0.f; cut -= 0.02f) {
        if (cutKeepsEverything(cut)) {
            shape.cut = cut;
            break;
        }
    }
    return shape;
}

// The part `rect` (texels, y down) of the dot picture magnified `m` times as alpha alone (the picture is
// white), each texel the linear filtering of the picture at its centre: what GL's filtering of the small
// picture gives there. Sampled nearest at about a texel a screen pixel, it shows the same smooth dot as
// the small picture filtered, and a software rasteriser samples it at a fraction of the work. Null when
// the picture cannot be read or is not white.
engine::Texture2D* magnifiedDotTexture(const engine::Image* picture, const engine::Rect& rect, int m) {
    if (!picture) return nullptr;
    const engine::Image& image = *picture;
    const int w = image.getWidth(), h = image.getHeight();
    const std::vector<uint8_t>& pixels = image.getPixels();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i + 3] > 0 && (pixels[i] != 255 || pixels[i + 1] != 255 || pixels[i + 2] != 255)) return nullptr;
    }
    const int width = static_cast<int>(std::lround(rect.size.width * static_cast<float>(m)));
    const int height = static_cast<int>(std::lround(rect.size.height * static_cast<float>(m)));
    if (width <= 0 || height <= 0 || w <= 0 || h <= 0) return nullptr;
    // Clamped to the edge, as the dot picture is sampled.
    auto alpha = [&](int x, int y) -> float {
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
        return pixels[static_cast<size_t>((y * w + x) * 4 + 3)];
    };
    // Filtering is separable: along x for every row of the picture, then along y.
    struct Tap {
        int i;
        float f;  // weight of texel i + 1
    };
    auto taps = [m](float origin, int count) {
        std::vector<Tap> result(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const float p = origin + (static_cast<float>(k) + 0.5f) / static_cast<float>(m) - 0.5f;
            const float i = std::floor(p);
            result[static_cast<size_t>(k)] = {static_cast<int>(i), p - i};
        }
        return result;
    };
    const std::vector<Tap> xs = taps(rect.origin.x, width), ys = taps(rect.origin.y, height);
    std::vector<float> rows(static_cast<size_t>(h * width));
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < width; ++k) {
            const Tap& t = xs[static_cast<size_t>(k)];
            rows[static_cast<size_t>(y * width + k)] = alpha(t.i, y) * (1.f - t.f) + alpha(t.i + 1, y) * t.f;
        }
    }
    // Rows of the texture from the top of `rect` down, as the picture's are.
    std::vector<uint8_t> texels(static_cast<size_t>(width * height));
    for (int j = 0; j < height; ++j) {
        const Tap& t = ys[static_cast<size_t>(j)];
        const float* a = &rows[static_cast<size_t>(std::clamp(t.i, 0, h - 1) * width)];
        const float* b = &rows[static_cast<size_t>(std::clamp(t.i + 1, 0, h - 1) * width)];
        for (int k = 0; k < width; ++k) {
            texels[static_cast<size_t>(j * width + k)] = static_cast<uint8_t>(a[k] * (1.f - t.f) + b[k] * t.f + 0.5f);
        }
    }
    engine::Texture2D* texture = engine::Texture2D::createWithData(texels.data(), texels.size(),
                                                                   engine::Texture2D::PixelFormat::A8, width, height);
    if (!texture) return nullptr;
    texture->setPremultipliedAlpha(true);  // white × alpha: every channel is the alpha
    texture->setTexParameters({engine::Texture2D::NEAREST, engine::Texture2D::NEAREST, engine::Texture2D::CLAMP_TO_EDGE,
                               engine::Texture2D::CLAMP_TO_EDGE});
    return texture;
}

}  // namespace

ProceduralBackground* ProceduralBackground::create(int gridCount) {
    return engine::createAutoreleased<ProceduralBackground>(gridCount);
}

ProceduralBackground::~ProceduralBackground() {
    if (_renderTarget) _renderTarget->release();
    if (_liveDotTexture) _liveDotTexture->release();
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
    const std::unique_ptr<engine::Image> dotPicture = readDotPicture(DOT_TEXTURE);
    const DotShape shape = dotShape(dotPicture.get(), _dotTexture->getContentSize());
    _dotRect = shape.rect;
    _dotCut = shape.cut;
    _liveDotTexture = magnifiedDotTexture(dotPicture.get(), _dotRect, LIVE_DOT_MAGNIFICATION);
    if (_liveDotTexture) _liveDotTexture->retain();
    calculateProceduralDots();

    // The pre-render draws the dots minified: from the small picture, filtered.
    _liveDotsNode = getRenderNode(false);
    _liveDotsNode->setScale(1.f / _unitsPerPixel);
    addChild(_liveDotsNode);
    renderStatic();
    if (engine::Node* magnified = getRenderNode(true)) {
        _liveDotsNode->removeFromParent();
        _liveDotsNode = magnified;
        addChild(_liveDotsNode);
    }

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

engine::Node* ProceduralBackground::getRenderNode(bool magnified) const {
    const float half = _worldSizeFloat / 2.f;
    // Each dot is drawn over the part of its picture that shows, not the transparent ground around it:
    // the same pixels at a fraction of the fill.
    const engine::Size size = _dotTexture->getContentSize();
    const engine::Vec2 shift(_dotRect.getMidX() - size.width / 2.f, size.height / 2.f - _dotRect.getMidY());
    engine::Texture2D* texture = _dotTexture;
    engine::Rect rect = _dotRect;
    engine::Vec2 scale(1.f, 1.f);
    if (magnified) {
        if (!_liveDotTexture) return nullptr;
        texture = _liveDotTexture;
        rect = engine::Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
        scale = engine::Vec2(_dotRect.size.width / rect.size.width, _dotRect.size.height / rect.size.height);
    }
    engine::Node* node = engine::Node::create();
    for (const Dot& dot : _dots) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture, rect);
        if (magnified)
            sprite->setGLProgram(engine::GLProgramCache::getInstance()->getGLProgram(
                engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_COLOR));
        sprite->setCornerCut(_dotCut);
        sprite->setPosition(dot.position + engine::Vec2(half, half) + shift * dot.scale);
        sprite->setOpacity(dot.opacity);
        sprite->setColor(dot.color);
        sprite->setScale(dot.scale * scale.x, dot.scale * scale.y);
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

void ProceduralBackground::foldNextVisit(const engine::Color4B& tint, engine::Node* under, engine::Node* over) {
    _foldNextVisit = true;
    _foldTint = tint;
    _foldUnder = under;
    _foldOver = over;
}

engine::Color3B ProceduralBackground::tintedDotColor(const engine::Color3B& color, const engine::Color4B& tint) {
    auto channel = [&](uint8_t c, uint8_t t) {
        const int v = t + (static_cast<int>(255 - tint.a) * c + 127) / 255;
        return static_cast<uint8_t>(std::min(v, 255));
    };
    return engine::Color3B(channel(color.r, tint.r), channel(color.g, tint.g), channel(color.b, tint.b));
}

void ProceduralBackground::tintLiveDots(const engine::Color4B* tint) {
    if (!tint && !_liveDotsTinted) return;
    if (tint && _liveDotsTinted && *tint == _liveDotTint) return;
    const auto& sprites = _liveDotsNode->getChildren();
    for (size_t i = 0; i < sprites.size() && i < _dots.size(); ++i)
        sprites[i]->setColor(tint ? tintedDotColor(_dots[i].color, *tint) : _dots[i].color);
    _liveDotsTinted = tint != nullptr;
    if (tint) _liveDotTint = *tint;
}

void ProceduralBackground::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
                                 uint32_t parentFlags) {
    const bool fold = _foldNextVisit;
    engine::Node* under = _foldUnder;
    engine::Node* over = _foldOver;
    _foldNextVisit = false;
    _foldUnder = _foldOver = nullptr;
    // The colours are read when the frame is drawn, after the visit: they stay until a visit without the
    // fold puts them back.
    tintLiveDots(fold && _liveDotsNode->isVisible() ? &_foldTint : nullptr);
    if (!fold) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const bool paperShown = _paperSprite->isVisible();
    const bool dotsShown = _staticDotsSprite && _staticDotsSprite->isVisible();
    _paperSprite->setVisible(false);
    if (_staticDotsSprite) _staticDotsSprite->setVisible(false);
    const engine::Mat4 modelView = parentTransform * getNodeToParentTransform();
    const bool shown = isVisible();
    if (under && shown) under->visit(renderer, modelView, parentFlags);
    Node::visit(renderer, parentTransform, parentFlags);
    if (over && shown) over->visit(renderer, modelView, parentFlags);
    _paperSprite->setVisible(paperShown);
    if (_staticDotsSprite) _staticDotsSprite->setVisible(dotsShown);
}
