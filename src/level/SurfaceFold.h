#pragma once
// A level frame's ground in fewer layers. The background's paper (with its pre-rendered dots) used to
// fill the view, and the track's surface was blended over most of it. Instead one quad over the whole
// background square draws the paper and dots with the surface's swatch already laid over them, opaque
// (swatch + (1 - swatch alpha) x paper and dots, what the blending gave), and the ground (the holes and
// the part of the square outside the outline, from the surface's own triangulation, so its edges are
// the walls) draws the paper and dots alone over it. The surface mesh is not drawn: where the ground
// leaves the square, the square is the surface. The ground is usually a small part of the view; a few
// big triangles under it cost the software rasteriser far less than the surface's many thin ones.
// Live dots go between the two, in colours the swatch has already tinted
// (ProceduralBackground::foldNextVisit): over the square they show as they did under the blended
// surface; the ground then covers them with the pre-rendered dots. Beyond the square the level's cover
// pieces stay as they are.
//
// Only frames of the level's live nodes are drawn so: the level's pre-render, the background's own
// picture and every other screen draw as before, and so does a level without a ground, without the
// shared background or with it hidden.

#include <memory>

#include "engine/base/Math.h"

namespace engine {
class Node;
}  // namespace engine

class ProceduralBackground;
class Track;
class FoldPart;
class TexturedPolygon;

class SurfaceFold {
public:
    // The fold of `track`'s surface and ground with `background` while it is a child of `parent` (the
    // level's static node, which holds the background at z 0 and the track above it). Null when it
    // cannot apply: no ground, a surface texture that is no uniform swatch, no pre-rendered dots, no
    // mapped programs.
    static std::unique_ptr<SurfaceFold> create(engine::Node* parent, Track* track, ProceduralBackground* background);
    ~SurfaceFold();
    SurfaceFold(const SurfaceFold&) = delete;
    SurfaceFold& operator=(const SurfaceFold&) = delete;

    // Called before each visit of the level: true when this visit draws folded (call end() after it);
    // false (nothing changed) when the background is elsewhere or hidden, or the surface is hidden.
    bool begin();
    void end();
    // Off: the level draws its layers one over another, as without the fold (on at first).
    void setEnabled(bool enabled) { _enabled = enabled; }

private:
    SurfaceFold() = default;

    engine::Node* _parent = nullptr;
    Track* _track = nullptr;                      // a child of _parent
    ProceduralBackground* _background = nullptr;  // the shared one; kept for the process
    TexturedPolygon* _surface = nullptr;          // retained: the surface the ground was built with
    FoldPart* _square = nullptr;                  // retained, both: drawn by the background
    FoldPart* _ground = nullptr;
    engine::Color4B _tint;  // the surface's swatch, premultiplied
    bool _enabled = true;
};
