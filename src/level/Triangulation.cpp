#include "level/Triangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <numeric>
#include <utility>

#include "engine/base/Log.h"
#include "level/Crossings.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// Depth of a face below the outside, counted in constrained edges crossed: odd is inside the polygon.
struct FaceInfo {
    int nesting = -1;
};

using VertexBase = CGAL::Triangulation_vertex_base_2<Kernel>;
using FaceBaseWithInfo = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseWithInfo>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Exact predicates; the rare crossing of two constraints (contours that touch after rounding to
// float) gets an approximate intersection point instead of an exception.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::Exact_predicates_tag>;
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

// Counts the triangulation's steps (points and constraints inserted) and asks `proceed` every few
// thousand of them whether to go on.
class Steps {
public:
    Steps(const std::function<bool(float)>& proceed, size_t total, float from)
        : _proceed(proceed), _total(std::max<size_t>(total, 1)), _from(from) {}
    // False once the triangulation is to stop.
    bool step() {
        if (_stopped) return false;
        if (++_done % 4096 == 0 && _proceed) {
            const float done = static_cast<float>(_done) / static_cast<float>(_total);
            _stopped = !_proceed(_from + (1.f - _from) * std::min(1.f, done));
        }
        return !_stopped;
    }
    bool stopped() const { return _stopped; }

private:
    const std::function<bool(float)>& _proceed;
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

}  // namespace

std::vector<engine::Vec3> triangulate(const std::vector<engine::Vec2>& outline,
                                      const std::vector<std::vector<engine::Vec2>>& holes,
                                      const std::function<bool(float)>& proceed) {
    std::vector<engine::Vec3> triangles;
    try {
        ClipperLib::Clipper clipper;
        ClipperLib::Path path;
        RingEdges edges;  // the rings as the clipper gets them
        auto gridPoint = [](const ClipperLib::IntPoint& p) {
            return std::pair{static_cast<double>(p.X), static_cast<double>(p.Y)};
        };
        if (!toGrid(outline, path) || !clipper.AddPath(path, ClipperLib::ptSubject, true)) return triangles;
        edges.add(path, gridPoint);
        for (const auto& hole : holes) {
            if (!toGrid(hole, path)) continue;
            // One orientation for every hole, so that overlapping holes merge whichever way each was drawn
            // (under the non-zero rule, opposite windings would cancel and show surface where both are).
            if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
            if (clipper.AddPath(path, ClipperLib::ptClip, true)) edges.add(path, gridPoint);
        }
        const double crossings = edges.estimateCrossings(MAX_TRIANGULATION_CROSSINGS);
        if (crossings > MAX_TRIANGULATION_CROSSINGS) {
            engine::log("triangulate: the rings cross one another about %.0f times; no surface", crossings);
            return triangles;
        }
        if (proceed && !proceed(0.f)) return triangles;
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return triangles;
        // Clipping is one step that cannot be interrupted; the crossing bound keeps it short.
        constexpr float kClipped = 0.3f;
        if (proceed && !proceed(kClipped)) return triangles;
        Steps steps(proceed, countSteps(tree), kClipped);
        if (!triangulateOuterContours(tree, triangles, steps)) triangles.clear();
    } catch (const std::exception& e) {
        // Neither library should throw on the checked input; never let it leave the level set-up.
        engine::log("triangulate: %s", e.what());
        triangles.clear();
    }
    return triangles;
}
