#include "level/Triangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <numeric>
#include <utility>

#include "engine/base/Log.h"
#include "level/Crossings.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// Depth of a face below the outside, counted in constrained edges crossed: odd is inside the polygon
// (clipped contours). For rings that neither cross nor touch (see triangulateSeparateRings), the winding
// numbers of the outline and of the holes around the face instead.
struct FaceInfo {
    int nesting = -1;
    int outlineWinding = 0, holeWinding = 0;
};

// The index of the vertex's point in the list the triangulation was made of.
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::uint32_t, Kernel>;
using FaceBaseWithInfo = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseWithInfo>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Exact predicates; the rare crossing of two constraints (contours that touch after rounding to
// float) gets an approximate intersection point instead of an exception.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::Exact_predicates_tag>;
// The same triangulation for rings that must not cross: a crossing throws instead (and the rings are
// clipped first after all). Without crossings both make the same triangles.
using SeparateCDT =
    CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::No_constraint_intersection_tag>;
using Point = CDT::Point;

constexpr float kGridScale = 1024.f;
constexpr float kInverseGridScale = 0.0009765625f;  // 1 / 1024
// Detail finer than the physics engine's linear slop (0.005 units, about five grid steps) is dropped
// from every ring before clipping: the walls ignore it as well.
constexpr double kCleanDistance = 0.005 * kGridScale;

bool toGrid(const std::vector<engine::Vec2>& ring, ClipperLib::Path& out) {
    out.clear();
    out.reserve(ring.size());
    for (const engine::Vec2& p : ring) {
        float x = p.x * kGridScale, y = p.y * kGridScale;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        if (std::fabs(x) > static_cast<float>(ClipperLib::hiRange / 2) ||
            std::fabs(y) > static_cast<float>(ClipperLib::hiRange / 2))
            return false;
        // Truncation towards zero, as the grid is defined.
        out.emplace_back(static_cast<ClipperLib::cInt>(x), static_cast<ClipperLib::cInt>(y));
    }
    // An outline that runs back over itself along a line (spikes, collinear and repeated points, as a
    // curve folded onto a straight line makes) has thousands of edges lying on one another; the clipper's
    // intersection pass grows with the square of such edges and more. They enclose nothing, so they go
    // first; a ring that collapses entirely is left empty.
    ClipperLib::CleanPolygon(out, kCleanDistance);
    return true;
}

// --- triangulation ---------------------------------------------------------------------------------

Point fromGrid(const ClipperLib::IntPoint& p) {
    return Point(static_cast<double>(static_cast<float>(p.X) * kInverseGridScale),
                 static_cast<double>(static_cast<float>(p.Y) * kInverseGridScale));
}

void appendContour(const ClipperLib::Path& contour, std::vector<Point>& points,
                   std::vector<std::pair<std::size_t, std::size_t>>& constraints) {
    std::size_t first = points.size();
    for (const auto& p : contour) points.push_back(fromGrid(p));
    std::size_t n = points.size() - first;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t a = first + i, b = first + (i + 1) % n;
        // Grid points that meet after the conversion to float would make an empty constraint.
        if (points[a] != points[b]) constraints.emplace_back(a, b);
    }
}

// Marks faces with their nesting depth, flooding from the infinite face across unconstrained edges.
void markNesting(CDT& cdt) {
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().nesting = -1;
    std::deque<CDT::Edge> border;
    auto flood = [&](CDT::Face_handle start, int depth) {
        std::deque<CDT::Face_handle> queue{start};
        while (!queue.empty()) {
            CDT::Face_handle f = queue.front();
            queue.pop_front();
            if (f->info().nesting != -1) continue;
            f->info().nesting = depth;
            for (int i = 0; i < 3; ++i) {
                CDT::Face_handle n = f->neighbor(i);
                if (n->info().nesting != -1) continue;
                if (cdt.is_constrained(CDT::Edge(f, i)))
                    border.emplace_back(f, i);
                else
                    queue.push_back(n);
            }
        }
    };
    flood(cdt.infinite_face(), 0);
    while (!border.empty()) {
        CDT::Edge e = border.front();
        border.pop_front();
        CDT::Face_handle n = e.first->neighbor(e.second);
        if (n->info().nesting == -1) flood(n, e.first->info().nesting + 1);
    }
}

