#pragma once
// The outline of the drivable area: a wall like an obstacle, and the owner of the level's visible
// surface (the outline textured, every obstacle cut out as a hole).

#include <functional>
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
    // `proceed` follows the triangulation (see triangulate()); when it stops it, the surface is empty.
    bool buildWithHoles(b2World* world, const std::vector<Obstacle*>& obstacles,
                        const std::function<bool(float)>& proceed = nullptr);
    // The surface, once built.
    TexturedPolygon* getSurface() const { return _surface; }

private:
    TexturedPolygon* _surface = nullptr;  // a child
};
