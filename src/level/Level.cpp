#include "level/Level.h"

#include <algorithm>

#include "app/AssetLoading.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "level/Finish.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/ProceduralBackground.h"
#include "level/SurfaceFold.h"
#include "level/Track.h"

Level* Level::create(b2World* world, const LevelParser& parser) {
    return engine::createAutoreleased<Level>(world, parser);
}

namespace {

// The pre-render target of a level that is gone, kept for the next level's pre-render: a new target's
// texture is zeroed by the GL driver and its framebuffer set up again (about 2 M instructions at
// 1024²), and a change of level removes the old level before it builds the next.
engine::RenderTexture*& spareTarget() {
    static engine::RenderTexture* spare = nullptr;  // retained
    return spare;
}

// A retained target of r x r in RGB565 for a pre-render: the spare when nothing else shows its
// texture any more, else a new one (null when none can be made).
engine::RenderTexture* takePreRenderTarget(int r) {
    engine::RenderTexture*& spare = spareTarget();
    engine::RenderTexture* target = spare;
    spare = nullptr;
    const bool fits = target && target->getPixelsWide() == r && target->getPixelsHigh() == r &&
                      target->getTexture()->getPixelFormat() == engine::Texture2D::PixelFormat::RGB565 &&
                      target->holdsTextureAlone();
    if (fits) return target;
    if (target) target->release();
    target = engine::RenderTexture::create(r, r, engine::Texture2D::PixelFormat::RGB565);
    if (target) target->retain();
    return target;
}

void giveBackPreRenderTarget(engine::RenderTexture* target) {
    engine::RenderTexture*& spare = spareTarget();
    if (spare) {
        target->release();
    } else {
        spare = target;  // keeps the level's retain
    }
}

}  // namespace

Level::~Level() {
    if (_renderTarget) giveBackPreRenderTarget(_renderTarget);
}

bool Level::init(b2World* world, const LevelParser& parser) {
    if (!Node::init()) return false;
    _world = world;
    _staticNode = engine::Node::create();
    addChild(_staticNode, 0);

    _proceduralBackground = ProceduralBackground::getOrCreateGlobalBackground(true);
    if (_proceduralBackground) _staticNode->addChild(_proceduralBackground, 0);

    const std::vector<Obstacle*> obstacles = parser.getObstacles();
    for (Obstacle* obstacle : obstacles) addChild(obstacle, 0);

    using Phase = LevelBuildProgress::Phase;
    const std::vector<Track*> tracks = parser.getTracks();
    if (!tracks.empty()) {
        if (!parser.reportProgress(Phase::SURFACE, LevelBuildProgress::SURFACE_START)) return false;
        // Only the first track is shown; the chain loops of the others stay in the world.
        _track = tracks.front();
        // The ground around the surface, for folding the background into it, within the background's
        // square.
        const float groundHalf =
            _proceduralBackground ? static_cast<float>(_proceduralBackground->getWorldSize()) * 0.5f : 0.f;
        const bool built = _track->buildWithHoles(
            world, obstacles,
            [&parser](float done) {
                constexpr float span = LevelBuildProgress::PRE_RENDER_START - LevelBuildProgress::SURFACE_START;
                return parser.reportProgress(Phase::SURFACE, LevelBuildProgress::SURFACE_START + span * done);
            },
            groundHalf);
        // A stopped build leaves the level unfinished: it is not to be shown.
        if (parser.wasStopped()) return false;
        if (!built) parser.showMessage(EMPTY_SURFACE_MESSAGE);
        _staticNode->addChild(_track, 1);
        if (built) _fold = SurfaceFold::create(_staticNode, _track, _proceduralBackground);
    }

    _finish = parser.getFinish();
    if (_finish) addChild(_finish, 1);
    findBounds(tracks, obstacles);

    if (!parser.reportProgress(Phase::PRE_RENDER, LevelBuildProgress::PRE_RENDER_START)) return false;
    renderStatic();
    return parser.reportProgress(Phase::DONE, 1.f);
}

namespace {

// The shared background (paper and dots) as every level's pre-render shows it under the track: the
// same picture for every level of a process, drawn once and copied into each pre-render. Made again
// when the resolution, the background or its dot mode changes.
struct BackgroundPicture {
    engine::RenderTexture* target = nullptr;  // retained; lives as long as the process
    int resolution = 0;
    const ProceduralBackground* background = nullptr;
    bool liveDots = false;
};

BackgroundPicture& backgroundPicture() {
    static BackgroundPicture picture;
    return picture;
}

}  // namespace

engine::RenderTexture* Level::getBackgroundPicture(int resolution) {
    // A hidden background draws nothing: the pre-render is drawn whole then, as it shows.
    if (!_proceduralBackground || !_proceduralBackground->isVisible()) return nullptr;
    BackgroundPicture& picture = backgroundPicture();
    const bool liveDots = _proceduralBackground->isRenderWholeBackground();
    if (picture.target && picture.resolution == resolution && picture.background == _proceduralBackground &&
        picture.liveDots == liveDots)
        return picture.target;
    if (picture.target) picture.target->release();
    picture = BackgroundPicture{};
    engine::RenderTexture* target =
        engine::RenderTexture::create(resolution, resolution, engine::Texture2D::PixelFormat::RGB565);
    if (!target) return nullptr;
    target->retain();
    // Only the background of the static node (placed as renderStatic places it).
    const bool trackShown = _track && _track->isVisible();
    if (_track) _track->setVisible(false);
    target->beginWithClear(0, 0, 0, 0);
    _staticNode->visit();
    target->end();
    engine::Director::getInstance()->getRenderer()->render();
    if (_track) _track->setVisible(trackShown);
    picture = BackgroundPicture{target, resolution, _proceduralBackground, liveDots};
    return target;
}

