#include "game/GameLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SoundManager.h"
#include "app/TuningRanges.h"
#include "app/Utilities.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/particles/ParticleExplosion.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/system/MessageBox.h"
#include "engine/system/QuitSignal.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"
#include "game/GhostSplitLabel.h"
#include "game/Player.h"
#include "game/PlayerTrail.h"
#include "game/RunColor.h"
#include "game/RunScore.h"
#include "ghost/Ghost.h"
#include "ghost/GhostDocument.h"
#include "ghost/GhostTrail.h"
#include "level/BodyKind.h"
#include "level/Finish.h"
#include "level/Level.h"
#include "level/LevelCheck.h"
#include "level/LevelParser.h"

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.14159265f;
constexpr float TWO_TO_MINUS_31 = 4.6566128730773926e-10f;  // lrand48 gives 31 bits
constexpr const char* GHOST_NAME = "ghost";
constexpr const char* GHOST_TRAIL_NAME = "ghostTrail";
constexpr const char* RESET_PLAYER_KEY = "resetPlayer";
constexpr const char* START_FINISH_ANIMATION_KEY = "startLevelFinishAnimation";
constexpr const char* FINISHED_GAME_KEY = "finishedGame";

// Z-orders in the world layer.
constexpr int Z_LEVEL = 0;
constexpr int Z_TRAIL = 2;
constexpr int Z_EXPLOSION = 3;
constexpr int Z_GHOST = 3;
constexpr int Z_PLAYER = 4;
// Z-orders in this layer.
constexpr int Z_CONTROLS = 1;
constexpr int Z_RESULT = 10;

// The parts of the half-screen picture that show, in texels from its top left corner: each the box of
// its texels with alpha, widened by the half texel that linear filtering reaches beyond them (and
// clamped to the picture). The marker first, then the chevrons above and below it.
constexpr float HALF_SCREEN_WIDTH = 64.f, HALF_SCREEN_HEIGHT = 256.f;
constexpr float HALF_SCREEN_PARTS[3][4] = {
    {5.5f, 100.5f, 58.5f, 59.f}, {19.5f, 23.5f, 41.f, 69.f}, {19.5f, 166.5f, 41.f, 70.f}};

}  // namespace

engine::Sprite* GameLayer::createHalfScreenOverlay(const engine::Vec2& rightMiddle) {
    engine::Texture2D* texture = loadTextureSafe(HALF_SCREEN_TEXTURE);
    const engine::Size whole = texture->getContentSize();
    if (whole.width != HALF_SCREEN_WIDTH || whole.height != HALF_SCREEN_HEIGHT) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(rightMiddle.x - whole.width * 0.5f, rightMiddle.y);
        return sprite;
    }
    // A part's centre in the picture's own coordinates (from its bottom left, y up).
    auto centre = [&](const engine::Rect& part) { return engine::Vec2(part.getMidX(), whole.height - part.getMidY()); };
    auto rect = [](const float(&part)[4]) { return engine::Rect(part[0], part[1], part[2], part[3]); };
    const engine::Rect markerRect = rect(HALF_SCREEN_PARTS[0]);
    engine::Sprite* marker = engine::Sprite::createWithTexture(texture, markerRect);
    const engine::Vec2 pictureOrigin(rightMiddle.x - whole.width, rightMiddle.y - whole.height * 0.5f);
    marker->setPosition(pictureOrigin + centre(markerRect));
    marker->setCascadeColorEnabled(true);
    marker->setCascadeOpacityEnabled(true);
    // Children are placed from the marker's bottom left corner.
    const engine::Vec2 markerCorner(markerRect.getMinX(), whole.height - markerRect.getMaxY());
    for (size_t i = 1; i < 3; ++i) {
        const engine::Rect partRect = rect(HALF_SCREEN_PARTS[i]);
        engine::Sprite* part = engine::Sprite::createWithTexture(texture, partRect);
        part->setPosition(centre(partRect) - markerCorner);
        marker->addChild(part);
    }
    return marker;
}

GameLayer* GameLayer::create(int world, int stage, int level, GameHost* host, const std::string& levelFile) {
    return engine::createAutoreleased<GameLayer>(world, stage, level, host, levelFile);
}

GameLayer::~GameLayer() {
    if (_particleTexture) _particleTexture->release();
    // The nodes keep pointers to their bodies but never use them once the world is gone.
    if (_physicsWorld) _physicsWorld->SetContactListener(nullptr);
}

