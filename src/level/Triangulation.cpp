#include "level/Triangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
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
#include <limits>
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
// The same points without constraints: flips that need not keep track of them.
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

// For rings that neither cross nor touch (see triangulateSeparateRings): the winding numbers of the
// outline and of the holes around a face (`seen` once the face has them), and the index of a vertex's
// point in the list the triangulation was made of.
struct WindingInfo {
    bool seen = false;
    int outline = 0, holes = 0;
};
using SeparateDataStructure =
    CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_with_info_2<std::uint32_t, Kernel>,
                                         CGAL::Constrained_triangulation_face_base_2<
                                             Kernel, CGAL::Triangulation_face_base_with_info_2<WindingInfo, Kernel>>>;
// The same triangulation as CDT for rings that must not cross: a crossing throws instead (and the rings
// are clipped first after all). Without crossings both make the same triangles.
using SeparateCDT =
    CGAL::Constrained_Delaunay_triangulation_2<Kernel, SeparateDataStructure, CGAL::No_constraint_intersection_tag>;
using SeparateDelaunay = CGAL::Delaunay_triangulation_2<Kernel, SeparateDataStructure>;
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

// Whether every point of `ring` lies strictly inside the square of `half` units each way around the
// origin (as the triangulation sees it).
bool insideSquare(const ClipperLib::Path& ring, double half) {
    for (const ClipperLib::IntPoint& p : ring) {
        const Point q = fromGrid(p);
        if (!(std::fabs(q.x()) < half && std::fabs(q.y()) < half)) return false;
    }
    return true;
}

// The corners of the square of `half` units each way around the origin, counter-clockwise.
void appendSquareCorners(double half, std::vector<Point>& points) {
    for (const Point& corner : {Point(-half, -half), Point(half, -half), Point(half, half), Point(-half, half)})
        points.push_back(corner);
}

