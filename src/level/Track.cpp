#include "level/Track.h"

#include "level/TexturedPolygon.h"
#include "level/Triangulation.h"

Track* Track::create(b2World* world, const std::vector<engine::Vec2>& outline) {
    return engine::createAutoreleased<Track>(world, outline);
}

bool Track::buildWithHoles(b2World* /*world*/, const std::vector<Obstacle*>& obstacles,
                           const std::function<bool(float)>& proceed) {
    std::vector<std::vector<engine::Vec2>> holes;
    holes.reserve(obstacles.size());
    for (const Obstacle* obstacle : obstacles) holes.push_back(obstacle->cleanPath());
    if (_surface) _surface->removeFromParent();
    // TexturedPolygon::createWithUntriangulated, with the triangulation's progress.
    _surface = TexturedPolygon::create(triangulate(_cleanPath, holes, proceed), SURFACE_TEXTURE, 1.f);
    if (!_surface) return false;
    addChild(_surface);
    return _surface->getTriangleCount() > 0;
}
