#pragma once
// The level driver: plays a level through the game's own controls only, as a player would. Before
// every frame it looks at the player (where it is, where it heads, how fast it goes, how full the boost
// bar is), chooses the steering that follows its planned route best without coming near a wall over
// the next few tenths of a second, and puts fingers on the screen: above or below the player to turn,
// on the boost bar to boost. It can crash like a player.

#include <optional>
#include <string>
#include <vector>

#include "driver/ClearanceGrid.h"
#include "driver/RoutePlanner.h"
#include "engine/base/Math.h"

class GameLayer;

struct DriverSettings {
    const char* name = "default";
    PlannerSettings planner;
    bool boost = true;
    float boostMargin = 0.92f;    // boost while the speed stays below this fraction of the route's limit
    float boostRepress = 30.f;    // percent of the bar needed to press it again
    float wallMargin = 14.f;      // units kept between the sensor and the walls in the look-ahead
    float lookAhead = 0.4f;       // seconds of steering tried ahead every frame
    float trackingWeight = 1.2f;  // cost of a unit of distance from the route against a unit of progress
};

// The settings the driver tries, from the usual to the boldest ("default", "careful", "brisk", "bold",
// "racing").
const std::vector<DriverSettings>& driverPresets();
// The preset of that name, or null.
const DriverSettings* findDriverPreset(const std::string& name);

class LevelDriver {
public:
    // Finger ids the driver uses; scripts and players use others.
    static constexpr int STEER_TOUCH = 101;
    static constexpr int BOOST_TOUCH = 102;

    // Plans the route of `layer`'s level (its walls as the physics world has them). False, with
    // `problem`, when there is no route.
    bool prepare(GameLayer* layer, const DriverSettings& settings, std::string& problem);
    bool isPrepared() const { return _layer != nullptr; }
    // The input of the next frame (of `dt` seconds), through the event dispatcher.
    void control(float dt);
    // Lifts every finger of the driver.
    void releaseAll();

    // The input the driver gives now: -1 (a finger below the player), 0 or 1 (above); the boost bar held.
    int getSteering() const { return static_cast<int>(_steer); }
    bool isBoostPressed() const { return _boostPressed; }
    // Puts the fingers as the driver would for that input (for replaying a recorded run).
    void applyInput(GameLayer* layer, int steering, bool boostPressed);

    const DriverRoute& getRoute() const { return _route; }
    const ClearanceGrid& getGrid() const { return _grid; }
    // How far along the route the player is (units).
    float getProgress() const;

private:
    enum class Steer { DOWN = -1, STRAIGHT = 0, UP = 1 };
    struct Motion {
        engine::Vec2 position;
        engine::Vec2 direction;
        float boostSpeed;
    };

    Steer chooseSteering(const Motion& now, bool boosting, float dt);
    float rate(const Motion& start, Steer first, Steer second, bool boosting, float dt, size_t& progress) const;
    size_t nearestRoutePoint(const engine::Vec2& position, size_t from, size_t ahead) const;
    bool wantsBoost(float speed) const;
    void steer(Steer steer);
    void setBoostPressed(bool pressed);

    GameLayer* _layer = nullptr;  // not owned; the running level
    DriverSettings _settings;
    ClearanceGrid _grid;
    DriverRoute _route;
    size_t _progress = 0;  // index of the route point nearest to the player
    Steer _steer = Steer::STRAIGHT;
    bool _boostPressed = false;
};
