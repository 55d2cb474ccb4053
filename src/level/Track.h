#pragma once
// The outline of the drivable area: a wall like an obstacle, and the owner of the level's visible
// surface (the outline textured, every obstacle cut out as a hole).

#include <vector>

#include "level/Obstacle.h"

class TexturedPolygon;

class Track : public Obstacle {
public:
    static constexpr const char* SURFACE_TEXTURE = "Textures/Tileable/solid/greytransparent.png";

    // Null when the outline does not make a chain loop (see Obstacle::create).
    static Track* create(b2World* world, const std::vector<engine::Vec2>& outline);

    // Builds the surface from the clean path with the obstacles' clean paths as holes and adds it as a
    // child. False when nothing of the surface is left (no triangle), which is worth telling the author.
    bool buildWithHoles(b2World* world, const std::vector<Obstacle*>& obstacles);
    // The surface, once built.
    TexturedPolygon* getSurface() const { return _surface; }

private:
    TexturedPolygon* _surface = nullptr;  // a child
};