bool GameLayer::isCatalogueLevel() const {
    const GameConfiguration* configuration = GameConfiguration::get();
    const auto worlds = configuration->getWorlds();
    if (_world < 0 || _world >= static_cast<int>(worlds.size())) return false;
    const auto& stages = worlds[static_cast<size_t>(_world)];
    if (_stage < 0 || _stage >= static_cast<int>(stages.size())) return false;
    return _level >= 0 && _level < static_cast<int>(stages[static_cast<size_t>(_stage)].size());
}

bool GameLayer::init(int world, int stage, int level, GameHost* host, const std::string& levelFile) {
    if (!engine::Layer::init()) return false;
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    GameConfiguration* configuration = GameConfiguration::get();

    // Which level, and its file's name in the catalogue.
    _world = world;
    _stage = stage;
    _level = level;
    _host = host;
    if (isCatalogueLevel()) {
        const GameConfiguration::Level entry = configuration->getLevels(world, stage).at(static_cast<size_t>(level));
        _levelName = entry.at("world_name") + "/" + entry.at("stage_name") + "/" + entry.at("level_file");
    }

    // Keys.
    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    keyboard->onKeyReleased = [this](engine::KeyCode key) { keyReleased(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);

    // Colour and touches.
    generateRandomGlobalColor();
    setTouchEnabled(true);

    // Controls and run state.
    initMenu(visible);
    _developmentMode = false;
    _developmentDragOffset = engine::Vec2::ZERO;
    _finishAnimationRunning = false;
    _playerCrashed = false;
    _levelFinished = false;
    _touchActive = false;
    _screenCentre = engine::Vec2(visible.width * 0.5f + origin.x, visible.height * 0.5f + origin.y);

    // What scrolls.
    _worldLayer = engine::Layer::create();
    addChild(_worldLayer);

    // Camera turn history, stamped now.
    _cameraHeading = CameraHeading(&getCurrentTimeInMilliSeconds);

    // Time and physics.
    scheduleUpdate();
    initPhysics();
    _resultPopUp = nullptr;
    _boostMeter.release();

    // The level file, read once: restarts reuse what it gave. The host follows the build, which a quit
    // signal ends.
    auto refuse = [this](const std::vector<std::string>& reasons) {
        for (const std::string& reason : reasons) engine::log("The level can't be played: %s", reason.c_str());
        if (_host) _host->levelRefused(reasons);
        return false;
    };
    LevelBuildObserver observer = [this](const LevelBuildProgress& progress) {
        if (engine::isQuitSignalled()) return false;
        return !_host || _host->levelBuildProgress(progress);
    };
    std::unique_ptr<LevelParser> parser;
    if (!levelFile.empty()) {
        std::string text, problem;
        if (!LevelParser::readLevelFile(levelFile, text, problem)) {
            const std::string reason = "SVG: Couldn't read the file: " + problem;
            engine::showMessageBox(levelFile + " couldn't be loaded", reason);
            return refuse({reason});
        }
        parser = std::make_unique<LevelParser>(_physicsWorld.get(), LevelParser::Text{levelFile, text}, std::nullopt,
                                               observer);
    } else {
        parser = std::make_unique<LevelParser>(_physicsWorld.get(), _levelName, std::nullopt, observer);
    }
    if (parser->wasStopped()) return false;
    if (parser->isRefused()) return refuse(parser->getMessages());
    _levelTime = 0.f;
    _finalTime = 0.f;
    _timeForThreeStars = parser->getTimeForThreeStars();
    _timeForTwoStars = parser->getTimeForTwoStars();

    // Player and trail.
    _player = Player::create(_physicsWorld.get(), *parser, _globalColor);
    if (!_player) return false;
    if (const std::vector<std::string> reasons = findUnplayable(*parser, _player->getSensorRadius());
        !reasons.empty()) {
        for (const std::string& reason : reasons) parser->showMessage(reason);
        return refuse(reasons);
    }
    _cameraHeading.setHeading(_player->getMovementDirection());
    _worldLayer->addChild(_player, Z_PLAYER);
    _playerTrail = PlayerTrail::createWithColor(_globalColor);
    if (!_playerTrail) return false;
    if (_player->getSheet()) {
        _playerTrail->setPicture(_player->getSheet(), _player->getTrailRect());
        // Drawn just before the trail and the player: in the same call.
        if (Finish* finish = parser->getFinish()) finish->setPicture(_player->getSheet(), _player->getFinishRect());
    }
    _worldLayer->addChild(_playerTrail, Z_TRAIL);

    // Explosion texture, ghost recording from the start.
    _particleTexture = loadTextureSafe(configuration->getCurrentPlayerParticleTexture());
    _particleTexture->retain();
    _ghostActive = false;
    _ghostRecorder = GhostRecorder(_player);

    // The level.
    _levelNode = Level::create(_physicsWorld.get(), *parser);
    if (!_levelNode) return false;
    _worldLayer->addChild(_levelNode, Z_LEVEL);

    // Time label (top right) and half-screen marker (right edge).
    _timeLabel = engine::Label::createWithTTF("0.0", configuration->getFont(), 50.f);
    if (_timeLabel) {
        const engine::Size size = _timeLabel->getContentSize();
        _timeLabel->setPosition(visible.width - size.width * 0.5f - 20.f, visible.height - size.height * 0.5f - 20.f);
        _timeLabel->setColor(_globalColor);
        addChild(_timeLabel, Z_CONTROLS);
        _ghostSplitLabel = GhostSplitLabel::create(configuration->getFont());
        if (_ghostSplitLabel) {
            _ghostSplitLabel->setPosition(
                _timeLabel->getPositionX() + size.width * 0.5f - _ghostSplitLabel->getContentSize().width * 0.5f,
                _timeLabel->getPositionY() - size.height * 0.5f - 22.f);
            addChild(_ghostSplitLabel, Z_CONTROLS);
        }
    }
    _halfScreenOverlay = createHalfScreenOverlay(engine::Vec2(visible.width, visible.height * 0.5f));
    _halfScreenOverlay->setColor(_globalColor);
    addChild(_halfScreenOverlay, Z_CONTROLS);

    // Finish zoom, explosion.
    _levelFinishZoom = parser->getLevelFinishZoom();
    createPlayerExplosion();
    coverViews(visible);

    // Place the camera, then wait for the host to start the run.
    _paused = false;
    update(0.f);
    setPaused(true);
    return true;
}

void GameLayer::initMenu(const engine::Size& size) {
    const GameConfiguration* configuration = GameConfiguration::get();
    if (configuration->isDevelopmentUIEnabled()) {
        _developmentButton = engine::Button::create(DEVELOPMENT_BUTTON_TEXTURE);
        if (_developmentButton) {
            const engine::Size button = _developmentButton->getContentSize();
            _developmentButton->setPosition(button.width * 0.5f + 20.f, size.height - button.height * 0.5f - 120.f);
            _developmentButton->addTouchEventListener([this](engine::Ref* sender, engine::Widget::TouchEventType type) {
                toggleDevelopementMode(sender, type);
            });
            addChild(_developmentButton, Z_CONTROLS);
        }
    }

    _boostBar = engine::LoadingBar::create(BOOST_BAR_TEXTURE, 100.f);
    const engine::Size bar = _boostBar->getContentSize();
    _boostBar->setPosition(bar.width * 0.5f + 10.f, bar.height * 0.5f + 4.f);
    _boostBar->setEndCap(BOOST_BAR_END_CAP);
    _boostBar->setColor(_globalColor);
    _boostBar->setTouchEnabled(true);
    _boostBar->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { boost(sender, type); });
    _boostBar->setVisible(false);
    addChild(_boostBar, Z_CONTROLS);

    _zoomSlider = engine::Slider::create(ZOOM_SLIDER_BAR, ZOOM_SLIDER_THUMB);
    _zoomSlider->loadProgressBarTexture(ZOOM_SLIDER_PROGRESS);
    _zoomSlider->setPosition(size.width * 0.5f, _zoomSlider->getContentSize().height * 0.5f + 5.f);
    _zoomSlider->setPercent(zoomSliderPercent(configuration->getDevelopmentModeDefaultZoom(),
                                              configuration->getDevelopmentModeMinZoom(),
                                              configuration->getDevelopmentModeMaxZoom()));
    _zoomSlider->setVisible(false);
    addChild(_zoomSlider, Z_CONTROLS);
}

