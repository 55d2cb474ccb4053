/*
 * Keeps the menu's fixed parts (background, bars, back button) and swaps the screen shown with
 * them: title, stage selection or level selection. _code tells which screen is up and steers
 * changeColor, the getters and the way back. Each show method removes the old screens and sets
 * _code before it builds the new one. The methods ending in Soon put the switch off to the
 * scheduler, so that a screen can ask for its own removal. A level starts through a function
 * supplied in MenuServices.
 */
#include "menu/MainMenu.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/SoundManager.h"
#include "app/SpriteFrames.h"
#include "app/Utilities.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "level/ProceduralBackground.h"
#include "level/TexturedPolygon.h"
#include "menu/LevelScroll.h"
#include "menu/MainScreen.h"
#include "menu/MenuBar.h"
#include "menu/SpriteButton.h"
#include "menu/StageScroll.h"
#include "online/StatusBar.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

// The screens lie over the background, the menu bar and back bar over the screens, and the status
// bar on top.
constexpr int Z_BACKGROUND = 1;
constexpr int Z_SCREEN = 3;
constexpr int Z_MENU_BAR = 4;
constexpr int Z_BACK_BAR = 4;
constexpr int Z_STATUS_BAR = 5;

constexpr const char* SWITCH_KEY = "switchScreen";

}  // namespace

// The scene is returned even when the menu could not be made; it is then empty.
engine::Scene* MainMenu::scene(const MenuServices& services) {
    engine::Scene* scene = engine::Scene::create();
    if (MainMenu* menu = create(services)) scene->addChild(menu);
    return scene;
}

MainMenu* MainMenu::create(const MenuServices& services) { return engine::createAutoreleased<MainMenu>(services); }

bool MainMenu::init(const MenuServices& services) {
    if (!engine::Layer::init()) return false;
    _services = services;
    // A level frees the menu sheet when it loads; every menu brings it back.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(MENU_SHEET_LIST,
                                                                     getCompressedTexturePath(MENU_SHEET));
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    SoundManager::getInstance()->startUp();

    _menuBar = MenuBar::create(0.f);
    _statusBar = StatusBar::create(0.f);
    if (!_menuBar || !_statusBar) return false;

    // Only the right-hand 95 units of the strip show, at the top-left corner.
    _backBar = createPaperBackground(engine::Rect(8.f, 5.f, 892.f, 90.f), false, engine::Vec2(4.f, 0.f),
                                     engine::Size(900.f, 100.f));
    const engine::Size bar = _backBar->getContentSize();
    _backBar->setVisible(false);
    // For a strip 900 wide the centre goes to -450 + 95 = -355, which puts the right edge at 95.
    _backBar->setPosition(-bar.width / 2.f + 95.f, visible.height - bar.height / 2.f);
    engine::SpriteFrame* foreground = getSpriteFrameSafe("statusbarforeground.png");
    _backButton = SpriteButton::create(foreground, foreground);
    // showBackBar switches touch together with the bar's visibility, and the title screen starts
    // without the bar.
    _backButton->setTouchEnabled(false);
    _backButton->setScaleX(-1.f);
    _backButton->setPosition(bar.width / 2.f + 5.f, bar.height / 2.f);
    _backButton->addTouchEventListener([this](engine::Ref* sender, TouchEventType type) { backPressed(sender, type); });
    _backBar->addChild(_backButton);
    _backArrow = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("backbutton.png"));
    _backArrow->setScale(0.8f);
    _backArrow->setPosition(bar.width - 60.f, _backArrow->getContentSize().height / 2.f + 5.f);
    _backBar->addChild(_backArrow);

    _mainScreen = MainScreen::create(this, engine::Color3B::WHITE);
    if (!_mainScreen) return false;
    _code = MAIN_SCREEN;
    // An empty layer stands in until a selection is shown; removeScreens takes it away along with
    // the title screen.
    _selectionScreen = engine::Layer::create();

    // The colour the background starts in becomes the menu colour, and the title screen takes it.
    _backgroundColor = randomColor();
    _backgroundColorChangeable = true;
    _menuColor = _backgroundColor;
    _currentStage = 0;

    addChild(ProceduralBackground::getOrCreateGlobalBackground(true), Z_BACKGROUND);
    addChild(_mainScreen, Z_SCREEN);
    addChild(_selectionScreen, Z_SCREEN);
    addChild(_menuBar, Z_MENU_BAR);
    addChild(_statusBar, Z_STATUS_BAR);
    addChild(_backBar, Z_BACK_BAR);
    // This has to wait until the bars, the back button and the arrow exist, since changeColor uses
    // them without a null check. It also replaces the white the title screen was made with.
    changeColor(_backgroundColor);

    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);
    return true;
}

// --- screens -----------------------------------------------------------------------------------------

void MainMenu::removeScreens() {
    for (engine::Node* screen :
         {static_cast<engine::Node*>(_mainScreen), static_cast<engine::Node*>(_selectionScreen)}) {
        if (screen) removeChild(screen, true);
    }
    _mainScreen = nullptr;
    _selectionScreen = nullptr;
}

void MainMenu::showBackBar(bool shown) {
    _backBar->setVisible(shown);
    _backButton->setTouchEnabled(shown);
}

