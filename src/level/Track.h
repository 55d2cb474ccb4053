#pragma once
// The outline of the drivable area: a wall like an obstacle, and the owner of the level's visible
// surface (the outline textured, every obstacle cut out as a hole) and of the lines along the walls.

#include <functional>
#include <vector>

#include "level/Obstacle.h"

class TexturedPolygon;

class Track : public Obstacle {
public:
    static constexpr const char* SURFACE_TEXTURE = "Textures/Tileable/solid/greytransparent.png";
    // The line drawn along every wall (the track's outline and each obstacle's) over the surface, so
    // that a player sees where the walls are at any zoom: world units wide, centred on the wall.
    static constexpr const char* WALL_LINE_TEXTURE = "Textures/Tileable/solid/wallline.png";
    static constexpr float WALL_LINE_WIDTH = 6.f;

    // Null when the outline does not make a chain loop (see Obstacle::create).
    static Track* create(b2World* world, const std::vector<engine::Vec2>& outline);

    // Builds the surface from the clean path with the obstacles' clean paths as holes and adds it as a
    // child. False when nothing of the surface is left (no triangle), which is worth telling the author.
    // `proceed` follows the triangulation (see triangulate()); when it stops it, the surface is empty.
    // With `groundHalf` > 0 it also builds the ground around the surface within the square of that many
    // units each way around the origin (see SurfaceGround in Triangulation.h), where it can.
    bool buildWithHoles(b2World* world, const std::vector<Obstacle*>& obstacles,
                        const std::function<bool(float)>& proceed = nullptr, float groundHalf = 0.f);
    // The surface, once built.
    TexturedPolygon* getSurface() const { return _surface; }
    // The lines along the walls, built with the surface (above it).
    TexturedPolygon* getWallLines() const { return _wallLines; }
    // The rest of the square around the surface (holes and what lies outside the outline), built with
    // it when asked for; null when it was not or could not be. Not a child: it is drawn by whoever
    // draws the surface with the ground (level/SurfaceFold.h).
    TexturedPolygon* getGround() const { return _ground; }
    ~Track() override;

private:
    TexturedPolygon* _surface = nullptr;    // a child
    TexturedPolygon* _wallLines = nullptr;  // a child
    TexturedPolygon* _ground = nullptr;     // retained
};