void GameLayer::initPhysics() {
    _physicsWorld = std::make_unique<b2World>(b2Vec2(0.f, 0.f));
    _physicsWorld->SetAllowSleeping(true);
    _physicsWorld->SetContactListener(this);
    _physicsWorld->SetContinuousPhysics(true);
}

// --- the frame -------------------------------------------------------------------------------------

void GameLayer::update(float dt) {
    if (_developmentMode) {
        updateDevelopmentMode();
    } else if (_finishAnimationRunning) {
        updateFinishAnimation(dt);
    } else {
        updateNormalPlay(dt);
    }
}

void GameLayer::updateDevelopmentMode() {
    if (_ghostSplitLabel) _ghostSplitLabel->setVisible(false);
    const float zoom = sliderPercentToZoom(static_cast<float>(_zoomSlider->getPercent()));
    _zoomSlider->setVisible(true);
    const engine::Vec2 position = _cameraPosition + _developmentDragOffset / zoom;
    _developmentDragOffset = engine::Vec2::ZERO;
    _worldLayer->setScale(zoom);
    updateCamera(position, engine::Vec2(0.f, 1.f));
}

void GameLayer::updateFinishAnimation(float dt) {
    _finishTime = std::min(FINISH_CAMERA_TIME, _finishTime + dt);
    const float progress = _finishTime / FINISH_CAMERA_TIME;
    // The glide ends with the centre of the level's bounds at the screen centre, whatever part of the
    // world the level was drawn in; the finish zoom fits the level around it.
    const engine::Vec2 position = _savedCameraPosition * ((FINISH_CAMERA_TIME - _finishTime) / FINISH_CAMERA_TIME) +
                                  getOverviewCameraPosition() * progress;
    const float angle = _savedCameraDirection.getAngle(engine::Vec2(0.f, 1.f));
    const engine::Vec2 direction = _savedCameraDirection.rotateByAngle(engine::Vec2::ZERO, angle * progress);
    _worldLayer->setScale((_levelFinishZoom - 1.f) * progress + 1.f);
    if (_worldLayer->getScale() < STATIC_RENDER_SCALE) _levelNode->setLevelRenderMode(true);
    updateCamera(position, direction);
}