void Level::renderStatic() {
    const int r = getRttTextureResolution();
    const float k = STATIC_AREA_SIZE / static_cast<float>(r);  // world units per texture pixel

    _staticNode->setScale(1.f / k);
    _staticNode->setPosition(static_cast<float>(r / 2), static_cast<float>(r / 2));
    if (_staticSprite) {
        _staticSprite->removeFromParent();
        _staticSprite = nullptr;
    }
    if (_renderTarget) _renderTarget->release();
    _renderTarget = takePreRenderTarget(r);
    if (_renderTarget) {
        // The background is copied from its picture, and only the track drawn over it.
        engine::RenderTexture* background = getBackgroundPicture(r);
        const bool backgroundShown = _proceduralBackground && _proceduralBackground->isVisible();
        if (background) {
            _proceduralBackground->setVisible(false);
            _renderTarget->beginWithCopy(background);
        } else {
            _renderTarget->beginWithClear(0, 0, 0, 0);
        }
        _staticNode->visit();
        _renderTarget->end();
        engine::Director::getInstance()->getRenderer()->render();
        if (_proceduralBackground) _proceduralBackground->setVisible(backgroundShown);

        _staticSprite = engine::Sprite::createWithTexture(_renderTarget->getTexture());
        _staticSprite->setBlendFunc(engine::BlendFunc::DISABLE);
        _staticSprite->setScale(k, -k);
        _staticSprite->setVisible(false);
        addChild(_staticSprite, 0);
    } else {
        engine::log("Level: no render target of %d x %d; the level is always drawn live", r, r);
    }
    _staticNode->setPosition(0.f, 0.f);
    _staticNode->setScale(1.f);
}

void Level::findBounds(const std::vector<Track*>& tracks, const std::vector<Obstacle*>& obstacles) {
    bool any = false;
    float minX = 0.f, minY = 0.f, maxX = 0.f, maxY = 0.f;
    auto add = [&](const engine::Vec2& p) {
        minX = any ? std::min(minX, p.x) : p.x;
        minY = any ? std::min(minY, p.y) : p.y;
        maxX = any ? std::max(maxX, p.x) : p.x;
        maxY = any ? std::max(maxY, p.y) : p.y;
        any = true;
    };
    for (const Track* track : tracks)
        for (const engine::Vec2& p : track->cleanPath()) add(p);
    for (const Obstacle* obstacle : obstacles)
        for (const engine::Vec2& p : obstacle->cleanPath()) add(p);
    if (_finish) add(_finish->getCenterOfCircle());
    _bounds = engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

void Level::coverBeyondBackground(const engine::Rect& area) {
    for (engine::Sprite* piece : _coverPieces) piece->removeFromParent();
    _coverPieces.clear();

    engine::Texture2D* paper = nullptr;
    float half = 0.f;  // of the background square around the origin
    if (_proceduralBackground) {
        paper = _proceduralBackground->getPaperSprite()->getTexture();
        half = static_cast<float>(_proceduralBackground->getWorldSize()) * 0.5f;
    } else {
        paper = loadCompressedTexture(ProceduralBackground::PAPER_TEXTURE);
        paper->setTexParameters({engine::Texture2D::LINEAR, engine::Texture2D::LINEAR, engine::Texture2D::REPEAT,
                                 engine::Texture2D::REPEAT});
    }
    // One piece of [x0, x1] x [y0, y1], its texture continuing the background's repeat (texture pixels
    // from the square's top-left corner, y down).
    auto addPiece = [&](float x0, float y0, float x1, float y1) {
        if (x1 <= x0 || y1 <= y0) return;
        engine::Sprite* piece =
            engine::Sprite::createWithTexture(paper, engine::Rect(x0 + half, half - y1, x1 - x0, y1 - y0));
        piece->setBlendFunc(engine::BlendFunc::DISABLE);
        piece->setPosition((x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
        addChild(piece, -1);
        _coverPieces.push_back(piece);
    };
    const float x0 = area.getMinX(), y0 = area.getMinY(), x1 = area.getMaxX(), y1 = area.getMaxY();
    if (half <= 0.f) {
        addPiece(x0, y0, x1, y1);
        return;
    }
    // Below and above the square over the whole width; left and right of it between those.
    addPiece(x0, y0, x1, std::min(y1, -half));
    addPiece(x0, std::max(y0, half), x1, y1);
    const float bandLow = std::max(y0, -half), bandHigh = std::min(y1, half);
    addPiece(x0, bandLow, std::min(x1, -half), bandHigh);
    addPiece(std::max(x0, half), bandLow, x1, bandHigh);
}

void Level::setLevelRenderMode(bool useStatic) {
    // Without a pre-rendered texture the live nodes stay.
    if (!_staticSprite) useStatic = false;
    if (_staticSprite) _staticSprite->setVisible(useStatic);
    _staticNode->setVisible(!useStatic);
}

void Level::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    const bool folded = _fold && _staticNode->isVisible() && isVisible() && _fold->begin();
    Node::visit(renderer, parentTransform, parentFlags);
    if (folded) _fold->end();
}
