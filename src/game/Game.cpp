/*
 * Runs one level's screen from loading to play: init puts up the loading screen, and a frame later
 * loadLevel builds the game layer, adds the start menu and fades over to it. The run goes on when
 * removeMenu unpauses the layer, some time after the menu was told to close; pausing and finishing
 * bring a menu back. The delayed steps are scheduled under keys, so that a level change or a move
 * to the background can cancel or detect them. The layer, the menu and the screens may each be
 * null, and the methods here check for that.
 */
#include "game/Game.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/system/MessageBox.h"
#include "engine/system/QuitSignal.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/GameLayer.h"
#include "level/ProceduralBackground.h"

namespace {

// The loading screen covers the level, the flash covers both, and the pause button and menus stay
// above the flash. The label's order counts inside the loading layer only.
constexpr int Z_GAME_LAYER = 0;
constexpr int Z_LOADING = 1;
constexpr int Z_FLASH = 2;
constexpr int Z_PAUSE_BUTTON = 3;
constexpr int Z_MENU = 4;
constexpr int Z_LOADING_LABEL = 1;

constexpr float FLASH_FADE = 0.5f;
constexpr float FLASH_HOLD = 0.02f;
constexpr float LOADING_STEP = 0.25f;  // the loading screen ends after two of these

// Two places depend on these keys beyond scheduling: changeLevel cancels what the old level left
// pending, and applicationDidEnterBackground asks whether a menu removal is on its way.
constexpr const char* LOAD_LEVEL_KEY = "loadLevel";
constexpr const char* MENU_POP_UP_KEY = "menuPopUp";
constexpr const char* REMOVE_MENU_KEY = "removeMenu";
constexpr const char* MENU_SHEET = "UserInterface/menu";
constexpr const char* INGAME_SHEET_LIST = "UserInterface/ingame.plist";
constexpr const char* INGAME_SHEET = "UserInterface/ingame";

// Checks from the outside in, since each index must be valid before the next list can be looked
// up.
bool isCatalogueLevel(int world, int stage, int level) {
    const auto worlds = GameConfiguration::get()->getWorlds();
    if (world < 0 || world >= static_cast<int>(worlds.size())) return false;
    const auto& stages = worlds[static_cast<size_t>(world)];
    if (stage < 0 || stage >= static_cast<int>(stages.size())) return false;
    return level >= 0 && level < static_cast<int>(stages[static_cast<size_t>(stage)].size());
}

// Two waits of 0.25 s, then `last`: the end of the loading screen.
engine::Sequence* afterLoading(engine::FiniteTimeAction* last) {
    return engine::Sequence::create(engine::DelayTime::create(LOADING_STEP), engine::DelayTime::create(LOADING_STEP),
                                    last);
}

}  // namespace

engine::Scene* Game::scene(int world, int stage, int levelCode, LevelScreens* screens) {
    Game* game = create(world, stage, levelCode, screens);
    if (!game) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(game);
    return scene;
}

Game* Game::create(int world, int stage, int levelCode, LevelScreens* screens, const std::string& levelFile) {
    return engine::createAutoreleased<Game>(world, stage, levelCode, screens, levelFile);
}

bool Game::init(int world, int stage, int levelCode, LevelScreens* screens, const std::string& levelFile) {
    if (!engine::Layer::init()) return false;
    // Refused before anything is created, so the node stays without children and scene() returns
    // null.
    if (!isCatalogueLevel(world, stage, levelCode)) {
        engine::log("Game: the catalogue has no level %d %d %d", world, stage, levelCode);
        return false;
    }
    _world = world;
    _stage = stage;
    _levelCode = levelCode;
    _screens = screens;
    _levelFile = levelFile;
    _hasGhost = false;

    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Color3B color = getStageColor();

    // The loading screen: the shared paper and dots and the text. A copy of the shared background: the
    // scene still showing it (the one this replaces) keeps it until the switch.
    _loadingLayer = engine::Layer::create();
    _loadingLayer->addChild(ProceduralBackground::getOrCreateGlobalBackground(false)->shallowCopy(), 0);
    _loadingText = LanguageManager::getInstance()->getStringForKey("webview_loading");
    _loadingLabel = engine::Label::createWithTTF(_loadingText, GameConfiguration::get()->getFont(), 50.f);
    if (_loadingLabel) {
        _loadingLabel->setColor(color);
        _loadingLabel->setPosition(visible.width * 0.5f, visible.height * 0.5f);
        _loadingLayer->addChild(_loadingLabel, Z_LOADING_LABEL);
    }
    addChild(_loadingLayer, Z_LOADING, LOADING_LAYER_NAME);

    // The flash: a one-unit white square scaled over the whole screen.
    _flash = engine::Sprite::createWithTexture(loadTextureSafe(FLASH_TEXTURE));
    _flash->setOpacity(0);
    _flash->setVisible(false);
    _flash->setColor(color);
    // The square becomes as wide as the screen on both sides, which covers the height too as long
    // as the screen is not taller than wide.
    _flash->setScale(visible.width);
    _flash->setPosition(visible.width * 0.5f, visible.height * 0.5f);
    addChild(_flash, Z_FLASH);

    _pauseButton = engine::Button::create(PAUSE_BUTTON_TEXTURE);
    const engine::Size button = _pauseButton->getContentSize();
    _pauseButton->setPosition(button.width * 0.5f + 20.f, visible.height - button.height * 0.5f - 20.f);
    _pauseButton->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { pausePressed(sender, type); });
    // Stays off until removeMenu starts the run.
    setPauseButtonActive(false);
    addChild(_pauseButton, Z_PAUSE_BUTTON);

    // Desktop players: Escape pauses a running level.
    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);

    // The next frame, so that the loading screen is drawn before the level is built.
    scheduleOnce([this](float dt) { loadLevel(dt); }, 0.f, LOAD_LEVEL_KEY);
    return true;
}