void appendTriangle(const Point& a, const Point& b, const Point& c, std::vector<engine::Vec3>& triangles) {
    for (const Point* p : {&a, &b, &c})
        triangles.emplace_back(static_cast<float>(p->x()), static_cast<float>(p->y()), 0.f);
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

// --- points inside the surface ---------------------------------------------------------------------

// Without points of its own inside, a wide surface is cut into long thin triangles from wall to wall,
// which a software rasteriser pays for along every edge (each block of pixels a triangle touches is
// shaded for that triangle). Points of a triangular lattice well inside the surface give triangles
// about the lattice's size instead; the outline and holes, and so the area covered, stay as they are.
// World units between neighbouring points (about screen pixels at the game's zoom).
constexpr double kInteriorSpacing = 384;
// No point nearer a wall than this (in spacings): it would make slivers along the wall.
constexpr double kInteriorMargin = 0.5;

// A ring's edge, and whether the ring is a hole.
struct Wall {
    Point a, b;
    bool hole;
};

// Appends to `points` the lattice points within the walls' bounds at least the margin from every wall
// where `isSurface(outline winding, hole winding)` holds (the windings of the outline's and the holes'
// rings around the point, non-zero rule). Over a surface far larger than its outline has points, the
// lattice is widened so that the points stay about as many as the walls (four per wall, at least a few
// thousand).
template <typename IsSurface>
void addInteriorPoints(const std::vector<Wall>& walls, IsSurface isSurface, std::vector<Point>& points) {
    if (walls.empty()) return;
    double minX = walls[0].a.x(), maxX = minX, minY = walls[0].a.y(), maxY = minY;
    for (const Wall& wall : walls) {
        minX = std::min(minX, wall.a.x());
        maxX = std::max(maxX, wall.a.x());
        minY = std::min(minY, wall.a.y());
        maxY = std::max(maxY, wall.a.y());
    }
    const double width = maxX - minX, height = maxY - minY;
    const double limit = 4.0 * static_cast<double>(walls.size()) + 4096.0;
    // Rows `rowStep` apart, every other one shifted by half a spacing: equilateral triangles (and no four
    // points on a circle, which the exact predicates would have to settle).
    const double spacing = std::max(kInteriorSpacing, std::sqrt(width * height / limit));
    const double rowStep = spacing * 0.8660254037844386;  // sqrt(3) / 2
    const double margin = kInteriorMargin * spacing;
    if (!(width > 2 * margin && height > 2 * margin)) return;
    const auto rows = static_cast<std::size_t>(height / rowStep) + 1;
    const auto columns = static_cast<std::size_t>(width / spacing) + 1;
    auto pointX = [&](std::size_t r, std::size_t c) {
        return minX + (static_cast<double>(c) + ((r & 1) ? 1.0 : 0.5)) * spacing;
    };
    auto pointY = [&](std::size_t r) { return minY + (static_cast<double>(r) + 0.5) * rowStep; };
    // Rows (and columns) from the first whose point is at or above `v`, clamped.
    auto firstRow = [&](double y) {
        return static_cast<std::size_t>(
            std::clamp(std::ceil((y - minY) / rowStep - 0.5), 0.0, static_cast<double>(rows)));
    };
    auto firstColumn = [&](std::size_t r, double x) {
        const double shift = (r & 1) ? 1.0 : 0.5;
        return static_cast<std::size_t>(
            std::clamp(std::ceil((x - minX) / spacing - shift), 0.0, static_cast<double>(columns)));
    };

    // The points within the margin of a wall: of each wall's bounds widened by the margin, each tested.
    std::vector<std::uint8_t> nearWall(rows * columns, 0);
    // And the walls that cross each row's line, by row (counted, then placed).
    std::vector<std::uint32_t> start(rows + 1, 0), byRow;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint32_t> placed(start.begin(), start.end() - 1);
        if (pass == 1) byRow.assign(start.back(), 0);
        for (std::uint32_t w = 0; w < walls.size(); ++w) {
            const Point &a = walls[w].a, &b = walls[w].b;
            const double low = std::min(a.y(), b.y()), high = std::max(a.y(), b.y());
            // Crossing the line of a row: one end below it, the other at or above (each crossing counted once).
            for (std::size_t r = firstRow(low); r < rows && pointY(r) < high; ++r)
                if (pass == 0)
                    ++start[r + 1];
                else
                    byRow[placed[r]++] = w;
            if (pass == 1) continue;
            const double ax = a.x(), ay = a.y(), dx = b.x() - ax, dy = b.y() - ay;
            const double length2 = dx * dx + dy * dy;
            for (std::size_t r = firstRow(low - margin); r < rows && pointY(r) <= high + margin; ++r) {
                const double py = pointY(r) - ay;
                // Only the part of the wall within the margin of the row's line (so that a long slanted
                // wall tests the points along it, not all of its bounds).
                double t0 = 0, t1 = 1;
                if (dy != 0) {
                    t0 = std::clamp((py - margin) / dy, 0.0, 1.0);
                    t1 = std::clamp((py + margin) / dy, 0.0, 1.0);
                }
                const double left = ax + std::min(t0, t1) * dx, right = ax + std::max(t0, t1) * dx;
                const double from = std::min(left, right) - margin, to = std::max(left, right) + margin;
                for (std::size_t c = firstColumn(r, from); c < columns && pointX(r, c) <= to; ++c) {
                    std::uint8_t& mark = nearWall[r * columns + c];
                    if (mark) continue;
                    const double px = pointX(r, c) - ax;
                    const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                    const double ex = px - t * dx, ey = py - t * dy;
                    if (ex * ex + ey * ey < margin * margin) mark = 1;
                }
            }
        }
        if (pass == 0)
            for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
        if (pass == 1) {
            // Along each row from the left: the windings change where a wall crosses.
            struct Crossing {
                double x;
                int change;
                bool hole;
            };
            std::vector<Crossing> crossings;
            for (std::size_t r = 0; r < rows; ++r) {
                const double y = pointY(r);
                crossings.clear();
                for (std::uint32_t k = start[r]; k < start[r + 1]; ++k) {
                    const Wall& wall = walls[byRow[k]];
                    const double t = (y - wall.a.y()) / (wall.b.y() - wall.a.y());
                    crossings.push_back(
                        {wall.a.x() + t * (wall.b.x() - wall.a.x()), wall.b.y() > wall.a.y() ? 1 : -1, wall.hole});
                }
                std::sort(crossings.begin(), crossings.end(),
                          [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
                int outline = 0, holes = 0;
                std::size_t next = 0;
                for (std::size_t c = 0; c < columns; ++c) {
                    const double x = pointX(r, c);
                    for (; next < crossings.size() && crossings[next].x < x; ++next)
                        (crossings[next].hole ? holes : outline) += crossings[next].change;
                    if (nearWall[r * columns + c] || !isSurface(outline, holes)) continue;
                    // On the 1/1024 grid the walls are on, as float coordinates (see fromGrid).
                    auto snap = [](double v) {
                        return static_cast<double>(static_cast<float>(std::round(v * kGridScale)) * kInverseGridScale);
                    };
                    points.emplace_back(snap(x), snap(y));
                }
            }
        }
    }
}

// One outer contour with its direct holes. False when `steps` says stop.
bool triangulatePolygon(const ClipperLib::PolyNode& outer, std::vector<engine::Vec3>& triangles, Steps& steps) {
    std::vector<Point> points;
    std::vector<std::pair<std::size_t, std::size_t>> constraints;
    appendContour(outer.Contour, points, constraints);
    for (const ClipperLib::PolyNode* hole : outer.Childs) appendContour(hole->Contour, points, constraints);
    if (constraints.size() < 3) return true;
    std::vector<Wall> walls;
    walls.reserve(constraints.size());
    for (const auto& [a, b] : constraints) walls.push_back({points[a], points[b], false});
    // The clipper's contours neither cross nor touch: inside is where they wind an odd number of times.
    addInteriorPoints(
        walls, [](int winding, int) { return winding % 2 != 0; }, points);

    // As CGAL's own insert_constraints does (points in spatial order, then the constraints), one at a
    // time so that a long triangulation can be stopped.
    // The points first into a plain Delaunay triangulation (see triangulateSeparateRings).
    Delaunay delaunay;
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::Pointer_property_map<Point>::type>;
    CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(points)));
    std::vector<CDT::Vertex_handle> vertices(points.size());
    CDT::Face_handle hint;
    for (std::size_t index : order) {
        if (!steps.step()) return false;
        vertices[index] = delaunay.insert(points[index], hint);
        hint = vertices[index]->face();
    }
    CDT cdt;
    static_cast<Delaunay::Triangulation&>(cdt).swap(delaunay);
    for (const auto& [a, b] : constraints) {
        if (!steps.step()) return false;
        if (vertices[a] != vertices[b]) cdt.insert_constraint(vertices[a], vertices[b]);
    }
    markNesting(cdt);
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        if (f->info().nesting % 2 == 1)
            appendTriangle(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point(), triangles);
    return true;
}

