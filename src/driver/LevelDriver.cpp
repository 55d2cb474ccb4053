/*
 * Steers a level by sending the touches a player would make. prepare() measures the walls, plans a
 * route and sets the layer; from then on control(), called once before each frame, finds the
 * player on the route, simulates short moves and sends the cheapest one's steering, then decides
 * on the boost. _steer and _boostPressed record which fingers are down, so touches go out only
 * when something changes. While _layer is null, control() and releaseAll() do nothing.
 */
#include "driver/LevelDriver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/GameConfiguration.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/LoadingBar.h"
#include "game/GameLayer.h"
#include "game/Player.h"

namespace {

// The grid takes about 14 units off each clearance at this size. Halving it would halve that loss
// but need four times the cells.
constexpr float GRID_CELL = 20.f;        // units
constexpr float STEER_REACH = 200.f;     // how far above or below the player a steering finger goes
constexpr float STEER_X = 1000.f;        // where on the screen it goes (clear of the controls)
constexpr float FIRST_MOVE_TIME = 0.1f;  // the chosen steering is tried for this long, then a second one
// Added to the cost of a move that hits a wall, taken off that of one that reaches the finish.
constexpr float CRASH = 1.0e6f;

// Settings not passed here, such as lookAhead, wallMargin and boostRepress, keep their defaults.
DriverSettings preset(const char* name, bool boost, float margin, float comfort, float weight, float safety,
                      float tracking) {
    DriverSettings s;
    s.name = name;
    s.boost = boost;
    s.boostMargin = margin;
    s.planner.comfortClearance = comfort;
    s.planner.clearanceWeight = weight;
    s.planner.curveSafety = safety;
    s.trackingWeight = tracking;
    return s;
}

}  // namespace

// The name must match exactly. The pointer goes into the static preset list, so it may be kept, as
// the frame hook of the automatic drive does.
const DriverSettings* findDriverPreset(const std::string& name) {
    for (const DriverSettings& settings : driverPresets())
        if (name == settings.name) return &settings;
    return nullptr;
}

const std::vector<DriverSettings>& driverPresets() {
    // The order matters: DriverSession::solve tries them from first to last and may stop at the
    // first finish. Built once, so pointers to the entries stay valid.
    static const std::vector<DriverSettings> presets = {
        preset("default", true, 0.92f, 260.f, 4.f, 0.85f, 1.2f), preset("careful", false, 0.f, 320.f, 8.f, 0.75f, 1.5f),
        preset("brisk", true, 0.97f, 220.f, 2.5f, 0.92f, 1.f),   preset("bold", true, 1.f, 180.f, 1.5f, 1.f, 0.8f),
        preset("racing", true, 1.f, 140.f, 0.8f, 1.05f, 0.6f),
    };
    return presets;
}

bool LevelDriver::prepare(GameLayer* layer, const DriverSettings& settings, std::string& problem) {
    // Cleared first and set again only once there is a route, so a failed prepare leaves control()
    // idle instead of following an old route.
    _layer = nullptr;
    _settings = settings;
    const Player* player = layer->getPlayer();
    const LevelWalls walls = LevelWalls::fromWorld(layer->getPhysicsWorld());
    _grid = ClearanceGrid(walls.segments, GRID_CELL);
    RouteLimits limits;
    limits.topSpeed = player->getBaseSpeed() + player->getBoostSpeed();
    limits.turnRate = player->getRotationSpeed();
    // The configured value is a share of the boost speed per second; rate() slows its simulated
    // player by the same product.
    limits.deceleration = player->getBoostSpeed() * GameConfiguration::get()->getBoostDeacceleration();
    std::optional<DriverRoute> route =
        planRoute(_grid, walls, player->getStartPosition(), settings.planner, limits, &problem);
    if (!route) return false;
    _route = std::move(*route);
    _layer = layer;
    _progress = 0;
    _steer = Steer::STRAIGHT;
    _boostPressed = false;
    return true;
}

// Gives 0 as long as no route has been planned.
float LevelDriver::getProgress() const { return _route.distance.empty() ? 0.f : _route.distance[_progress]; }

