/*
 * Runs one catalogue level without menus by acting as the GameHost of its own GameLayer. init
 * checks the indices and builds the layer, handing itself over as the host that receives the
 * progress reports and any refusal. The reasons stored by levelRefused then decide whether a
 * missing layer means a screen with an explanation or a failed init. For a playable level the run
 * is unpaused at once, and a key press after the finish leads to restart. createResultPopUp and
 * updateRecord deal with the finished run.
 */
#include "game/LevelHost.h"

#include <cstdio>

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/Utilities.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "game/GameLayer.h"

namespace {}  // namespace

void LevelHost::setShowEveryProgressReport(bool every) { BuildProgressPacing::setShowEveryReport(every); }

engine::Scene* LevelHost::scene(int world, int stage, int level, const std::string& levelFile) {
    LevelHost* host = create(world, stage, level, levelFile);
    if (!host) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(host);
    return scene;
}

LevelHost* LevelHost::create(int world, int stage, int level, const std::string& levelFile) {
    return engine::createAutoreleased<LevelHost>(world, stage, level, levelFile);
}

bool LevelHost::init(int world, int stage, int level, const std::string& levelFile) {
    if (!engine::Layer::init()) return false;
    const GameConfiguration* configuration = GameConfiguration::get();
    const auto worlds = configuration->getWorlds();
    // The tests run left to right and stop at the first failure, so each list is indexed only
    // after the index before it has been proved in range. A world of -1 ends at the first test and
    // never reaches worlds[world].
    const bool known = world >= 0 && world < static_cast<int>(worlds.size()) && stage >= 0 &&
                       stage < static_cast<int>(worlds[static_cast<size_t>(world)].size()) && level >= 0 &&
                       level < static_cast<int>(worlds[static_cast<size_t>(world)][static_cast<size_t>(stage)].size());
    if (!known) {
        engine::log("LevelHost: the catalogue has no level %d %d %d", world, stage, level);
        return false;
    }
    // Has to precede the build: levelBuildProgress asks this pacing whether a report is due.
    _progressPacing.start();
    _gameLayer = GameLayer::create(world, stage, level, this, levelFile);
    // The progress label serves only the build. It was never added as a child, so this reference
    // is dropped here whether or not the build gave a layer.
    _progressLabel.reset();
    if (!_gameLayer) {
        // Without a layer, stored reasons mean a refusal and no reasons mean a stopped build. A
        // refusal still counts as a successful init, because the host is needed to show the text;
        // it returns before the keyboard listener is made.
        if (_refusal.empty()) return false;  // the build was stopped
        showRefusal();
        return true;
    }
    addChild(_gameLayer, 0);
    _gameLayer->setPaused(false);

    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);
    return true;
}

void LevelHost::setGhost(const Record& record) {
    if (!_gameLayer) return;
    _gameLayer->setGhost(record);
    // Asked back from the layer, since not every record holds a ghost that can race.
    _hasGhost = _gameLayer->isGhostActive();
    if (_hasGhost) _ghostRecord = record;
}

// Does not check whether the run is finished; keyPressed does that for the player's keys. The
// layer is unpaused after the reload, as in init, because no menu is there to start the run.
void LevelHost::restart() {
    if (!_gameLayer) return;
    _gameLayer->reloadGame();
    _gameLayer->setPaused(false);
}

void LevelHost::keyPressed(engine::KeyCode key) {
    if ((key == engine::KeyCode::R || key == engine::KeyCode::ENTER) && _gameLayer && _gameLayer->isLevelFinished())
        restart();
}

std::string LevelHost::progressText(const LevelBuildProgress& progress) {
    std::string text = LanguageManager::getInstance()->getStringForKey("level_loading_progress");
    replaceAll(text, "{percent}", BuildProgressPacing::percent(progress));
    return text;
}

bool LevelHost::levelBuildProgress(const LevelBuildProgress& progress) {
    // A report that is not due costs nothing more: no label, no frame, no log line, and the answer
    // is still true.
    if (!_progressPacing.due()) return true;
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    // Made at the first due report and reused for the later ones. If the label cannot be made, the
    // report goes undrawn and the next due one tries again.
    if (!_progressLabel) {
        _progressLabel = engine::Label::createWithTTF("", GameConfiguration::get()->getFont(), 40.f);
        if (!_progressLabel) return true;
        _progressLabel->setPosition(origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f);
    }
    _progressLabel->setString(progressText(progress));
    // The label is handed over directly, since the host is not yet part of a running scene that
    // would draw it.
    director->drawInterimFrame(_progressLabel.get());
    ++_progressFramesShown;
    engine::log("%s", BuildProgressPacing::logLine(progress).c_str());
    return true;
}