engine::Vec2 GameLayer::getOverviewCameraPosition() const {
    const engine::Rect& bounds = _levelNode->getBounds();
    return engine::Vec2(bounds.getMidX(), bounds.getMidY()) - _screenCentre;
}

void GameLayer::coverViews(const engine::Size& visible) {
    // Every view of a run lies in the bounds widened by this much: in play the view's centre is at most
    // `lead` ahead of the player (on the track) and the view reaches half its diagonal around it, at any
    // rotation; the finish glide moves the centre and the zoom linearly from there to the overview, so
    // its views lie within those of its two ends.
    const float halfDiagonal = 0.5f * std::sqrt(visible.width * visible.width + visible.height * visible.height);
    const float lead = (_screenCentre - _player->getScreenPosition()).length();
    float margin = lead + halfDiagonal;
    if (_levelFinishZoom > 0.f) margin = std::max(margin, halfDiagonal / _levelFinishZoom);
    const engine::Rect& bounds = _levelNode->getBounds();
    _levelNode->coverBeyondBackground(engine::Rect(bounds.getMinX() - margin, bounds.getMinY() - margin,
                                                   bounds.size.width + 2.f * margin,
                                                   bounds.size.height + 2.f * margin));
}

void GameLayer::updateNormalPlay(float dt) {
    if (_paused) return;
    _zoomSlider->setVisible(false);

    // Contacts of where the player was put last frame crash it or end the run here.
    stepPhysics(dt);

    _boostMeter.update(dt);
    _boostBar->setPercent(_boostMeter.getPercent());
    if (_boostMeter.isBoosting() && !_boostHeard)
        SoundManager::getInstance()->playEffect(SoundManager::Effect::BOOST_START);
    _boostHeard = _boostMeter.isBoosting();

    const float steer = _touchActive ? _touchLocation.y - _player->getScreenPosition().y : 0.f;

    if (!_levelFinished) {
        _levelTime += dt;
        setTimeLabel(_levelTime);
    }

    movePlayer(dt, steer);

    if (_ghostActive) {
        if (Ghost* ghost = getGhost()) {
            ghost->update(dt);
            if (auto* trail = dynamic_cast<GhostTrail*>(_worldLayer->getChildByName(GHOST_TRAIL_NAME)))
                trail->update(dt, ghost->getPosition());
        }
    }
    if (_ghostSplitLabel) {
        if (_ghostActive && !_playerCrashed && !_levelFinished) {
            _ghostSplitLabel->race(_levelTime, _player->getPosition());
        } else {
            _ghostSplitLabel->setVisible(false);
        }
    }
    if (!_playerCrashed) {
        _ghostRecorder.update(dt, _boostMeter.isBoosting());
        _playerTrail->update(dt, _player->getPosition());
    }
    _playerTrail->autoRemoveTrailSprites();
    updatePlayerCrashAnimation(dt);

    _cameraHeading.update(_player->getMovementDirection(), dt);
    _worldLayer->setScale(1.f);
    const engine::Vec2 heading = _cameraHeading.getHeading();
    const engine::Vec2 offset = _player->getPosition() - _screenCentre;
    const float lead = (_screenCentre - _player->getScreenPosition()).length();
    const engine::Vec2 position = offset + heading * lead;
    const engine::Vec2 direction = heading.rotateByAngle(engine::Vec2::ZERO, HALF_PI);
    updateCamera(position, direction);
}