// Every contour of the tree's nodes, at any depth.
void appendTreeContours(const ClipperLib::PolyNode& node, std::vector<Point>& points,
                        std::vector<std::pair<std::size_t, std::size_t>>& constraints, bool& inside, double half) {
    for (const ClipperLib::PolyNode* child : node.Childs) {
        inside = inside && insideSquare(child->Contour, half);
        appendContour(child->Contour, points, constraints);
        appendTreeContours(*child, points, constraints, inside, half);
    }
}

// The ground around the clipped contours of `tree` (see SurfaceGround): every contour in one
// triangulation with the square's corners, the faces at an even depth. The contours neither cross nor
// touch, so their edges are those of the surface's triangles.
void groundOfTree(const ClipperLib::PolyTree& tree, SurfaceGround& ground) {
    std::vector<Point> points;
    std::vector<std::pair<std::size_t, std::size_t>> constraints;
    bool inside = true;
    appendTreeContours(tree, points, constraints, inside, ground.half);
    if (!inside || constraints.size() < 3) return;
    appendSquareCorners(ground.half, points);
    CDT cdt;
    std::vector<CDT::Vertex_handle> vertices;
    vertices.reserve(points.size());
    for (const Point& p : points) vertices.push_back(cdt.insert(p));
    for (const auto& [a, b] : constraints)
        if (vertices[a] != vertices[b]) cdt.insert_constraint(vertices[a], vertices[b]);
    markNesting(cdt);
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        if (f->info().nesting % 2 == 0)
            appendTriangle(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point(), ground.triangles);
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
// numbers of the outline and of the holes tell which faces are surface. Holes that meet another ring are
// looked for first (holesMeetOtherRings); what that does not look for shows while the rings are
// triangulated (a crossing, a shared point or a point on another ring's edge). Where the rings are not
// separate, they are clipped after all.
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

// Whether the closed segments a-b and c-d have a point in common (grid coordinates within the clipper's
// small range, so that the products fit).
bool segmentsMeet(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c,
                  const ClipperLib::IntPoint& d) {
    auto side = [](const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q, const ClipperLib::IntPoint& r) {
        const ClipperLib::cInt cross = (q.X - p.X) * (r.Y - p.Y) - (q.Y - p.Y) * (r.X - p.X);
        return (cross > 0) - (cross < 0);
    };
    // r on the segment p-q, given that the three are on a line.
    auto within = [](const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q, const ClipperLib::IntPoint& r) {
        return std::min(p.X, q.X) <= r.X && r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y &&
               r.Y <= std::max(p.Y, q.Y);
    };
    const int c1 = side(a, b, c), c2 = side(a, b, d), a1 = side(c, d, a), a2 = side(c, d, b);
    if (c1 * c2 < 0 && a1 * a2 < 0) return true;
    return (c1 == 0 && within(a, b, c)) || (c2 == 0 && within(a, b, d)) || (a1 == 0 && within(c, d, a)) ||
           (a2 == 0 && within(c, d, b));
}

// Whether an edge of a hole crosses or touches the outline or another hole: the cases the clipper is
// needed for, told apart before anything is triangulated. True also where telling would take long (the
// clipper is always right, only slower). (The outline or a hole crossing itself is not looked for here:
// the triangulation finds it.)
bool holesMeetOtherRings(const ClipperLib::Path& outline, const std::vector<const ClipperLib::Path*>& holes) {
    if (holes.empty()) return false;
    using ClipperLib::cInt;
    using ClipperLib::IntPoint;
    auto edgeBounds = [](const IntPoint& a, const IntPoint& b) {
        return Bounds{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    };
    // Edge tests the pairs of holes may take together; beyond that the clipper decides.
    constexpr std::size_t kPairTests = 200000;
    std::size_t pairTests = 0;

    // Holes against holes: only pairs whose bounds overlap, and of them only the edges within the overlap.
    std::vector<Bounds> bounds;
    bounds.reserve(holes.size());
    for (const ClipperLib::Path* hole : holes) bounds.push_back(boundsOf(*hole));
    std::vector<std::uint32_t> byLeft(holes.size());
    std::iota(byLeft.begin(), byLeft.end(), std::uint32_t{0});
    std::sort(byLeft.begin(), byLeft.end(),
              [&](std::uint32_t a, std::uint32_t b) { return bounds[a].minX < bounds[b].minX; });
    std::vector<std::pair<const IntPoint*, const IntPoint*>> near;
    for (std::size_t x = 0; x < byLeft.size(); ++x) {
        const std::uint32_t h = byLeft[x];
        for (std::size_t y = x + 1; y < byLeft.size() && bounds[byLeft[y]].minX <= bounds[h].maxX; ++y) {
            const std::uint32_t k = byLeft[y];
            if (!bounds[h].overlaps(bounds[k])) continue;
            const Bounds overlap{std::max(bounds[h].minX, bounds[k].minX), std::max(bounds[h].minY, bounds[k].minY),
                                 std::min(bounds[h].maxX, bounds[k].maxX), std::min(bounds[h].maxY, bounds[k].maxY)};
            near.clear();
            const ClipperLib::Path &first = *holes[h], &second = *holes[k];
            for (std::size_t i = 0; i < second.size(); ++i) {
                const IntPoint &a = second[i], &b = second[(i + 1) % second.size()];
                if (edgeBounds(a, b).overlaps(overlap)) near.emplace_back(&a, &b);
            }
            for (std::size_t i = 0; i < first.size() && !near.empty(); ++i) {
                const IntPoint &a = first[i], &b = first[(i + 1) % first.size()];
                if (!edgeBounds(a, b).overlaps(overlap)) continue;
                if ((pairTests += near.size()) > kPairTests) return true;
                for (const auto& [c, d] : near)
                    if (segmentsMeet(a, b, *c, *d)) return true;
            }
        }
    }

    // The outline against the holes: the outline's edges within the holes' bounds, each tested against
    // the hole edges in the cells of a grid it passes through.
    Bounds all = bounds[0];
    for (const Bounds& b : bounds)
        all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
               std::max(all.maxY, b.maxY)};
    std::vector<std::size_t> crossing;  // outline edges within `all`
    for (std::size_t i = 0; i < outline.size(); ++i)
        if (edgeBounds(outline[i], outline[(i + 1) % outline.size()]).overlaps(all)) crossing.push_back(i);
    if (crossing.empty()) return false;
    std::vector<std::pair<const IntPoint*, const IntPoint*>> edges;
    for (const ClipperLib::Path* hole : holes)
        for (std::size_t i = 0; i < hole->size(); ++i)
            edges.emplace_back(&(*hole)[i], &(*hole)[(i + 1) % hole->size()]);
    // About one hole edge a cell.
    const double width = static_cast<double>(all.maxX - all.minX) + 1,
                 height = static_cast<double>(all.maxY - all.minY) + 1;
    const double cell = std::max(1.0, std::sqrt(width * height / static_cast<double>(edges.size())));
    const auto columns = static_cast<std::size_t>(width / cell) + 1, rows = static_cast<std::size_t>(height / cell) + 1;
    auto column = [&](cInt x) {
        return std::min(columns - 1,
                        static_cast<std::size_t>(static_cast<double>(std::max<cInt>(0, x - all.minX)) / cell));
    };
    auto row = [&](cInt y) {
        return std::min(rows - 1,
                        static_cast<std::size_t>(static_cast<double>(std::max<cInt>(0, y - all.minY)) / cell));
    };
    // Calls visit(cell index) for every cell a-b passes through (and perhaps a neighbour: the rows of
    // each column are taken a grid step wider); stops when it returns true.
    auto forCells = [&](const IntPoint& a, const IntPoint& b, auto visit) {
        const IntPoint& left = a.X <= b.X ? a : b;
        const IntPoint& right = a.X <= b.X ? b : a;
        const std::size_t c0 = column(left.X), c1 = column(right.X);
        const double dx = static_cast<double>(right.X - left.X), dy = static_cast<double>(right.Y - left.Y);
        const double lowY = static_cast<double>(std::min(a.Y, b.Y)), highY = static_cast<double>(std::max(a.Y, b.Y));
        for (std::size_t c = c0; c <= c1; ++c) {
            double from = lowY, to = highY;
            if (c0 != c1) {
                // The part of the segment over this column.
                const double x0 = std::max(static_cast<double>(left.X),
                                           static_cast<double>(all.minX) + cell * static_cast<double>(c));
                const double x1 = std::min(static_cast<double>(right.X),
                                           static_cast<double>(all.minX) + cell * static_cast<double>(c + 1));
                const double y0 = static_cast<double>(left.Y) + dy * (x0 - static_cast<double>(left.X)) / dx;
                const double y1 = static_cast<double>(left.Y) + dy * (x1 - static_cast<double>(left.X)) / dx;
                from = std::max(lowY, std::min(y0, y1) - 1);
                to = std::min(highY, std::max(y0, y1) + 1);
            }
            const std::size_t r0 = row(static_cast<cInt>(std::floor(from))), r1 = row(static_cast<cInt>(std::ceil(to)));
            for (std::size_t r = r0; r <= r1; ++r)
                if (visit(r * columns + c)) return true;
        }
        return false;
    };
    // The hole edges by cell: counted, then placed.
    std::vector<std::uint32_t> start(columns * rows + 1, 0);
    for (const auto& [a, b] : edges) forCells(*a, *b, [&](std::size_t c) { return ++start[c + 1], false; });
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<std::uint32_t> placed(start.begin(), start.end() - 1), inCell(start.back());
    for (std::uint32_t e = 0; e < edges.size(); ++e)
        forCells(*edges[e].first, *edges[e].second, [&](std::size_t c) { return inCell[placed[c]++] = e, false; });
    for (std::size_t i : crossing) {
        const IntPoint &a = outline[i], &b = outline[(i + 1) % outline.size()];
        const bool meets = forCells(a, b, [&](std::size_t c) {
            for (std::uint32_t k = start[c]; k < start[c + 1]; ++k)
                if (segmentsMeet(a, b, *edges[inCell[k]].first, *edges[inCell[k]].second)) return true;
            return false;
        });
        if (meets) return true;
    }
    return false;
}

// Whether the clipper gives back `ring` as it is (when it crosses no other): false where three points
// are on a line (it drops the middle one, also where two points are equal) or a coordinate lies beyond
// the clipper's small range (where the products below would not fit).
bool clipperKeepsRing(const ClipperLib::Path& ring) {
    for (const ClipperLib::IntPoint& p : ring)
        if (p.X > ClipperLib::loRange || -p.X > ClipperLib::loRange || p.Y > ClipperLib::loRange ||
            -p.Y > ClipperLib::loRange)
            return false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint &a = ring[(i + n - 1) % n], &b = ring[i], &c = ring[(i + 1) % n];
        // The clipper's own test of points on a line.
        if ((a.Y - b.Y) * (b.X - c.X) == (a.X - b.X) * (b.Y - c.Y)) return false;
    }
    return true;
}

