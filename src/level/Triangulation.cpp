#include "level/Triangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <deque>
#include <exception>
#include <utility>

#include "engine/base/Log.h"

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
    return true;
}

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

// One outer contour with its direct holes.
void triangulatePolygon(const ClipperLib::PolyNode& outer, std::vector<engine::Vec3>& triangles) {
    std::vector<Point> points;
    std::vector<std::pair<std::size_t, std::size_t>> constraints;
    appendContour(outer.Contour, points, constraints);
    for (const ClipperLib::PolyNode* hole : outer.Childs) appendContour(hole->Contour, points, constraints);
    if (constraints.size() < 3) return;

    CDT cdt;
    cdt.insert_constraints(points.begin(), points.end(), constraints.begin(), constraints.end());
    markNesting(cdt);
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (f->info().nesting % 2 != 1) continue;
        for (int i = 0; i < 3; ++i) {
            const Point& p = f->vertex(i)->point();
            triangles.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()), 0.f);
        }
    }
}

// Every outer contour of the tree, at any depth: islands inside holes are part of the polygon too.
void triangulateOuterContours(const ClipperLib::PolyNode& node, std::vector<engine::Vec3>& triangles) {
    for (const ClipperLib::PolyNode* child : node.Childs) {
        if (!child->IsHole()) triangulatePolygon(*child, triangles);
        triangulateOuterContours(*child, triangles);
    }
}

}  // namespace

std::vector<engine::Vec3> triangulate(const std::vector<engine::Vec2>& outline,
                                      const std::vector<std::vector<engine::Vec2>>& holes) {
    std::vector<engine::Vec3> triangles;
    try {
        ClipperLib::Clipper clipper;
        ClipperLib::Path path;
        if (!toGrid(outline, path) || !clipper.AddPath(path, ClipperLib::ptSubject, true)) return triangles;
        for (const auto& hole : holes) {
            if (!toGrid(hole, path)) continue;
            // One orientation for every hole, so that overlapping holes merge whichever way each was drawn
            // (under the non-zero rule, opposite windings would cancel and show surface where both are).
            if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
            clipper.AddPath(path, ClipperLib::ptClip, true);
        }
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return triangles;
        triangulateOuterContours(tree, triangles);
    } catch (const std::exception& e) {
        // Neither library should throw on the checked input; never let it leave the level set-up.
        engine::log("triangulate: %s", e.what());
        triangles.clear();
    }
    return triangles;
}