void GameLayer::movePlayer(float dt, float steer) {
    // A wall thinner than the gap between two sensor positions could be jumped over: with more than
    // one sensor radius of travel in the frame (a long frame), move in sub-steps and detect the
    // contacts of each one but the last, which the next frame's step detects as usual.
    const float radius = _player->getSensorRadius();
    const float reach = (_player->getBaseSpeed() + _player->getBoostSpeed()) * dt;
    int subSteps = 1;
    // Held below 1000 as a float first: an infinite reach must not reach the conversion.
    if (radius > 0.f && reach > radius) subSteps = static_cast<int>(std::fmin(1000.f, std::ceil(reach / radius)));
    const float subDt = dt / static_cast<float>(subSteps);
    for (int i = 0; i < subSteps; ++i) {
        if (i > 0) stepPhysics(subDt);
        _player->update(subSteps == 1 ? dt : subDt, _boostMeter.isBoosting(), steer);
    }
}

void GameLayer::updateCamera(const engine::Vec2& position, const engine::Vec2& direction) {
    _cameraPosition = position;
    _cameraDirection = direction;
    engine::Mat4 lookAt;
    makeLookAt(position, _screenCentre, direction, lookAt);
    _worldLayer->setAdditionalTransform(lookAt);
}

float GameLayer::sliderZoomToPercent(float zoom) const {
    const GameConfiguration* configuration = GameConfiguration::get();
    return (zoom - configuration->getDevelopmentModeMinZoom()) / configuration->getDevelopmentModeMaxZoom() * 100.f;
}

float GameLayer::sliderPercentToZoom(float percent) const {
    const GameConfiguration* configuration = GameConfiguration::get();
    return configuration->getDevelopmentModeMinZoom() + percent / 100.f * configuration->getDevelopmentModeMaxZoom();
}

void GameLayer::setTimeLabel(float seconds) {
    if (!_timeLabel) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
    _timeLabel->setString(text);
}

// --- state -----------------------------------------------------------------------------------------

void GameLayer::setPaused(bool paused) {
    _boostBar->setVisible(!paused);
    if (_timeLabel) _timeLabel->setVisible(!paused);
    if (paused && _ghostSplitLabel) _ghostSplitLabel->setVisible(false);
    if (paused) {
        _player->onPause();
    } else {
        _player->onResume();
    }
    if (_ghostActive) {
        if (Ghost* ghost = getGhost()) {
            if (paused) {
                ghost->onPause();
            } else {
                ghost->onResume();
            }
        }
    }
    _paused = paused;
}

void GameLayer::generateRandomGlobalColor() {
    // Drawn as always (one colour of the generator), then darkened as far as the controls need.
    _globalColor = runcolor::readable(randomColor());
}

void GameLayer::showBoostBar() { _boostBar->setVisible(true); }

void GameLayer::hideBoostBar() { _boostBar->setVisible(false); }

Ghost* GameLayer::getGhost() const { return dynamic_cast<Ghost*>(_worldLayer->getChildByName(GHOST_NAME)); }

engine::Vec2 GameLayer::getFinishCentre() const {
    const Finish* finish = _levelNode ? _levelNode->getFinish() : nullptr;
    return finish ? finish->getCenterOfCircle() : engine::Vec2::ZERO;
}

void GameLayer::setGhost(const Record& record) {
    if (record.getGhost().empty()) return;
    // The document is checked before anything changes: a broken one attaches nothing and draws no
    // colour.
    if (!readGhostDocument(record.getGhost())) return;
    // The ghost's colour is drawn first; making the ghost draws a placeholder colour of its own after it.
    const engine::Color3B color = randomColor();
    Ghost* ghost = Ghost::create(record.getGhost(), _levelTime, getFinishCentre());
    if (!ghost) return;
    // A second choice replaces the first ghost and its trail.
    _worldLayer->removeChildByName(GHOST_NAME);
    _ghostActive = true;
    _ghostRecord = record;
    ghost->setColor(color);
    _worldLayer->addChild(ghost, Z_GHOST, GHOST_NAME);
    if (_ghostSplitLabel) _ghostSplitLabel->setGhost(ghost->getSamples(), _levelTime);
    replaceGhostTrail(color);
    if (_paused) ghost->onPause();
}