engine::Color3B Game::getStageColor() const { return GameConfiguration::get()->getStageColor(_stage); }

float Game::getCurrentLevelTime() const { return _gameLayer ? _gameLayer->getCurrentLevelTime() : 0.f; }

// An open menu counts as no run, even while it is closing. Escape and the move to the background
// rely on this.
bool Game::isRunInProgress() const {
    return _gameLayer && !_gameLayer->isPaused() && !_gameLayer->isLevelFinished() && !_menu;
}

void Game::runSoon(const std::string& key, std::function<void()> action) {
    // The prefix keeps a caller's key apart from the keys of this class: "loadLevel" becomes
    // "soon:loadLevel" and cannot disturb a pending load.
    scheduleOnce([action = std::move(action)](float) { action(); }, 0.f, "soon:" + key);
}

// --- loading ---------------------------------------------------------------------------------------

void Game::freeMenuArt() {
    // The menus load their sheet again when they are made. Frame names the two sheets share were
    // taken over by the menu sheet, so the in-game sheet is read again after the menu frames go.
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    const std::string menuTexture = getCompressedTexturePath(MENU_SHEET);
    // Without the menu texture in the cache there are no menu frames to free, and the in-game
    // sheet can stay as it is.
    if (!textures->getTextureForKey(menuTexture)) return;
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    frames->removeSpriteFrames();
    textures->removeTextureForKey(menuTexture);
    frames->addSpriteFramesWithFile(INGAME_SHEET_LIST, getCompressedTexturePath(INGAME_SHEET));
}

void Game::loadLevel(float /*dt*/) {
    freeMenuArt();
    // Reasons left from an earlier load must not appear in this one's message, and an empty list
    // is what tells a stopped build from a refused one below.
    _refusal.clear();
    // Has to come before the build, whose progress reports are timed from here.
    _progressPacing.start();
    _gameLayer = GameLayer::create(_world, _stage, _levelCode, this, _levelFile);
    // Takes off the percentage that levelBuildProgress may have added.
    if (_loadingLabel) _loadingLabel->setString(_loadingText);
    if (!_gameLayer) {
        // A quit signal stopped the build: the application is ending, there is nothing to tell.
        if (_refusal.empty() && engine::isQuitSignalled()) {
            engine::log("Game: the build of level %d %d %d was stopped", _world, _stage, _levelCode);
            return;
        }
        engine::log("Game: level %d %d %d cannot be played", _world, _stage, _levelCode);
        LanguageManager* language = LanguageManager::getInstance();
        // The message has a variant that introduces reasons; they follow it, one per line.
        std::string text =
            language->getStringForKey(_refusal.empty() ? "level_cannot_be_played" : "level_cannot_be_played_because");
        for (const std::string& reason : _refusal) text += "\n" + reason;
        engine::showMessageBox(language->getStringForKey("level_loading_failed"), text);
        if (_screens) _screens->leaveBrokenLevel(*this);
        return;
    }
    // Hidden until the loading screen goes, when afterLoading shows it.
    _gameLayer->setVisible(false);
    addChild(_gameLayer, Z_GAME_LAYER);
    addMenu(LevelMenuType::START);
    _pauseButton->setColor(_gameLayer->getGlobalColor());

    // Hidden at rest: a transparent square over the whole screen would still be drawn every frame.
    _flash->stopAllActions();
    _flash->setVisible(true);
    // The times are matched: the flash is fully opaque after 0.5 s and holds for 0.02 s, and after
    // 2 × 0.25 = 0.5 s the loading screen hides and the level and menu appear. The switch thus
    // happens behind the flash, which is gone after 1.02 s. Changing one of these times alone
    // would expose it.
    _flash->runAction(engine::Sequence::create(engine::FadeIn::create(FLASH_FADE),
                                               engine::DelayTime::create(FLASH_HOLD),
                                               engine::FadeOut::create(FLASH_FADE), engine::Hide::create()));
    _loadingLayer->stopAllActions();
    _loadingLayer->runAction(afterLoading(engine::Hide::create()));
    _gameLayer->runAction(afterLoading(engine::Show::create()));
    if (_menu) {
        // Appears with the level but opens later, at LOADING_TIME.
        _menu->getNode()->setVisible(false);
        _menu->getNode()->runAction(afterLoading(engine::Show::create()));
        scheduleOnce([this](float dt) { menuPopUp(dt); }, LOADING_TIME, MENU_POP_UP_KEY);
    } else {
        // Without a menu nothing would ever start the run.
        scheduleOnce([this](float dt) { removeMenu(dt); }, LOADING_TIME, REMOVE_MENU_KEY);
    }
}

