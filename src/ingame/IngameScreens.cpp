/*
 * Serves the game scene's requests by passing each on, with the stored services, to the menu, the
 * result card, the online client or the navigation.
 */
#include "ingame/IngameScreens.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/Game.h"
#include "ingame/IngameMenu.h"
#include "ingame/RecordPopUp.h"

LevelMenu* IngameScreens::createMenu(Game& game, LevelMenuType type) {
    return IngameMenu::create(&game, type, _services);
}

engine::Node* IngameScreens::createResultPopUp(Game& game, const RunResult& result) {
    // The result is unpacked by position, so this order must match the parameters of
    // RecordPopUp::create.
    return RecordPopUp::create(&game, result.stage, result.level, result.ghostOwner, result.time, result.stars,
                               result.type, result.color, _services);
}

void IngameScreens::updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                                 float levelTime, const std::string& ghost, bool best) {
    // Without an online client the record is dropped silently.
    if (_services.online) _services.online->updateRecord(world, stage, level, levelTime, ghost, best);
}

void IngameScreens::leaveBrokenLevel(Game& /*game*/) {
    // Null covers both cases: no navigation, or a navigation that made no scene.
    engine::Scene* menu = _services.navigation ? _services.navigation->createMainMenuScene() : nullptr;
    if (menu) {
        engine::Director::getInstance()->replaceScene(menu);
    } else {
        // Nothing is replaced here, so the current scene stays.
        engine::log("No main menu to go back to");
    }
}