void GameLayer::removeGhost() {
    _ghostActive = false;
    if (_ghostSplitLabel) _ghostSplitLabel->removeGhost();
    // The result names no owner and no friend's time counts once the ghost is gone.
    _ghostRecord = Record();
    _worldLayer->removeChildByName(GHOST_NAME);
}

void GameLayer::replaceGhostTrail(const engine::Color3B& color) {
    _worldLayer->removeChildByName(GHOST_TRAIL_NAME);
    if (GhostTrail* trail = GhostTrail::createWithColor(color)) _worldLayer->addChild(trail, Z_TRAIL, GHOST_TRAIL_NAME);
}

// --- input -----------------------------------------------------------------------------------------

bool GameLayer::onTouchBegan(engine::Touch* touch) {
    _touchActive = true;
    onTouch(touch, true);
    return true;
}

void GameLayer::onTouchMoved(engine::Touch* touch) { onTouch(touch, false); }

void GameLayer::onTouchEnded(engine::Touch* /*touch*/) { _touchActive = false; }

// A touch the system takes away ends the steering like a lifted finger.
void GameLayer::onTouchCancelled(engine::Touch* /*touch*/) { _touchActive = false; }

void GameLayer::onTouch(engine::Touch* touch, bool began) {
    _touchLocation = touch->getLocation();
    if (!began && _developmentMode) _developmentDragOffset += _previousTouchLocation - _touchLocation;
    _previousTouchLocation = _touchLocation;
}

void GameLayer::keyPressed(engine::KeyCode key) {
    switch (key) {
        case engine::KeyCode::UP_ARROW:
            _touchActive = true;
            _touchLocation = _player->getScreenPosition() + engine::Vec2(0.f, 1.f);
            break;
        case engine::KeyCode::DOWN_ARROW:
            _touchActive = true;
            _touchLocation = _player->getScreenPosition() - engine::Vec2(0.f, 1.f);
            break;
        case engine::KeyCode::SPACE:
            _boostMeter.press();
            break;
        case engine::KeyCode::B: {
            GameConfiguration* configuration = GameConfiguration::get();
            configuration->setPreRenderBackground(!configuration->isPreRenderBackground());
            break;
        }
        default:
            break;
    }
}

void GameLayer::keyReleased(engine::KeyCode key) {
    switch (key) {
        case engine::KeyCode::UP_ARROW:
        case engine::KeyCode::DOWN_ARROW:
            _touchActive = false;
            break;
        case engine::KeyCode::SPACE:
            _boostMeter.release();
            break;
        default:
            break;
    }
}

void GameLayer::boost(engine::Ref* /*widget*/, engine::Widget::TouchEventType event) {
    switch (event) {
        case engine::Widget::TouchEventType::BEGAN:
            _boostMeter.press();
            break;
        case engine::Widget::TouchEventType::ENDED:
        case engine::Widget::TouchEventType::CANCELED:
            _boostMeter.release();
            break;
        case engine::Widget::TouchEventType::MOVED:
            break;
    }
}

void GameLayer::toggleDevelopementMode(engine::Ref* /*widget*/, engine::Widget::TouchEventType event) {
    if (event == engine::Widget::TouchEventType::BEGAN) _developmentMode = !_developmentMode;
}

// --- crash -----------------------------------------------------------------------------------------

void GameLayer::BeginContact(b2Contact* contact) {
    // Nothing more counts once the run is over or while the wreck burns: a wall touched in the step
    // of the finish must not restart the run under the result.
    if (_playerCrashed || _levelFinished) return;
    int32_t kind = getBodyKind(contact->GetFixtureA()->GetBody());
    if (kind == BODY_KIND_PLAYER) kind = getBodyKind(contact->GetFixtureB()->GetBody());
    if (kind == BODY_KIND_FINISH) {
        _finishTouched = true;
    } else if (kind == BODY_KIND_WALL && GameConfiguration::get()->isCollisionEnabled()) {
        _wallTouched = true;
    }
}

