#include "driver/AutoDrive.h"

#include <memory>

#include "driver/LevelDriver.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/GameLayer.h"
#include "game/LevelHost.h"

namespace {

GameLayer* runningLevel() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* host = dynamic_cast<LevelHost*>(child)) return host->getGameLayer();
    return nullptr;
}

}  // namespace

bool startAutoDrive(const std::string& presetName) {
    const DriverSettings* settings = findDriverPreset(presetName);
    if (!settings) return false;
    auto driver = std::make_shared<LevelDriver>();
    auto layerDriven = std::make_shared<GameLayer*>(nullptr);
    engine::Director::getInstance()->addFrameHook([driver, layerDriven, settings] {
        GameLayer* layer = runningLevel();
        if (!layer) return;
        if (layer != *layerDriven) {
            std::string problem;
            *layerDriven = layer;
            if (!driver->prepare(layer, *settings, problem)) engine::log("The driver cannot play: %s", problem.c_str());
        }
        driver->control(engine::Director::getInstance()->getDeltaTime());
    });
    return true;
}