// Searches only a window around `from`, so that another stretch of the route passing close by is
// not mistaken for the current one. From 50 with 40 ahead it looks at 45 to 90; the test keeps the
// unsigned start from wrapping below 0. The route must not be empty.
size_t LevelDriver::nearestRoutePoint(const engine::Vec2& position, size_t from, size_t ahead) const {
    const size_t first = from > 5 ? from - 5 : 0;
    const size_t last = std::min(_route.size() - 1, from + ahead);
    size_t best = from;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = first; i <= last; ++i) {
        const float d = (_route.points[i] - position).lengthSquared();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Simulates `first` and then `second` over the look-ahead time and returns a cost, lower being
// better, on the scale of route units. `progress` goes in as the present route point and is moved
// along with the simulated player.
float LevelDriver::rate(const Motion& start, Steer first, Steer second, bool boosting, float dt,
                        size_t& progress) const {
    const Player* player = _layer->getPlayer();
    const float radius = player->getSensorRadius();
    const float turnRate = player->getRotationSpeed();
    const float boostSpeed = player->getBoostSpeed();
    const float acceleration = boostSpeed * GameConfiguration::get()->getBoostAcceleration();
    const float deceleration = boostSpeed * GameConfiguration::get()->getBoostDeacceleration();
    const engine::Vec2 finish = _route.points.back();
    const float finishReach = 200.f + radius;

    Motion m = start;
    float cost = 0.f;
    // At least one step each, even when a frame is longer than the time to cover. At 1/60 s the
    // first move lasts 6 steps and the second takes the rest.
    const int steps = std::max(1, static_cast<int>(std::lround(_settings.lookAhead / dt)));
    const int firstSteps = std::max(1, static_cast<int>(std::lround(FIRST_MOVE_TIME / dt)));
    // As many route points as full speed could pass in the look-ahead time, with 20 to spare.
    const size_t ahead =
        static_cast<size_t>((player->getBaseSpeed() + boostSpeed) * _settings.lookAhead / DriverRoute::SPACING) + 20;
    for (int i = 0; i < steps; ++i) {
        const Steer s = i < firstSteps ? first : second;
        if (s != Steer::STRAIGHT)
            m.direction = m.direction.rotateByAngle(engine::Vec2::ZERO, turnRate * static_cast<float>(s) * dt);
        // The boost state is taken to stay as it is for the whole simulation; only the speed ramps
        // up or down, between 0 and the full boost.
        m.boostSpeed = boosting ? std::min(boostSpeed, m.boostSpeed + acceleration * dt)
                                : std::max(0.f, m.boostSpeed - deceleration * dt);
        m.position += m.direction * ((player->getBaseSpeed() + m.boostSpeed) * dt);
        // Tested before the walls, so a move that reaches the finish is not counted as a crash
        // there.
        if (m.position.distance(finish) < finishReach)
            return cost - CRASH + static_cast<float>(i);  // in: the sooner the better
        const float clearance = _grid.clearanceAt(m.position);
        // A crash in step 10 costs 990000 and one in step 40 only 960000, so when every move ends
        // at a wall the longest one is taken.
        if (clearance < radius + 2.f) return cost + CRASH - static_cast<float>(i) * 1000.f;  // the later the better
        // Being 4 units inside the margin adds 200 for that step, which pushes the player off a
        // wall well before a crash.
        if (clearance < radius + _settings.wallMargin) cost += (radius + _settings.wallMargin - clearance) * 50.f;
        progress = nearestRoutePoint(m.position, progress, ahead);
        // Divided by the steps, this sums to the mean distance from the route: 30 units at a
        // weight of 1.2 cost 36, as much as 36 units of progress earn.
        cost += _settings.trackingWeight * m.position.distance(_route.points[progress]) / static_cast<float>(steps);
    }
    return cost - _route.distance[progress];
}

// Tries all nine pairs but returns only the first move; the second merely shows whether that move
// leaves a way out, and is chosen afresh next frame.
LevelDriver::Steer LevelDriver::chooseSteering(const Motion& now, bool boosting, float dt) {
    constexpr std::array<Steer, 3> choices = {Steer::STRAIGHT, Steer::UP, Steer::DOWN};
    Steer best = _steer;
    float bestCost = std::numeric_limits<float>::infinity();
    for (Steer first : choices) {
        for (Steer second : choices) {
            // A fresh copy for each pair, because rate() moves it on.
            size_t progress = _progress;
            // Keeping the finger where it is wins a tie: less dithering.
            const float cost = rate(now, first, second, boosting, dt, progress) + (first == _steer ? 0.f : 0.5f);
            if (cost < bestCost) {
                bestCost = cost;
                best = first;
            }
        }
    }
    return best;
}

// Looks ahead so that the boost is let go before a slow stretch and not in it. With a lowest limit
// of 1000 and a margin of 0.92, it asks for boost below a speed of 920.
bool LevelDriver::wantsBoost(float speed) const {
    if (!_settings.boost) return false;
    // The slowest the route allows over the next quarter of a second.
    const size_t ahead = static_cast<size_t>(speed * 0.25f / DriverRoute::SPACING) + 1;
    float limit = std::numeric_limits<float>::infinity();
    for (size_t i = _progress; i < _route.size() && i <= _progress + ahead; ++i)
        limit = std::min(limit, _route.speedLimit[i]);
    return speed < _settings.boostMargin * limit;
}

void LevelDriver::control(float dt) {
    if (!_layer) return;
    // The fingers are lifted so that none stays down through a pause or a restart. The negated
    // test also stops a zero or NaN frame time, by which rate() divides.
    if (_layer->isPaused() || _layer->isPlayerCrashed() || _layer->isLevelFinished() || !(dt > 0.f)) {
        releaseAll();
        return;
    }
    const Player* player = _layer->getPlayer();
    // Back at the start (a restart): follow the route from its beginning again.
    if (_layer->getCurrentLevelTime() <= 0.f) _progress = 0;
    // The reset above has to come first: this search reaches only 5 points back and could not find
    // the start again from far along the route.
    _progress = nearestRoutePoint(player->getPosition(), _progress, 40);

    const Motion now{player->getPosition(), player->getMovementDirection(), player->getCurrentBoostSpeed()};
    // Steering is chosen with the boost as it is now; a press or lift below enters the simulation
    // from a later frame.
    steer(chooseSteering(now, _layer->isBoosting(), dt));

    // The bar ran out under the finger: lift it, to press again once there is charge.
    if (_boostPressed && !_layer->isBoosting()) setBoostPressed(false);
    const bool want = wantsBoost(player->getSpeed());
    // Waiting for the bar to refill to boostRepress prevents a press and a lift in quick
    // alternation on a nearly empty bar.
    if (want && !_boostPressed && _layer->getBoostBar()->getPercent() >= _settings.boostRepress) setBoostPressed(true);
    if (!want && _boostPressed) setBoostPressed(false);
}

// From straight the finger goes down, back to straight it lifts, and between up and down it slides
// without lifting. An unchanged direction sends nothing.
void LevelDriver::steer(Steer steer) {
    engine::EventDispatcher* input = engine::Director::getInstance()->getEventDispatcher();
    const float y = _layer->getPlayer()->getScreenPosition().y + STEER_REACH * static_cast<float>(steer);
    if (steer == _steer) return;
    if (steer == Steer::STRAIGHT) {
        input->touchEnded(STEER_TOUCH, engine::Vec2(STEER_X, y));
    } else if (_steer == Steer::STRAIGHT) {
        input->touchBegan(STEER_TOUCH, engine::Vec2(STEER_X, y));
    } else {
        input->touchMoved(STEER_TOUCH, engine::Vec2(STEER_X, y));
    }
    _steer = steer;
}

// Uses a touch number of its own, so boost and steering can be held together. Callers check
// _boostPressed first, so a press is not sent twice.
void LevelDriver::setBoostPressed(bool pressed) {
    engine::EventDispatcher* input = engine::Director::getInstance()->getEventDispatcher();
    const engine::Vec2 bar = _layer->getBoostBar()->getPosition();
    if (pressed) {
        input->touchBegan(BOOST_TOUCH, bar);
    } else {
        input->touchEnded(BOOST_TOUCH, bar);
    }
    _boostPressed = pressed;
}

// Plays given input without a planned route: only the sign of `steering` counts, so 5 means up and
// -1 down. The layer is set first because both touches take their position from it.
void LevelDriver::applyInput(GameLayer* layer, int steering, bool boostPressed) {
    _layer = layer;
    steer(steering > 0 ? Steer::UP : (steering < 0 ? Steer::DOWN : Steer::STRAIGHT));
    if (boostPressed != _boostPressed) setBoostPressed(boostPressed);
}

// May be called repeatedly: once the fingers are up, nothing more is sent.
void LevelDriver::releaseAll() {
    if (!_layer) return;
    steer(Steer::STRAIGHT);
    if (_boostPressed) setBoostPressed(false);
}