// The points of the rings with, for each, the next point of its ring (the holes turned counter-clockwise)
// and whether it is a hole's.
struct SeparateRings {
    std::vector<Point> points;
    std::vector<std::uint32_t> next;
    std::vector<std::uint8_t> inHole;

    void add(const ClipperLib::Path& ring, bool hole) {
        const std::size_t n = ring.size(), first = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            points.push_back(fromGrid(ring[i]));
            next.push_back(static_cast<std::uint32_t>(first + (i + 1) % n));
            inHole.push_back(hole ? 1 : 0);
        }
    }
};

Outcome triangulateSeparateRings(const ClipperLib::Path& outline, const std::vector<ClipperLib::Path>& holes,
                                 std::vector<engine::Vec3>& triangles, Progress& progress, SurfaceGround* ground) {
    // Rings of fewer than three points the clipper ignores (an outline of them leaves nothing).
    if (outline.size() < 3 || !clipperKeepsRing(outline)) return Outcome::NOT_SEPARATE;
    const Bounds outlineBounds = boundsOf(outline);
    std::vector<const ClipperLib::Path*> kept;
    std::size_t pointCount = outline.size();
    for (const ClipperLib::Path& hole : holes) {
        // A hole wholly beside the outline changes nothing and stays out.
        if (hole.size() < 3 || !boundsOf(hole).overlaps(outlineBounds)) continue;
        if (!clipperKeepsRing(hole)) return Outcome::NOT_SEPARATE;
        kept.push_back(&hole);
        pointCount += hole.size();
    }
    if (holesMeetOtherRings(outline, kept)) return Outcome::NOT_SEPARATE;
    SeparateRings rings;
    rings.points.reserve(pointCount);
    rings.next.reserve(pointCount);
    rings.inHole.reserve(pointCount);
    rings.add(outline, false);
    for (const ClipperLib::Path* hole : kept) rings.add(*hole, true);
    const std::size_t ringPoints = rings.points.size();
    {
        std::vector<Wall> walls;
        walls.reserve(ringPoints);
        for (std::size_t a = 0; a < ringPoints; ++a)
            walls.push_back({rings.points[a], rings.points[rings.next[a]], rings.inHole[a] != 0});
        // The faces chosen below: inside the outline, in no hole.
        addInteriorPoints(
            walls, [](int outlineWinding, int holeWinding) { return outlineWinding != 0 && holeWinding == 0; },
            rings.points);
    }
    // The square's corners, for the ground around the surface: inserted after every other point (so the
    // others go in as without them); outside the outline they change none of the surface's triangles.
    std::size_t corners = 0;
    if (ground && insideSquare(outline, ground->half) &&
        std::all_of(kept.begin(), kept.end(),
                    [&](const ClipperLib::Path* h) { return insideSquare(*h, ground->half); })) {
        appendSquareCorners(ground->half, rings.points);
        corners = 4;
    }
    const std::vector<Point>& points = rings.points;
    const std::vector<std::uint32_t>& next = rings.next;

    try {
        Steps steps(progress, 2 * points.size(), 0.f);
        // The points go into a plain Delaunay triangulation, which flips edges without keeping track of
        // constraints (there are none yet), and that becomes the constrained one: the same triangles.
        SeparateDelaunay delaunay;
        std::vector<std::size_t> order(points.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::Pointer_property_map<Point>::const_type>;
        CGAL::spatial_sort(order.begin(), order.end() - static_cast<std::ptrdiff_t>(corners),
                           SortTraits(CGAL::make_property_map(points)));
        std::vector<SeparateCDT::Vertex_handle> vertices(points.size());
        SeparateCDT::Face_handle hint;
        for (std::size_t index : order) {
            if (!steps.step()) return Outcome::STOPPED;
            vertices[index] = delaunay.insert(points[index], hint);
            vertices[index]->info() = static_cast<std::uint32_t>(index);
            hint = vertices[index]->face();
        }
        SeparateCDT cdt;
        static_cast<SeparateDelaunay::Triangulation&>(cdt).swap(delaunay);
        // A point twice (after the conversion to float as well): the rings touch.
        if (cdt.number_of_vertices() != points.size() || cdt.dimension() != 2) return Outcome::NOT_SEPARATE;
        for (std::uint32_t a = 0; a < ringPoints; ++a) {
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
        for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().seen = false;
        std::vector<SeparateCDT::Face_handle> stack{cdt.infinite_face()};
        stack.back()->info() = WindingInfo{true, 0, 0};
        while (!stack.empty()) {
            const SeparateCDT::Face_handle f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                const SeparateCDT::Face_handle n = f->neighbor(i);
                if (n->info().seen) continue;
                WindingInfo info = f->info();
                if (f->is_constrained(i)) {
                    const std::uint32_t a = f->vertex(SeparateCDT::ccw(i))->info();
                    const std::uint32_t b = f->vertex(SeparateCDT::cw(i))->info();
                    int change = 0;
                    // (The points inside the surface are on no constrained edge.)
                    if (a >= ringPoints || b >= ringPoints) return Outcome::NOT_SEPARATE;
                    if (next[a] == b)
                        change = -1;  // f is left of a -> b
                    else if (next[b] == a)
                        change = 1;
                    else
                        return Outcome::NOT_SEPARATE;  // a piece of an edge: a point lies on it
                    (rings.inHole[a] ? info.holes : info.outline) += change;
                }
                n->info() = info;
                stack.push_back(n);
            }
        }
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            const bool surface = f->info().outline != 0 && f->info().holes == 0;
            if (!surface && !corners) continue;
            appendTriangle(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point(),
                           surface ? triangles : ground->triangles);
        }
        if (triangles.empty() && ground) ground->triangles.clear();
        return Outcome::DONE;
    } catch (const SeparateCDT::Intersection_of_constraints_exception&) {
        triangles.clear();
        if (ground) ground->triangles.clear();
        return Outcome::NOT_SEPARATE;
    }
}

}  // namespace

std::vector<engine::Vec3> triangulate(const std::vector<engine::Vec2>& outline,
                                      const std::vector<std::vector<engine::Vec2>>& holes,
                                      const std::function<bool(float)>& proceed, SurfaceGround* ground) {
    std::vector<engine::Vec3> triangles;
    if (ground) ground->triangles.clear();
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
        switch (triangulateSeparateRings(outlinePath, holePaths, triangles, progress, ground)) {
            case Outcome::DONE:
                return triangles;
            case Outcome::STOPPED:
                triangles.clear();
                if (ground) ground->triangles.clear();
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
        if (ground && !triangles.empty()) groundOfTree(tree, *ground);
    } catch (const std::exception& e) {
        // Neither library should throw on the checked input; never let it leave the level set-up.
        engine::log("triangulate: %s", e.what());
        triangles.clear();
        if (ground) ground->triangles.clear();
    }
    return triangles;
}
