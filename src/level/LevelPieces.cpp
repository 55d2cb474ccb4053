// The level parser of a level run: what it reads becomes tracks, obstacles and the finish, with their
// bodies in the run's physics world, as it is read (the finish once the file is read).

#include <utility>

#include "level/Finish.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/Track.h"

namespace {

class WorldPieceBuilder : public LevelPieceBuilder {
public:
    explicit WorldPieceBuilder(b2World* world) : _world(world) {}
    Track* createTrack(const std::vector<engine::Vec2>& outline) override { return Track::create(_world, outline); }
    Obstacle* createObstacle(const std::vector<engine::Vec2>& outline) override {
        return Obstacle::create(_world, outline);
    }
    Finish* createFinish(const engine::Vec2& position) override { return Finish::create(_world, position); }

private:
    b2World* _world;  // the level run's; outlives the parser
};

}  // namespace

LevelParser::LevelParser(b2World* world, const std::string& levelName, std::optional<int> curveResolution,
                         LevelBuildObserver observer)
    : LevelParser(std::make_unique<WorldPieceBuilder>(world), curveResolution, std::move(observer)) {
    readLevel(levelName);
}

LevelParser::LevelParser(b2World* world, const Text& text, std::optional<int> curveResolution,
                         LevelBuildObserver observer)
    : LevelParser(std::make_unique<WorldPieceBuilder>(world), curveResolution, std::move(observer)) {
    readText(text);
}