void GameLayer::stepPhysics(float dt) {
    _finishTouched = _wallTouched = false;
    _physicsWorld->Step(dt, 0, 0);
    // The finish wins over a wall touched in the same step: the player did reach it.
    if (_finishTouched) {
        levelFinished();
    } else if (_wallTouched) {
        playerCrashed();
    }
    _finishTouched = _wallTouched = false;
}

void GameLayer::createPlayerExplosion() {
    _explosion = engine::ParticleExplosion::createWithTotalParticles(350);
    _explosion->setTexture(_particleTexture);
    _explosion->setStartColorVar(engine::Color4F(0.2f, 0.2f, 0.2f, 0.f));
    _explosion->setEndColorVar(engine::Color4F(0.2f, 0.2f, 0.2f, 0.f));
    _explosion->setSpeed(500.f);
    _explosion->setDuration(0.2f);
    _explosion->setLife(0.15f);
    _explosion->setLifeVar(0.2f);
    _explosion->stopSystem();
    _worldLayer->addChild(_explosion, Z_EXPLOSION);
}

void GameLayer::playerCrashed() {
    engine::log("Crashed at (%.1f, %.1f) after %.2f s", static_cast<double>(_player->getPositionX()),
                static_cast<double>(_player->getPositionY()), static_cast<double>(_levelTime));
    SoundManager::getInstance()->playEffect(SoundManager::Effect::CRASH);
    _burstsLeft = CRASH_BURSTS;
    _burstInterval = 0.1f;
    _burstTimer = 0.f;
    _player->setFrozen(true);
    _playerCrashed = true;
    const engine::Color4F color(engine::Color4B(_globalColor, 255));
    _explosion->setPosition(_player->getPosition());
    _explosion->setStartColor(color);
    _explosion->setEndColor(color);
    _explosion->resetSystem();
    _player->fadeOut();
}

void GameLayer::updatePlayerCrashAnimation(float dt) {
    if (_burstsLeft < 1) return;
    _burstTimer += dt;
    if (_burstTimer < _burstInterval) return;
    const float angle = static_cast<float>(lrand48()) * TWO_TO_MINUS_31 * 360.f * PI / 180.f;
    const engine::Vec2 scatter(static_cast<float>(CRASH_BURSTS - _burstsLeft) * 15.f, 0.f);
    _playerTrail->expandTrail(_player->getPosition() + scatter.rotateByAngle(engine::Vec2::ZERO, angle));
    _burstTimer = 0.f;
    _burstInterval = 0.022f;
    --_burstsLeft;
    if (_burstsLeft == 0) scheduleOnce([this](float t) { resetPlayer(t); }, CRASH_RESTART_DELAY, RESET_PLAYER_KEY);
}

void GameLayer::resetPlayer(float /*dt*/) {
    generateRandomGlobalColor();
    _playerTrail->setColor(_globalColor);
    _explosion->stopSystem();

    _player->setColor(_globalColor);
    _player->fadeIn();
    _player->setFrozen(false);
    _playerCrashed = false;
    _player->setToStart();
    _cameraHeading.setHeading(_player->getMovementDirection());

    if (_ghostActive) {
        if (Ghost* ghost = getGhost()) {
            const engine::Color3B color = randomColor();
            ghost->setColor(color);
            ghost->reset();
            replaceGhostTrail(color);
        }
    }
    if (_ghostSplitLabel) _ghostSplitLabel->restart();

    _levelTime = 0.f;
    setTimeLabel(0.f);
    if (_timeLabel) _timeLabel->setColor(_globalColor);
    if (_host) _host->changeButtonColor();

    _ghostRecorder.reset();
    _boostMeter.reset();
    _boostBar->setPercent(_boostMeter.getPercent());
    _boostBar->setColor(_globalColor);
    _halfScreenOverlay->setColor(_globalColor);
}

// --- finish ----------------------------------------------------------------------------------------

