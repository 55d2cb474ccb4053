/*
 * Plays a level without the normal main loop, by stepping the game's own parts one frame at a
 * time. open() must succeed before drive() or solve(), because both work on the host's game layer.
 * Each attempt goes back to the start, plans a route, and then repeats driver input, one game
 * frame and a check for the end. The host and its layer are reused from attempt to attempt, so
 * every attempt has to leave no finger down.
 */
#include "driver/DriverSession.h"

#include <cstdio>

#include "engine/actions/ActionManager.h"
#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/QuitSignal.h"
#include "game/GameLayer.h"
#include "game/LevelHost.h"
#include "game/Player.h"
#include "ghost/GhostDocument.h"

// A finish takes precedence over a crash, and the problem is printed only when there was neither.
// Text beyond the buffer is cut off.
std::string DriveResult::describe() const {
    char text[256];
    if (finished) {
        std::snprintf(text, sizeof text, "finished in %.2f s (%s)", static_cast<double>(time), settings.c_str());
    } else if (crashed) {
        std::snprintf(
            text, sizeof text, "crashed at (%.0f, %.0f) after %.2f s, %.0f of %.0f units along the route (%s)",
            static_cast<double>(crashPosition.x), static_cast<double>(crashPosition.y), static_cast<double>(time),
            static_cast<double>(progress), static_cast<double>(routeLength), settings.c_str());
    } else {
        std::snprintf(text, sizeof text, "did not finish: %s (%s)", problem.c_str(), settings.c_str());
    }
    return text;
}

DriverSession::DriverSession() {
    // The camera's turn history reads the engine clock: it must advance with the frames.
    _usedVirtualClock = engine::Clock::isVirtual();
    // Switched on only when it was off, and the destructor switches back only in that case, so a
    // caller's own virtual clock stays as it was.
    if (!_usedVirtualClock) engine::Clock::useVirtualClock(true);
}

DriverSession::~DriverSession() {
    // Touches are cancelled before the scene's nodes go. The children are removed explicitly
    // because the release gives up just this session's reference, and the pool is cleared while
    // the virtual clock is still on.
    engine::Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    if (_scene) {
        _scene->removeAllChildren();
        _scene->release();
    }
    engine::AutoreleasePool::current().clear();
    if (!_usedVirtualClock) engine::Clock::useVirtualClock(false);
}

bool DriverSession::open(int world, int stage, int level, const std::string& levelFile, std::string& error) {
    _host = LevelHost::create(world, stage, level, levelFile);
    if (!_host) {
        error = "the level could not be built";
        return false;
    }
    if (!_host->getGameLayer()) {
        std::string reasons;
        // Several reasons are joined as "a; b".
        for (const std::string& reason : _host->getRefusal()) reasons += (reasons.empty() ? "" : "; ") + reason;
        error = "the level can't be played: " + reasons;
        _host = nullptr;  // autoreleased
        return false;
    }
    _scene = engine::Scene::create();
    // The session's own reference, given back in the destructor.
    _scene->retain();
    _scene->addChild(_host);
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(_scene);
    } else {
        director->runWithScene(_scene);
    }
    director->mainLoop();  // the scene change takes effect in a frame
    if (director->getRunningScene() != _scene) {
        error = "the level's scene did not start";
        return false;
    }
    restart(1.f / 60.f);
    return true;
}

// Null before open() and after an open() that was refused.
GameLayer* DriverSession::getGameLayer() const { return _host ? _host->getGameLayer() : nullptr; }

// The driver's touches come first so that they count in this frame, and the clock moves before the
// scheduler so that updates read the new time.
void DriverSession::runFrame(float dt, LevelDriver* driver) {
    if (driver) driver->control(dt);
    engine::Director* director = engine::Director::getInstance();
    engine::Clock::advance(dt);
    engine::Scheduler* scheduler = director->getScheduler();
    // A scheduled action manager is already run by the scheduler's update; a second call would
    // move the actions by 2 × dt in one frame.
    const bool actionsScheduled = scheduler->isUpdateScheduled(director->getActionManager());
    scheduler->update(dt);
    if (!actionsScheduled) director->getActionManager()->update(dt);
    engine::AutoreleasePool::current().clear();
    // Counts over the whole session and is not reset by a restart; drive() reports the difference.
    ++_frame;
}

