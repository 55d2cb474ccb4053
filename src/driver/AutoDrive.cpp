#include "driver/AutoDrive.h"

#include <memory>

#include "driver/LevelDriver.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "game/Game.h"
#include "game/GameLayer.h"

namespace {

// The finger that presses play; the driver's steering and boost fingers are others.
constexpr int PLAY_TOUCH = 103;

struct Drive {
    LevelDriver driver;
    // The layer planned for (only compared) and its level: a new level's layer may come back at the
    // address of a freed one, but then it plays another level.
    const GameLayer* layerDriven = nullptr;
    int stageDriven = -1;
    int levelDriven = -1;
    bool playPressed = false;
};

Game* runningGame(engine::Scene* scene) {
    for (engine::Node* child : scene->getChildren())
        if (auto* game = dynamic_cast<Game*>(child)) return game;
    return nullptr;
}

// Taps the start menu's play button once it has grown in, as a player would; true when tapped.
bool pressPlay(Game* game) {
    LevelMenu* menu = game ? game->getMenu() : nullptr;
    if (!menu || menu->getMenuType() != LevelMenuType::START) return false;
    engine::Widget* play = menu->getPlayButton();
    if (!play || (play->getParent() && play->getParent()->getScale() < 1.f)) return false;
    const engine::Vec2 centre = play->convertToWorldSpaceAR(engine::Vec2::ZERO);
    if (!play->isTouchableAt(centre)) return false;
    engine::EventDispatcher* input = engine::Director::getInstance()->getEventDispatcher();
    input->touchBegan(PLAY_TOUCH, centre);
    input->touchEnded(PLAY_TOUCH, centre);
    engine::log("The driver pressed play");
    return true;
}

}  // namespace

bool startAutoDrive(const std::string& presetName) {
    const DriverSettings* settings = findDriverPreset(presetName);
    if (!settings) return false;
    auto drive = std::make_shared<Drive>();
    engine::Director::getInstance()->addFrameHook([drive, settings] {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (!scene) return;
        Game* game = runningGame(scene);
        if (!drive->playPressed) drive->playPressed = pressPlay(game);
        GameLayer* layer = game ? game->getGameLayer() : nullptr;
        if (!layer) return;
        if (layer != drive->layerDriven || layer->getStage() != drive->stageDriven ||
            layer->getLevel() != drive->levelDriven) {
            std::string problem;
            drive->layerDriven = layer;
            drive->stageDriven = layer->getStage();
            drive->levelDriven = layer->getLevel();
            if (!drive->driver.prepare(layer, *settings, problem))
                engine::log("The driver cannot play: %s", problem.c_str());
        }
        drive->driver.control(engine::Director::getInstance()->getDeltaTime());
    });
    return true;
}