// _code is set before changeColor, which would otherwise pass the title screen by. The colour is
// the last _backgroundColor, so coming back from a stage keeps that stage's colour.
void MainMenu::showMainScreen() {
    removeScreens();
    _code = MAIN_SCREEN;
    _mainScreen = MainScreen::create(this, _backgroundColor);
    if (_mainScreen) addChild(_mainScreen, Z_SCREEN);
    setBackgroundColorChangeable(true);
    changeColor(_backgroundColor);
    showBackBar(false);
}

void MainMenu::showStageScroll(int page) {
    removeScreens();
    _code = STAGE_SCROLL;
    StageScroll* stages = StageScroll::create(this, page);
    _selectionScreen = stages;
    if (!stages) return;
    addChild(stages, Z_SCREEN);
    // The page is clamped to the stages there are before its colour is taken.
    const engine::Color3B color = GameConfiguration::get()->getStageColor(stages->getShownStage());
    changeBackgroundAnimationColor(color);
    changeColor(color);
    showBackBar(true);
}

void MainMenu::showLevelScroll(int page, int stage) {
    const int stages = GameConfiguration::get()->getStagesCount();
    // The stage is settled before removeScreens, so with no stages at all the present screen
    // stays. Otherwise an unknown stage falls back to the first: asking for 7 when there are 5
    // shows stage 0, with the page argument unchanged.
    if (stage < 0 || stage >= stages) {
        engine::log("MainMenu: there is no stage %d; the level selection shows stage %d", stage, stages > 0 ? 0 : -1);
        if (stages == 0) return;
        stage = 0;
    }
    removeScreens();
    _currentStage = stage;
    _code = LEVEL_SCROLL;
    const engine::Color3B color = GameConfiguration::get()->getStageColor(stage);
    _selectionScreen = LevelScroll::create(this, page, stage, color);
    if (_selectionScreen) addChild(_selectionScreen, Z_SCREEN);
    changeBackgroundAnimationColor(color);
    showBackBar(true);
}

// Even with a delay of 0 the switch runs from the scheduler, after the calling handler has
// returned.
void MainMenu::showStageScrollSoon(int page) {
    scheduleOnce([this, page](float) { showStageScroll(page); }, 0.f, SWITCH_KEY);
}

void MainMenu::showLevelScrollSoon(int page, int stage) {
    scheduleOnce([this, page, stage](float) { showLevelScroll(page, stage); }, 0.f, SWITCH_KEY);
}

// Gives null while another screen is up, and also when the stage selection could not be created.
StageScroll* MainMenu::getStageScroll() const {
    return _code == STAGE_SCROLL ? dynamic_cast<StageScroll*>(_selectionScreen) : nullptr;
}

LevelScroll* MainMenu::getLevelScroll() const {
    return _code == LEVEL_SCROLL ? dynamic_cast<LevelScroll*>(_selectionScreen) : nullptr;
}

void MainMenu::startLevel(int stage, int level) {
    if (!_services.createLevelScene) {
        engine::log("MainMenu: no way to start level %d %d", stage, level);
        return;
    }
    // A null scene leaves the menu running. Otherwise the menu's scene is replaced, which is why
    // ItemGrid settles its state before it selects a card.
    if (engine::Scene* scene = _services.createLevelScene(stage, level))
        engine::Director::getInstance()->replaceScene(scene);
}

// --- colours -----------------------------------------------------------------------------------------

void MainMenu::changeColor(const engine::Color3B& color) {
    if (_code == MAIN_SCREEN) {
        _menuColor = color;
        if (_mainScreen) _mainScreen->changeColor(color);
    }
    _statusBar->changeColor(color);
    _menuBar->changeColor(color);
    for (engine::Node* node : {static_cast<engine::Node*>(_backButton), static_cast<engine::Node*>(_backArrow)}) {
        node->runAction(engine::TintTo::create(TINT_SECONDS, color));
    }
}

// Fixes the background to a stage's colour; showMainScreen makes it changeable again.
void MainMenu::changeBackgroundAnimationColor(const engine::Color3B& color) {
    setBackgroundColorChangeable(false);
    _backgroundColor = color;
}

void MainMenu::setBackgroundColorChangeable(bool changeable) { _backgroundColorChangeable = changeable; }

// --- input -------------------------------------------------------------------------------------------

void MainMenu::backPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    switch (_code) {
        case MAIN_SCREEN:
            break;
        case STAGE_SCROLL:
            showMainScreen();
            break;
        case LEVEL_SCROLL:
            // The stage selection opens on the page of the stage whose levels were shown.
            showStageScroll(_currentStage + 1);
            break;
        case SHOP:
        case SHOP_SCROLL:
            break;
    }
}

void MainMenu::keyPressed(engine::KeyCode key) {
    if (key != engine::KeyCode::ESCAPE && key != engine::KeyCode::BACK) return;
    // An open pop-up takes the key first; the same press does not also leave the screen.
    if (_menuBar->closeOpenPopUp()) return;
    if (_code == MAIN_SCREEN) return;
    // Other listeners of this key may belong to the screen that goes: switch after the dispatch.
    scheduleOnce([this](float) { backPressed(nullptr, TouchEventType::ENDED); }, 0.f, SWITCH_KEY);
}
