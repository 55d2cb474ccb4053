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
    Track* createTrack(const std::vector<engine::Vec2>& outline, std::vector<engine::Vec2>& clean) override {
        Track* track = Track::create(_world, outline);
        if (track) clean = track->cleanPath();
        return track;
    }
    Obstacle* createObstacle(const std::vector<engine::Vec2>& outline, std::vector<engine::Vec2>& clean) override {
        Obstacle* obstacle = Obstacle::create(_world, outline);
        if (obstacle) clean = obstacle->cleanPath();
        return obstacle;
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