// Tells `proceed` how far the triangulation has come. When a first attempt gives up (rings that cross
// after all), the second one's fractions are mapped into what is left, so that they never go back.
class Progress {
public:
    explicit Progress(const std::function<bool(float)>& proceed) : _proceed(proceed) {}
    // False once the triangulation is to stop (then and ever after).
    bool report(float done) {
        if (_stopped) return false;
        if (!_proceed) return true;
        _last = _from + (1.f - _from) * std::clamp(done, 0.f, 1.f);
        _stopped = !_proceed(_last);
        return !_stopped;
    }
    // What is reported from now on goes from the last report to 1.
    void startAgain() { _from = _last; }

private:
    const std::function<bool(float)>& _proceed;
    float _from = 0.f, _last = 0.f;
    bool _stopped = false;
};

// Counts the triangulation's steps (points and constraints inserted) and reports every few thousand of
// them, as the fraction of `total` from `from` on.
class Steps {
public:
    Steps(Progress& progress, size_t total, float from)
        : _progress(progress), _total(std::max<size_t>(total, 1)), _from(from) {}
    // False once the triangulation is to stop.
    bool step() {
        if (_stopped) return false;
        if (++_done % 4096 == 0) {
            const float done = static_cast<float>(_done) / static_cast<float>(_total);
            _stopped = !_progress.report(_from + (1.f - _from) * std::min(1.f, done));
        }
        return !_stopped;
    }

private:
    Progress& _progress;
    size_t _total, _done = 0;
    float _from;
    bool _stopped = false;
};

// One outer contour with its direct holes. False when `steps` says stop.
bool triangulatePolygon(const ClipperLib::PolyNode& outer, std::vector<engine::Vec3>& triangles, Steps& steps) {
    std::vector<Point> points;
    std::vector<std::pair<std::size_t, std::size_t>> constraints;
    appendContour(outer.Contour, points, constraints);
    for (const ClipperLib::PolyNode* hole : outer.Childs) appendContour(hole->Contour, points, constraints);
    if (constraints.size() < 3) return true;

    // As CGAL's own insert_constraints does (points in spatial order, then the constraints), one at a
    // time so that a long triangulation can be stopped.
    CDT cdt;
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::Pointer_property_map<Point>::type>;
    CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(points)));
    std::vector<CDT::Vertex_handle> vertices(points.size());
    CDT::Face_handle hint;
    for (std::size_t index : order) {
        if (!steps.step()) return false;
        vertices[index] = cdt.insert(points[index], hint);
        hint = vertices[index]->face();
    }
    for (const auto& [a, b] : constraints) {
        if (!steps.step()) return false;
        if (vertices[a] != vertices[b]) cdt.insert_constraint(vertices[a], vertices[b]);
    }
    markNesting(cdt);
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (f->info().nesting % 2 != 1) continue;
        for (int i = 0; i < 3; ++i) {
            const Point& p = f->vertex(i)->point();
            triangles.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()), 0.f);
        }
    }
    return true;
}

// Every outer contour of the tree, at any depth: islands inside holes are part of the polygon too.
// False when `steps` says stop.
bool triangulateOuterContours(const ClipperLib::PolyNode& node, std::vector<engine::Vec3>& triangles, Steps& steps) {
    for (const ClipperLib::PolyNode* child : node.Childs) {
        if (!child->IsHole() && !triangulatePolygon(*child, triangles, steps)) return false;
        if (!triangulateOuterContours(*child, triangles, steps)) return false;
    }
    return true;
}

// Points and constraints the triangulation of `node`'s tree inserts.
size_t countSteps(const ClipperLib::PolyNode& node) {
    size_t steps = 0;
    for (const ClipperLib::PolyNode* child : node.Childs) steps += 2 * child->Contour.size() + countSteps(*child);
    return steps;
}

// --- rings that neither cross nor touch ------------------------------------------------------------

// Most levels: an outline and holes that neither cross nor touch one another or themselves. The
// clipper would give back the same rings, so they go into one triangulation as they are, and the winding
// numbers of the outline and of the holes tell which faces are surface. Whether the rings are separate
// shows while they are triangulated (a crossing, a shared point or a point on another ring's edge);
// when they are not, the rings are clipped after all.
enum class Outcome { DONE, STOPPED, NOT_SEPARATE };