void Game::menuPopUp(float /*dt*/) {
    if (_menu) _menu->open();
}

// --- menus -----------------------------------------------------------------------------------------

LevelMenu* Game::addMenu(LevelMenuType type) {
    // Keeps to one menu at a time. The old one goes even when no new one can be made, so callers
    // must be ready for null.
    dropMenu();
    if (!_screens) return nullptr;
    _menu = _screens->createMenu(*this, type);
    if (_menu) addChild(_menu->getNode(), Z_MENU);
    return _menu;
}

void Game::dropMenu() {
    if (!_menu) return;
    _menu->getNode()->removeFromParent();
    // Cleared at once because a null menu is how the other methods know that none is up.
    _menu = nullptr;
}

void Game::setPauseButtonActive(bool active) {
    // Both are set together here, whereas showInterface and hideInterface change the visibility
    // alone and leave the touch state as it was.
    _pauseButton->setVisible(active);
    _pauseButton->setTouchEnabled(active);
}

// Does not start the run itself: the menu gets MENU_REMOVE_DELAY to close, and the layer is
// unpaused when removeMenu drops it. Without a menu, as after it has been dropped, the call does
// nothing.
void Game::startGame() {
    if (!_menu || !_gameLayer) return;
    _menu->close();
    scheduleOnce([this](float dt) { removeMenu(dt); }, MENU_REMOVE_DELAY, REMOVE_MENU_KEY);
    _pauseButton->setColor(_gameLayer->getGlobalColor());
}

// Takes the same delayed way as startGame, under the same key, so moving to the background in
// between is caught for both.
void Game::resumeGame() {
    if (!_menu || !_gameLayer) return;
    _menu->close();
    scheduleOnce([this](float dt) { removeMenu(dt); }, MENU_REMOVE_DELAY, REMOVE_MENU_KEY);
}

// The common end of starting, resuming and loading without a menu: the run goes on from here and
// can be paused again.
void Game::removeMenu(float /*dt*/) {
    dropMenu();
    if (!_gameLayer) return;
    _gameLayer->setPaused(false);
    setPauseButtonActive(true);
}

void Game::pausePressed(engine::Ref* /*widget*/, engine::Widget::TouchEventType event) {
    // Reacts to the finger lifting from the button, not to the press.
    if (event == engine::Widget::TouchEventType::ENDED) pauseGame();
}

void Game::pauseGame() {
    // A layer that is already paused keeps the menu it has; otherwise a pause menu would replace
    // it.
    if (!_gameLayer || _gameLayer->isPaused()) return;
    _gameLayer->setPaused(true);
    // When no menu can be made, the run is paused all the same.
    if (LevelMenu* menu = addMenu(LevelMenuType::PAUSE)) menu->open();
    setPauseButtonActive(false);
}

void Game::finishedGame() {
    if (!_gameLayer) return;
    // A removal still pending would drop the new start menu and set the run going by itself.
    unschedule(REMOVE_MENU_KEY);
    // Restarts the layer that is already built, with no loading screen, unlike changeLevel.
    _gameLayer->reloadGame();
    if (LevelMenu* menu = addMenu(LevelMenuType::START)) menu->open();
}

void Game::reloadGame() {
    // With the development UI the level is built anew, through the loading screen; otherwise the
    // existing layer is reset.
    if (GameConfiguration::get()->isDevelopmentUIEnabled()) {
        changeLevel(_stage, _levelCode);
    } else {
        finishedGame();
    }
}

