#include "level/Track.h"

#include "level/Outline.h"
#include "level/TexturedPolygon.h"
#include "level/Triangulation.h"

Track* Track::create(b2World* world, const std::vector<engine::Vec2>& outline) {
    return engine::createAutoreleased<Track>(world, outline);
}

Track::~Track() {
    if (_ground) _ground->release();
}

bool Track::buildWithHoles(b2World* /*world*/, const std::vector<Obstacle*>& obstacles,
                           const std::function<bool(float)>& proceed, float groundHalf) {
    std::vector<std::vector<engine::Vec2>> holes;
    holes.reserve(obstacles.size());
    for (const Obstacle* obstacle : obstacles) holes.push_back(obstacle->cleanPath());
    if (_surface) _surface->removeFromParent();
    // TexturedPolygon::createWithUntriangulated, with the triangulation's progress.
    SurfaceGround ground{groundHalf, {}};
    _surface = TexturedPolygon::create(triangulate(_cleanPath, holes, proceed, groundHalf > 0.f ? &ground : nullptr),
                                       SURFACE_TEXTURE, 1.f);
    if (_ground) _ground->release();
    _ground = nullptr;
    if (!_surface) return false;
    if (!ground.triangles.empty()) {
        // Its texture is never drawn: the ground is drawn with layers only.
        _ground = TexturedPolygon::create(ground.triangles, SURFACE_TEXTURE, 1.f);
        if (_ground) _ground->retain();
    }
    addChild(_surface);
    // Every wall a line over the surface: the track's outline and the obstacles', holes or not.
    if (_wallLines) _wallLines->removeFromParent();
    std::vector<std::vector<engine::Vec2>> walls = std::move(holes);
    walls.push_back(_cleanPath);
    _wallLines = TexturedPolygon::create(outlineBandTriangles(walls, WALL_LINE_WIDTH), WALL_LINE_TEXTURE, 1.f);
    if (_wallLines) addChild(_wallLines, 1);
    return _surface->getTriangleCount() > 0;
}