struct Bounds {
    ClipperLib::cInt minX, minY, maxX, maxY;
    bool overlaps(const Bounds& o) const {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

Bounds boundsOf(const ClipperLib::Path& ring) {
    Bounds b{ring[0].X, ring[0].Y, ring[0].X, ring[0].Y};
    for (const ClipperLib::IntPoint& p : ring) {
        b.minX = std::min(b.minX, p.X);
        b.maxX = std::max(b.maxX, p.X);
        b.minY = std::min(b.minY, p.Y);
        b.maxY = std::max(b.maxY, p.Y);
    }
    return b;
}

// The points of the rings with, for each, the next point of its ring (the holes turned counter-clockwise)
// and whether it is a hole's.
struct SeparateRings {
    std::vector<Point> points;
    std::vector<std::uint32_t> next;
    std::vector<std::uint8_t> inHole;

    // False when the ring is one the clipper would change: three points on a line (it drops the middle
    // one, also where two points are equal) or coordinates beyond the clipper's small range.
    bool add(const ClipperLib::Path& ring, bool hole) {
        for (const ClipperLib::IntPoint& p : ring)
            if (p.X > ClipperLib::loRange || -p.X > ClipperLib::loRange || p.Y > ClipperLib::loRange ||
                -p.Y > ClipperLib::loRange)
                return false;
        const std::size_t n = ring.size(), first = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const ClipperLib::IntPoint &a = ring[(i + n - 1) % n], &b = ring[i], &c = ring[(i + 1) % n];
            // The clipper's own test of points on a line; in the small range the products fit.
            if ((a.Y - b.Y) * (b.X - c.X) == (a.X - b.X) * (b.Y - c.Y)) return false;
            points.push_back(fromGrid(b));
            next.push_back(static_cast<std::uint32_t>(first + (i + 1) % n));
            inHole.push_back(hole ? 1 : 0);
        }
        return true;
    }
};

Outcome triangulateSeparateRings(const ClipperLib::Path& outline, const std::vector<ClipperLib::Path>& holes,
                                 std::vector<engine::Vec3>& triangles, Progress& progress) {
    // Rings of fewer than three points the clipper ignores (an outline of them leaves nothing).
    if (outline.size() < 3) return Outcome::NOT_SEPARATE;
    SeparateRings rings;
    if (!rings.add(outline, false)) return Outcome::NOT_SEPARATE;
    const Bounds outlineBounds = boundsOf(outline);
    for (const ClipperLib::Path& hole : holes) {
        // A hole wholly beside the outline changes nothing and stays out.
        if (hole.size() < 3 || !boundsOf(hole).overlaps(outlineBounds)) continue;
        if (!rings.add(hole, true)) return Outcome::NOT_SEPARATE;
    }
    const std::vector<Point>& points = rings.points;
    const std::vector<std::uint32_t>& next = rings.next;

    try {
        Steps steps(progress, 2 * points.size(), 0.f);
        SeparateCDT cdt;
        std::vector<std::size_t> order(points.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::Pointer_property_map<Point>::const_type>;
        CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(points)));
        std::vector<SeparateCDT::Vertex_handle> vertices(points.size());
        SeparateCDT::Face_handle hint;
        for (std::size_t index : order) {
            if (!steps.step()) return Outcome::STOPPED;
            vertices[index] = cdt.insert(points[index], hint);
            vertices[index]->info() = static_cast<std::uint32_t>(index);
            hint = vertices[index]->face();
        }
        // A point twice (after the conversion to float as well): the rings touch.
        if (cdt.number_of_vertices() != points.size() || cdt.dimension() != 2) return Outcome::NOT_SEPARATE;
        for (std::uint32_t a = 0; a < points.size(); ++a) {
            if (!steps.step()) return Outcome::STOPPED;
            SeparateCDT::Face_handle face;
            int i = 0;
            if (cdt.is_edge(vertices[a], vertices[next[a]], face, i)) {
                if (face->is_constrained(i)) return Outcome::NOT_SEPARATE;  // an edge twice
                face->set_constraint(i, true);
                face->neighbor(i)->set_constraint(cdt.mirror_index(face, i), true);
            } else {
                cdt.insert_constraint(vertices[a], vertices[next[a]]);  // throws where it crosses another
            }
        }

        // Winding numbers, flooded from the infinite face. A face lies left of its edges taken
        // counter-clockwise; crossing a ring's edge from its left to its right leaves the ring's inside
        // (counter-clockwise rings wind +1 around their inside).
        for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().nesting = -1;
        std::vector<SeparateCDT::Face_handle> stack{cdt.infinite_face()};
        stack.back()->info() = FaceInfo{0, 0, 0};
        while (!stack.empty()) {
            const SeparateCDT::Face_handle f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                const SeparateCDT::Face_handle n = f->neighbor(i);
                if (n->info().nesting != -1) continue;
                FaceInfo info = f->info();
                if (f->is_constrained(i)) {
                    const std::uint32_t a = f->vertex(SeparateCDT::ccw(i))->info();
                    const std::uint32_t b = f->vertex(SeparateCDT::cw(i))->info();
                    int change = 0;
                    if (next[a] == b)
                        change = -1;  // f is left of a -> b
                    else if (next[b] == a)
                        change = 1;
                    else
                        return Outcome::NOT_SEPARATE;  // a piece of an edge: a point lies on it
                    (rings.inHole[a] ? info.holeWinding : info.outlineWinding) += change;
                }
                n->info() = info;
                stack.push_back(n);
            }
        }
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            if (f->info().outlineWinding == 0 || f->info().holeWinding != 0) continue;
            for (int i = 0; i < 3; ++i) {
                const Point& p = f->vertex(i)->point();
                triangles.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()), 0.f);
            }
        }
        return Outcome::DONE;
    } catch (const SeparateCDT::Intersection_of_constraints_exception&) {
        triangles.clear();
        return Outcome::NOT_SEPARATE;
    }
}

}  // namespace