void LevelHost::showRefusal() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    std::string text = LanguageManager::getInstance()->getStringForKey("level_cannot_be_played_because");
    // Each reason starts a new line below the translated heading.
    for (const std::string& reason : _refusal) text += "\n" + reason;
    engine::Label* label =
        engine::Label::createWithTTF(text, GameConfiguration::get()->getFont(), 28.f,
                                     engine::Size(visible.width - 80.f, 0.f), engine::TextHAlignment::CENTER);
    if (!label) return;
    label->setPosition(visible.width * 0.5f, visible.height * 0.5f);
    addChild(label);
}

std::string LevelHost::resultText(const RunResult& result, const std::string& levelName) {
    LanguageManager* language = LanguageManager::getInstance();
    const std::string verdict =
        language->getStringForKey(result.type == RecordType::NEW_RECORD      ? "record_new"
                                  : result.type == RecordType::RECORD_BROKEN ? "level_result_record_broken"
                                                                             : "record_finished");
    // Only exactly one star takes the singular text; 0, 2 and more share the other. The count is
    // filled in here, before the phrase goes into the result line.
    std::string stars = language->getStringForKey(result.stars == 1 ? "level_result_one_star" : "level_result_stars");
    replaceAll(stars, "{count}", std::to_string(result.stars));
    char time[32];
    // Two decimals, so 12.349 reads "12.35".
    std::snprintf(time, sizeof time, "%.2f", static_cast<double>(result.time));
    std::string line = language->getStringForKey("level_result_line");
    // The level's name last: a name holding a placeholder's text stays as it is.
    replaceAll(line, "{time}", time);
    replaceAll(line, "{stars}", stars);
    replaceAll(line, "{level}", levelName);
    return verdict + "\n" + line;
}

std::string LevelHost::resultLogLine(const RunResult& result, const std::string& levelName) {
    const char* verdict = result.type == RecordType::NEW_RECORD      ? "new record"
                          : result.type == RecordType::RECORD_BROKEN ? "record broken"
                                                                     : "finished";
    char text[256];
    // The wording is fixed English, independent of the player's language. snprintf ends the line
    // at 255 characters, so a very long level name shortens it instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "Result: %s in %.2f s, %d star%s, %s", levelName.c_str(),
                  static_cast<double>(result.time), result.stars, result.stars == 1 ? "" : "s", verdict);
    return text;
}

engine::Node* LevelHost::createResultPopUp(const RunResult& result) {
    const GameConfiguration* configuration = GameConfiguration::get();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    std::string levelName;
    // A failed name lookup must not cost the player the result, so a translated substitute takes
    // the name's place on the card and in the log.
    try {
        levelName = configuration->getLevelName(result.world, result.stage, result.level);
    } catch (const std::exception&) {
        levelName = LanguageManager::getInstance()->getStringForKey("level_result_unknown_level");
    }
    engine::LayerColor* card = engine::LayerColor::create(engine::Color4B(255, 255, 255, 210), visible.width, 260.f);
    // Half of the card's height of 260 is taken off the middle: with a visible height of 640 the
    // card reaches from 190 to 450. The labels below are placed relative to the card.
    card->setPosition(0.f, visible.height * 0.5f - 130.f);
    engine::Label* text = engine::Label::createWithTTF(resultText(result, levelName), configuration->getFont(), 56.f,
                                                       engine::Size::ZERO, engine::TextHAlignment::CENTER);
    if (text) {
        text->setColor(result.color);
        text->setPosition(visible.width * 0.5f, 150.f);
        card->addChild(text);
    }
    engine::Label* hint = engine::Label::createWithTTF(
        LanguageManager::getInstance()->getStringForKey("level_result_restart_hint"), configuration->getFont(), 28.f);
    if (hint) {
        hint->setColor(result.color);
        hint->setPosition(visible.width * 0.5f, 40.f);
        card->addChild(hint);
    }
    // Logged even when a label could not be made; the card is then returned without that text.
    engine::log("%s", resultLogLine(result, levelName).c_str());
    return card;
}

void LevelHost::updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                             float levelTime, const std::string& /*ghost*/, bool /*best*/) {
    engine::log("No record server in a direct level run: %s_%s_%s in %.2f s not sent", world.c_str(), stage.c_str(),
                level.c_str(), static_cast<double>(levelTime));
}
