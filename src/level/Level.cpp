#include "level/Level.h"

#include "app/AssetLoading.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "level/Finish.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/ProceduralBackground.h"
#include "level/Track.h"

Level* Level::create(b2World* world, const LevelParser& parser) {
    return engine::createAutoreleased<Level>(world, parser);
}

Level::~Level() {
    if (_renderTarget) _renderTarget->release();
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
        const bool built = _track->buildWithHoles(world, obstacles, [&parser](float done) {
            constexpr float span = LevelBuildProgress::PRE_RENDER_START - LevelBuildProgress::SURFACE_START;
            return parser.reportProgress(Phase::SURFACE, LevelBuildProgress::SURFACE_START + span * done);
        });
        // A stopped build leaves the level unfinished: it is not to be shown.
        if (parser.wasStopped()) return false;
        if (!built) parser.showMessage(EMPTY_SURFACE_MESSAGE);
        _staticNode->addChild(_track, 1);
    }

    _finish = parser.getFinish();
    if (_finish) addChild(_finish, 1);

    if (!parser.reportProgress(Phase::PRE_RENDER, LevelBuildProgress::PRE_RENDER_START)) return false;
    renderStatic();
    return parser.reportProgress(Phase::DONE, 1.f);
}

void Level::renderStatic() {
    const int r = getRttTextureResolution();
    const float k = STATIC_AREA_SIZE / static_cast<float>(r);  // world units per texture pixel

    _staticNode->setScale(1.f / k);
    _staticNode->setPosition(static_cast<float>(r / 2), static_cast<float>(r / 2));
    if (_renderTarget) _renderTarget->release();
    _renderTarget = engine::RenderTexture::create(r, r, engine::Texture2D::PixelFormat::RGB565);
    if (_renderTarget) {
        _renderTarget->retain();
        _renderTarget->beginWithClear(0, 0, 0, 0);
        _staticNode->visit();
        _renderTarget->end();
        engine::Director::getInstance()->getRenderer()->render();

        if (_staticSprite) _staticSprite->removeFromParent();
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

void Level::setLevelRenderMode(bool useStatic) {
    // Without a pre-rendered texture the live nodes stay.
    if (!_staticSprite) useStatic = false;
    if (_staticSprite) _staticSprite->setVisible(useStatic);
    _staticNode->setVisible(!useStatic);
}