std::vector<engine::Vec3> triangulate(const std::vector<engine::Vec2>& outline,
                                      const std::vector<std::vector<engine::Vec2>>& holes,
                                      const std::function<bool(float)>& proceed) {
    std::vector<engine::Vec3> triangles;
    try {
        ClipperLib::Path outlinePath;
        if (!toGrid(outline, outlinePath)) return triangles;
        std::vector<ClipperLib::Path> holePaths;
        holePaths.reserve(holes.size());
        for (const auto& hole : holes) {
            ClipperLib::Path path;
            if (!toGrid(hole, path)) continue;
            // One orientation for every hole, so that overlapping holes merge whichever way each was drawn
            // (under the non-zero rule, opposite windings would cancel and show surface where both are).
            if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
            holePaths.push_back(std::move(path));
        }

        Progress progress(proceed);
        if (!progress.report(0.f)) return triangles;
        switch (triangulateSeparateRings(outlinePath, holePaths, triangles, progress)) {
            case Outcome::DONE:
                return triangles;
            case Outcome::STOPPED:
                triangles.clear();
                return triangles;
            case Outcome::NOT_SEPARATE:
                break;
        }
        progress.startAgain();

        ClipperLib::Clipper clipper;
        RingEdges edges;  // the rings as the clipper gets them
        auto gridPoint = [](const ClipperLib::IntPoint& p) {
            return std::pair{static_cast<double>(p.X), static_cast<double>(p.Y)};
        };
        if (!clipper.AddPath(outlinePath, ClipperLib::ptSubject, true)) return triangles;
        edges.add(outlinePath, gridPoint);
        for (const ClipperLib::Path& path : holePaths)
            if (clipper.AddPath(path, ClipperLib::ptClip, true)) edges.add(path, gridPoint);
        const double crossings = edges.estimateCrossings(MAX_TRIANGULATION_CROSSINGS);
        if (crossings > MAX_TRIANGULATION_CROSSINGS) {
            engine::log("triangulate: the rings cross one another about %.0f times; no surface", crossings);
            return triangles;
        }
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return triangles;
        // Clipping is one step that cannot be interrupted; the crossing bound keeps it short.
        constexpr float kClipped = 0.3f;
        if (!progress.report(kClipped)) return triangles;
        Steps steps(progress, countSteps(tree), kClipped);
        if (!triangulateOuterContours(tree, triangles, steps)) triangles.clear();
    } catch (const std::exception& e) {
        // Neither library should throw on the checked input; never let it leave the level set-up.
        engine::log("triangulate: %s", e.what());
        triangles.clear();
    }
    return triangles;
}