void Game::changeLevel(int stage, int levelCode) {
    // Set first because getStageColor below reads the stage.
    _stage = stage;
    _levelCode = levelCode;
    // Done while the old layer still exists, so that it drops its ghost as well.
    removeGhost();
    setPauseButtonActive(false);
    const engine::Color3B color = getStageColor();
    _flash->setColor(color);
    if (_loadingLabel) _loadingLabel->setColor(color);
    _loadingLayer->stopAllActions();
    _loadingLayer->setVisible(true);
    // Left pending, these would open or remove the new level's menu at the old level's times.
    unschedule(MENU_POP_UP_KEY);
    unschedule(REMOVE_MENU_KEY);
    if (_gameLayer) {
        _gameLayer->removeFromParent();
        // There is no layer until the next frame's load; the null pointer makes pausing, starting
        // and the rest do nothing in between.
        _gameLayer = nullptr;
    }
    dropMenu();
    // Waits a frame like the first load, so that the loading screen shown again above can be drawn
    // before the build blocks.
    scheduleOnce([this](float dt) { loadLevel(dt); }, 0.f, LOAD_LEVEL_KEY);
}

void Game::showInterface() {
    _pauseButton->setVisible(true);
    if (_gameLayer) _gameLayer->showBoostBar();
}

void Game::hideInterface() {
    _pauseButton->setVisible(false);
    if (_gameLayer) _gameLayer->hideBoostBar();
}

// --- the ghost -------------------------------------------------------------------------------------

void Game::setGhost(const std::string& name, const std::string& levelTime, const std::string& ghostData) {
    const Record record("0", name, "", "", "", levelTime, ghostData);
    if (_gameLayer) _gameLayer->setGhost(record);
    // The layer decides whether the ghost can be raced, so its answer is read back instead of
    // assumed. Without a layer the ghost is turned down too, and the stored record is emptied in
    // both cases.
    _hasGhost = _gameLayer && _gameLayer->isGhostActive();
    _ghostRecord = _hasGhost ? record : Record();
    if (!_hasGhost) engine::log("Game: the ghost of \"%s\" cannot be raced", name.c_str());
}

void Game::removeGhost() {
    _hasGhost = false;
    _ghostRecord = Record();
    if (_gameLayer) _gameLayer->removeGhost();
}

// --- the game layer's host -------------------------------------------------------------------------

void Game::levelFinishAnimationStarted() { setPauseButtonActive(false); }

void Game::changeButtonColor() {
    if (_gameLayer) _pauseButton->setColor(_gameLayer->getGlobalColor());
}

engine::Node* Game::createResultPopUp(const RunResult& result) {
    // Null when there are no screens to make the pop-up.
    return _screens ? _screens->createResultPopUp(*this, result) : nullptr;
}

void Game::updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                        const std::string& ghost, bool best) {
    if (_screens) _screens->updateRecord(world, stage, level, levelTime, ghost, best);
}

bool Game::levelBuildProgress(const LevelBuildProgress& progress) {
    // Reports that come too early return at once, which keeps frequent reports from slowing the
    // build with drawing.
    if (!_progressPacing.due()) return true;
    engine::log("%s", BuildProgressPacing::logLine(progress).c_str());
    // Built from the plain text each time, so percentages do not pile up in the label.
    if (_loadingLabel) _loadingLabel->setString(_loadingText + " " + BuildProgressPacing::percent(progress));
    // The build runs inside a frame, so the scene is not drawn meanwhile: the game scene is, alone (the
    // loading screen; the level is not part of it yet).
    engine::Director::getInstance()->drawInterimFrame(this);
    ++_progressFramesShown;
    return true;
}

// --- desktop and background --------------------------------------------------------------------------

void Game::keyPressed(engine::KeyCode key) {
    // Escape does not resume: while a menu is up, no run is in progress.
    if (key == engine::KeyCode::ESCAPE && isRunInProgress()) pauseGame();
}

void Game::applicationDidEnterBackground() {
    // A finished level has no run to pause, so it is left as it is.
    if (!_gameLayer || _gameLayer->isLevelFinished()) return;
    if (isScheduled(REMOVE_MENU_KEY)) {
        // Play or resume was just pressed: the run has not gone on yet, so it stays paused under a
        // pause menu instead.
        unschedule(REMOVE_MENU_KEY);
        dropMenu();
        if (LevelMenu* menu = addMenu(LevelMenuType::PAUSE)) menu->open();
        setPauseButtonActive(false);
        return;
    }
    // Under a start or pause menu that is not closing, this does nothing and the menu stays.
    if (isRunInProgress()) pauseGame();
}