void DriverSession::restart(float dt) {
    // The wait is limited to 600 frames, 10 seconds at 1/60, and runs without a driver, so no
    // input is sent meanwhile.
    GameLayer* layer = getGameLayer();
    // A crash restarts by itself; wait for it.
    for (int i = 0; i < 600 && layer->isPlayerCrashed(); ++i) runFrame(dt, nullptr);
    // A level still at time zero and unfinished is already at its start and is left alone.
    if (layer->isLevelFinished() || layer->getCurrentLevelTime() > 0.f) _host->restart();
}

DriveResult DriverSession::drive(const DriverSettings& settings, float dt, float timeLimit,
                                 const std::function<void(long frame)>& afterFrame) {
    DriveResult result;
    result.settings = settings.name;
    GameLayer* layer = getGameLayer();
    restart(dt);
    LevelDriver driver;
    // Without a route no frame is run, and the reason is already in the result.
    if (!driver.prepare(layer, settings, result.problem)) return result;
    result.routeLength = driver.getRoute().length();

    const long firstFrame = _frame;
    while (true) {
        // A quit signal ends the attempt where it is.
        if (engine::isQuitSignalled()) {
            result.problem = "stopped";
            break;
        }
        runFrame(dt, &driver);
        if (afterFrame) afterFrame(_frame);
        // The driver's progress may step back a few route points, so the furthest is kept.
        result.progress = std::max(result.progress, driver.getProgress());
        // Tested before the crash, so a frame that shows both counts as a finish.
        if (layer->isLevelFinished()) {
            result.finished = true;
            result.time = layer->getFinalTime();
            // As the game stores and uploads it: taken at the finish, so without a sample the recorder
            // added later in the finishing frame (its time lies after the finish).
            std::vector<GhostPosition> samples = layer->getGhostRecorder().getRecordedGhost();
            while (samples.size() > 1 && samples.back().time > result.time) samples.pop_back();
            result.ghost = writeGhostDocument(samples);
            break;
        }
        if (layer->isPlayerCrashed()) {
            result.crashed = true;
            result.time = layer->getCurrentLevelTime();
            // Read before any further frame, since the restart after a crash follows by itself.
            result.crashPosition = layer->getPlayer()->getPosition();
            break;
        }
        // Level time, not frames or real time, is what the limit measures.
        if (layer->getCurrentLevelTime() > timeLimit) {
            char text[64];
            std::snprintf(text, sizeof text, "no finish within %.0f s", static_cast<double>(timeLimit));
            result.problem = text;
            break;
        }
    }
    // A finger left down would carry over into the next attempt on the same layer.
    driver.releaseAll();
    result.frames = _frame - firstFrame;
    return result;
}

// Any finish beats any failure, then the shorter time or the greater progress wins, and a tie
// keeps the earlier attempt. With a crash, a finish in 40 s and one in 38 s, `best` returns the
// third; otherwise the loop ends at the second.
DriveResult DriverSession::solve(float dt, bool best, const std::function<void(const DriveResult&)>& onAttempt) {
    DriveResult chosen;
    bool any = false;
    for (const DriverSettings& settings : driverPresets()) {
        DriveResult attempt = drive(settings, dt);
        if (onAttempt) onAttempt(attempt);
        const bool better = !any || (attempt.finished && (!chosen.finished || attempt.time < chosen.time)) ||
                            (!attempt.finished && !chosen.finished && attempt.progress > chosen.progress);
        if (better) chosen = attempt;
        any = true;
        // A quit signal still returns the best attempt so far.
        if ((chosen.finished && !best) || engine::isQuitSignalled()) break;
    }
    return chosen;
}