void GameLayer::levelFinished() {
    _levelFinished = true;
    _finalTime = _levelTime;
    engine::log("Finished in %.2f s", static_cast<double>(_levelTime));
    SoundManager::getInstance()->playEffect(SoundManager::Effect::FINISH);
    _recordType = RecordType::FINISHED;
    const std::string ghostText = _ghostRecorder.getRecordedGhostAsJSONString();

    // A finish in the very first step (a start touching the finish) is no run: nothing of it is stored,
    // uploaded or unlocked. Such levels are refused when they load; this keeps the store clean whatever
    // the level.
    if (!(_levelTime >= MIN_RUN_TIME)) {
        engine::log("A finish after %.2f s is no run: not stored", static_cast<double>(_levelTime));
        _starsEarned = 1;
    } else {
        storeFinishedRun(ghostText);
    }

    if (_host) _host->levelFinishAnimationStarted();

    _player->runAction(engine::Spawn::create(engine::MoveTo::create(FINISH_MOVE_TIME, getFinishCentre()),
                                             engine::ScaleTo::create(FINISH_MOVE_TIME, 0.f)));
    _player->setFrozen(true);
    scheduleOnce([this](float t) { startLevelFinishAnimation(t); }, FINISH_MOVE_TIME, START_FINISH_ANIMATION_KEY);
    hideBoostBar();
    _halfScreenOverlay->setVisible(false);
    if (_timeLabel) _timeLabel->setVisible(false);
}

void GameLayer::storeFinishedRun(const std::string& ghostText) {
    GameConfiguration* configuration = GameConfiguration::get();
    // Faster than the friend whose ghost raced along counts; the own ghost never does.
    std::optional<double> rivalTime;
    if (_host && _host->hasGhost() &&
        _ghostRecord.getName() != LanguageManager::getInstance()->getStringForKey("own_record_label")) {
        rivalTime = parseLevelTime(_ghostRecord.getLevelTime());
    }
    const RunScore score =
        scoreRun(_levelTime, configuration->getLevelTime(_world, _stage, _level),
                 configuration->getLevelStars(_world, _stage, _level), _timeForThreeStars, _timeForTwoStars, rivalTime);

    // The own best time, with the ghost of that run.
    if (score.newBest) {
        configuration->setLevelTime(_world, _stage, _level, _levelTime);
        configuration->setGhost(_world, _stage, _level, ghostText);
    }
    _recordType = score.type;

    if (configuration->isTokenAvailable() && _host) {
        _host->updateRecord(std::to_string(_world), std::to_string(_stage), std::to_string(_level), _levelTime,
                            ghostText, score.newBest);
    }

    // Stored stars never decrease.
    if (score.starsToStore > 0) configuration->setLevelStars(_world, _stage, _level, score.starsToStore);
    _starsEarned = score.starsEarned;

    if (isCatalogueLevel() && configuration->hasNextLevel(_world, _stage, _level)) {
        if (configuration->isLastLevelOfStage(_world, _stage, _level)) {
            configuration->setLevelUnlocked(_world, _stage + 1, 0, true);
        } else {
            configuration->setLevelUnlocked(_world, _stage, _level + 1, true);
        }
    }
}

void GameLayer::startLevelFinishAnimation(float /*dt*/) {
    _finishAnimationRunning = true;
    _finishTime = 0.f;
    _savedCameraPosition = _cameraPosition;
    _savedCameraDirection = _cameraDirection;
    scheduleOnce([this](float t) { finishedGame(t); }, FINISH_POPUP_DELAY, FINISHED_GAME_KEY);
}

void GameLayer::finishedGame(float /*dt*/) {
    if (!_host) return;
    RunResult result;
    result.world = _world;
    result.stage = _stage;
    result.level = _level;
    result.ghostOwner = _ghostRecord.getName();
    result.time = _finalTime;
    result.stars = _starsEarned;
    result.type = _recordType;
    result.color = isCatalogueLevel() ? GameConfiguration::get()->getStageColor(_stage) : _globalColor;
    if (_resultPopUp) _resultPopUp->removeFromParent();
    _resultPopUp = _host->createResultPopUp(result);
    if (_resultPopUp) addChild(_resultPopUp, Z_RESULT);
}

void GameLayer::reloadGame() {
    // A restart in the middle of the finish sequence or of a crash leaves nothing of it to fire later.
    unschedule(START_FINISH_ANIMATION_KEY);
    unschedule(FINISHED_GAME_KEY);
    unschedule(RESET_PLAYER_KEY);
    _burstsLeft = 0;
    _player->stopAllActions();

    _playerTrail->removeAllSprites();
    resetPlayer(0.f);

    if (_resultPopUp) {
        _resultPopUp->removeFromParent();
        _resultPopUp = nullptr;
    }

    for (engine::Node* child : _worldLayer->getChildren()) child->setVisible(true);
    _player->setScale(1.f);
    _player->setFrozen(false);
    hideBoostBar();
    _halfScreenOverlay->setVisible(true);
    _levelNode->setLevelRenderMode(false);

    _levelFinished = false;
    _finishAnimationRunning = false;

    _paused = false;
    update(0.f);
    setPaused(true);
}
