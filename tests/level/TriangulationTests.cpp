#include "level/Crossings.h"
#include "level/Triangulation.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using engine::Vec2;
using engine::Vec3;
using Ring = std::vector<Vec2>;

namespace {

double signedArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

double totalArea(const std::vector<Vec3>& triangles) {
    double area = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        area += signedArea(triangles[i], triangles[i + 1], triangles[i + 2]);
    return area;
}

Ring rectangle(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

bool insideTriangle(const Vec2& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    auto side = [&](const Vec3& u, const Vec3& v) {
        return (double(v.x) - u.x) * (double(p.y) - u.y) - (double(v.y) - u.y) * (double(p.x) - u.x);
    };
    return side(a, b) > 0 && side(b, c) > 0 && side(c, a) > 0;
}

int coverage(const std::vector<Vec3>& triangles, const Vec2& p) {
    int n = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        n += insideTriangle(p, triangles[i], triangles[i + 1], triangles[i + 2]);
    return n;
}

// Non-zero winding number of a ring around p.
int winding(const Ring& ring, const Vec2& p) {
    int w = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vec2& a = ring[i];
        const Vec2& b = ring[(i + 1) % ring.size()];
        double cross = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(p.x) - a.x) * (double(b.y) - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && cross > 0) ++w;
        } else if (b.y <= p.y && cross < 0) {
            --w;
        }
    }
    return w;
}

void expectCounterClockwise(const std::vector<Vec3>& triangles) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        EXPECT_GT(signedArea(triangles[i], triangles[i + 1], triangles[i + 2]), 0) << "triangle " << i / 3;
}

TEST(Triangulate, SquareMakesTwoTriangles) {
    std::vector<Vec3> triangles = triangulate(rectangle(0, 0, 100, 100), {});
    ASSERT_EQ(triangles.size(), 6u);
    EXPECT_DOUBLE_EQ(totalArea(triangles), 10000.0);
    for (const Vec3& v : triangles) {
        EXPECT_TRUE(v.x == 0 || v.x == 100);
        EXPECT_TRUE(v.y == 0 || v.y == 100);
        EXPECT_EQ(v.z, 0.f);
    }
    expectCounterClockwise(triangles);
}

TEST(Triangulate, HoleLeavesARingAndNothingInside) {
    std::vector<Vec3> triangles = triangulate(rectangle(0, 0, 100, 100), {rectangle(25, 25, 75, 75)});
    EXPECT_DOUBLE_EQ(totalArea(triangles), 7500.0);
    EXPECT_EQ(coverage(triangles, {50, 50}), 0);
    EXPECT_EQ(coverage(triangles, {30, 70}), 0);
    EXPECT_EQ(coverage(triangles, {10, 50}), 1);
    EXPECT_EQ(coverage(triangles, {90, 83}), 1);
    expectCounterClockwise(triangles);
}

TEST(Triangulate, HoleOutsideChangesNothing) {
    EXPECT_EQ(totalArea(triangulate(rectangle(0, 0, 100, 100), {rectangle(200, 200, 300, 300)})), 10000.0);
    std::vector<Vec3> plain = triangulate(rectangle(0, 0, 100, 100), {});
    std::vector<Vec3> withHole = triangulate(rectangle(0, 0, 100, 100), {rectangle(200, 200, 300, 300)});
    ASSERT_EQ(plain.size(), withHole.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].x, withHole[i].x);
        EXPECT_EQ(plain[i].y, withHole[i].y);
    }
}

TEST(Triangulate, HoleCuttingTheOutlineInTwoGivesTwoPieces) {
    std::vector<Vec3> triangles = triangulate(rectangle(0, 0, 100, 100), {rectangle(40, -10, 60, 110)});
    EXPECT_DOUBLE_EQ(totalArea(triangles), 8000.0);
    EXPECT_EQ(coverage(triangles, {20, 47}), 1);
    EXPECT_EQ(coverage(triangles, {80, 53}), 1);
    EXPECT_EQ(coverage(triangles, {50, 47}), 0);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        float cx = (triangles[i].x + triangles[i + 1].x + triangles[i + 2].x) / 3;
        EXPECT_TRUE(cx < 40 || cx > 60) << "a triangle bridges the cut";
    }
}

TEST(Triangulate, OverlappingHolesMerge) {
    std::vector<Vec3> triangles =
        triangulate(rectangle(0, 0, 100, 100), {rectangle(10, 10, 50, 50), rectangle(30, 30, 70, 70)});
    EXPECT_DOUBLE_EQ(totalArea(triangles), 10000.0 - (1600 + 1600 - 400));
}

TEST(Triangulate, OverlappingHolesMergeWhicheverWayTheyWereDrawn) {
    Ring clockwise = rectangle(30, 30, 70, 70);
    std::reverse(clockwise.begin(), clockwise.end());
    std::vector<Vec3> triangles = triangulate(rectangle(0, 0, 100, 100), {rectangle(10, 10, 50, 50), clockwise});
    EXPECT_DOUBLE_EQ(totalArea(triangles), 10000.0 - (1600 + 1600 - 400));
    EXPECT_EQ(coverage(triangles, {40, 40}), 0);
}

TEST(Triangulate, IslandInsideAFrameOfHolesIsCovered) {
    // Four obstacles fence in the middle of the track: the middle is still track surface.
    std::vector<Vec3> triangles = triangulate(
        rectangle(0, 0, 100, 100),
        {rectangle(10, 10, 90, 20), rectangle(10, 80, 90, 90), rectangle(10, 10, 20, 90), rectangle(80, 10, 90, 90)});
    EXPECT_DOUBLE_EQ(totalArea(triangles), 10000.0 - (6400 - 3600));
    EXPECT_EQ(coverage(triangles, {47, 51}), 1);
    EXPECT_EQ(coverage(triangles, {15, 47}), 0);
}

TEST(Triangulate, VerticesAreQuantisedToOne1024th) {
    const float tiny = 1.f / 2048;
    std::vector<Vec3> triangles = triangulate({{tiny, 0}, {100.3f, 0}, {100.3f, 50.7f}, {tiny, 50.7f}}, {});
    ASSERT_FALSE(triangles.empty());
    for (const Vec3& v : triangles) {
        EXPECT_EQ(v.x * 1024, std::floor(v.x * 1024));
        EXPECT_EQ(v.y * 1024, std::floor(v.y * 1024));
        EXPECT_TRUE(v.x == 0 || v.x == std::trunc(100.3f * 1024) / 1024) << v.x;  // truncated, not rounded
    }
}

TEST(Triangulate, DegenerateInputGivesNoTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(triangulate({}, {}).empty());
    EXPECT_TRUE(triangulate({{0, 0}, {10, 0}}, {}).empty());
    EXPECT_TRUE(triangulate({{0, 0}, {10, 0}, {20, 0}}, {}).empty()) << "collinear";
    EXPECT_TRUE(triangulate({{0, 0}, {10, 0}, {nan, 10}}, {}).empty());
    EXPECT_TRUE(triangulate({{0, 0}, {1e30f, 0}, {0, 1e30f}}, {}).empty()) << "beyond the clipping grid";
    EXPECT_TRUE(triangulate(rectangle(0, 0, 10, 10), {rectangle(-1, -1, 11, 11)}).empty()) << "all cut away";
    // A broken hole is ignored, the outline still counts.
    EXPECT_DOUBLE_EQ(totalArea(triangulate(rectangle(0, 0, 10, 10), {{{nan, 0}, {1, 1}, {2, 0}}})), 100.0);
}

// Rings that neither cross nor touch are triangulated as they are; rings that touch (a shared point, a
// point on another ring's edge, a shared edge) are clipped first. Either way, and whichever way each
// ring runs, the surface is the outline minus the union of the holes.
TEST(Triangulate, HolesThatTouchOrNestCoverWhatIsLeft) {
    const Ring notched{{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}};
    const struct {
        const char* name;
        Ring outline;
        std::vector<Ring> holes;
        double area;
        std::vector<Vec2> uncovered, covered;
        size_t triangles;  // outline and hole points + 2 * holes - 2 where no point is shared; else 0
    } cases[] = {
        {"hole in a hole",
         rectangle(0, 0, 100, 100),
         {rectangle(10, 10, 60, 60), rectangle(20, 20, 30, 30)},
         7500,
         {{25.3f, 24.1f}, {55.7f, 15.2f}},
         {{5.3f, 50.9f}, {80.6f, 77.3f}},
         8},
        {"hole in a hole drawn the other way",
         rectangle(0, 0, 100, 100),
         {rectangle(10, 10, 60, 60), {{20, 20}, {20, 30}, {30, 30}, {30, 20}}},
         7500,
         {{25.3f, 24.1f}, {55.7f, 15.2f}},
         {{5.3f, 50.9f}, {80.6f, 77.3f}},
         8},
        {"hole beside the outline within its bounds",
         notched,
         {rectangle(60, 60, 90, 90)},
         7500,
         {{75.4f, 71.2f}},
         {{23.3f, 71.9f}, {71.7f, 23.1f}},
         4},
        {"hole with a point on the outline's edge",
         rectangle(0, 0, 100, 100),
         {{{0, 50}, {20, 40}, {20, 60}}},
         9800,
         {{10.3f, 50.2f}},
         {{10.1f, 40.7f}, {10.6f, 60.3f}, {50.2f, 47.9f}},
         0},
        {"outline with a point on its own edge",
         {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {50, 0}, {40, 100}, {0, 100}},
         {},
         9000,
         {{50.3f, 80.1f}},
         {{20.3f, 50.7f}, {80.6f, 50.2f}, {52.1f, 1.3f}},
         0},
        {"outline crossing itself",
         {{0, 0}, {100, 100}, {100, 0}, {0, 100}},
         {rectangle(10, 40, 20, 60)},
         4800,
         {{50.2f, 20.3f}, {15.3f, 50.2f}},
         {{25.1f, 50.3f}, {80.2f, 49.1f}},
         0},
        {"hole on the outline's corner",
         rectangle(0, 0, 100, 100),
         {rectangle(0, 0, 20, 20)},
         9600,
         {{10.3f, 11.6f}},
         {{30.2f, 10.7f}, {10.4f, 30.9f}},
         4},
        {"holes sharing an edge",
         rectangle(0, 0, 100, 100),
         {rectangle(10, 10, 20, 20), rectangle(20, 10, 30, 20)},
         9800,
         {{15.2f, 14.3f}, {25.6f, 15.1f}},
         {{20.3f, 25.4f}, {19.6f, 5.2f}},
         0},
        {"holes touching at a corner",
         rectangle(0, 0, 100, 100),
         {rectangle(10, 10, 20, 20), rectangle(20, 20, 30, 30)},
         9800,
         {{15.2f, 14.3f}, {25.6f, 24.1f}},
         {{15.3f, 25.4f}, {24.6f, 15.2f}},
         0},
        {"separate holes",
         rectangle(0, 0, 100, 100),
         {rectangle(10, 10, 20, 20), rectangle(30, 30, 40, 70)},
         9500,
         {{15.2f, 14.3f}, {35.6f, 50.1f}},
         {{25.3f, 24.4f}, {50.6f, 47.2f}},
         14},
    };
    for (const auto& c : cases) {
        for (const bool reversed : {false, true}) {
            Ring outline = c.outline;
            std::vector<Ring> holes = c.holes;
            if (reversed) {
                std::reverse(outline.begin(), outline.end());
                for (Ring& hole : holes) std::reverse(hole.begin(), hole.end());
            }
            const std::string name = std::string(c.name) + (reversed ? ", clockwise" : "");
            const std::vector<Vec3> triangles = triangulate(outline, holes);
            EXPECT_NEAR(totalArea(triangles), c.area, 1e-6) << name;
            if (c.triangles) {
                EXPECT_EQ(triangles.size(), 3 * c.triangles) << name;
            }
            for (const Vec2& p : c.uncovered)
                EXPECT_EQ(coverage(triangles, p), 0) << name << " at " << p.x << "," << p.y;
            for (const Vec2& p : c.covered) EXPECT_EQ(coverage(triangles, p), 1) << name << " at " << p.x << "," << p.y;
            expectCounterClockwise(triangles);
        }
    }
}

// A random star-shaped ring around a centre (simple, either orientation).
Ring randomRing(std::mt19937& rng, Vec2 centre, float radius, size_t points) {
    std::uniform_real_distribution<float> r(0.2f * radius, radius);
    std::vector<float> angles(points);
    std::uniform_real_distribution<float> a(0, 6.2831853f);
    for (float& angle : angles) angle = a(rng);
    std::sort(angles.begin(), angles.end());
    if (rng() % 2) std::reverse(angles.begin(), angles.end());
    Ring ring;
    for (float angle : angles) {
        float d = r(rng);
        ring.emplace_back(centre.x + d * std::cos(angle), centre.y + d * std::sin(angle));
    }
    return ring;
}

ClipperLib::Path toGrid(const Ring& ring) {
    ClipperLib::Path path;
    for (const Vec2& p : ring)
        path.emplace_back(static_cast<ClipperLib::cInt>(p.x * 1024.f), static_cast<ClipperLib::cInt>(p.y * 1024.f));
    return path;
}

// At the scale of a few hundred units and at that of a level (thousands), where the triangulation adds
// points of its own inside the surface.
TEST(Triangulate, RandomPolygonsWithRandomHolesAreCoveredExactly) {
    for (const float scale : {1.f, 30.f}) {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> position(-150 * scale, 150 * scale);
        for (int round = 0; round < 60; ++round) {
            Ring outline = randomRing(rng, {0, 0}, 200 * scale, 3 + rng() % 40);
            std::vector<Ring> holes;
            for (size_t h = 0, n = rng() % 8; h < n; ++h)
                holes.push_back(randomRing(rng, {position(rng), position(rng)},
                                           (20 + 60 * float(rng() % 100) / 100) * scale, 3 + rng() % 12));

            // The expected surface: the outline minus the union of the holes.
            ClipperLib::Clipper clipper;
            clipper.AddPath(toGrid(outline), ClipperLib::ptSubject, true);
            for (const Ring& hole : holes) {
                ClipperLib::Path path = toGrid(hole);
                if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
                clipper.AddPath(path, ClipperLib::ptClip, true);
            }
            ClipperLib::Paths clipped;
            clipper.Execute(ClipperLib::ctDifference, clipped, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            double expectedArea = 0;
            for (const auto& path : clipped) expectedArea += ClipperLib::Area(path) / (1024.0 * 1024.0);

            std::vector<Vec3> triangles = triangulate(outline, holes);
            EXPECT_NEAR(totalArea(triangles), expectedArea, (1e-6 * 40000 + 1e-3) * scale * scale)
                << "scale " << scale << " round " << round;
            expectCounterClockwise(triangles);

            // Every sample point is covered once inside the outline and outside every hole, else never.
            for (int s = 0; s < 200; ++s) {
                Vec2 p(position(rng) * 1.4f, position(rng) * 1.4f);
                bool inHole = false;
                for (const Ring& hole : holes) inHole = inHole || winding(hole, p) != 0;
                int expected = winding(outline, p) != 0 && !inHole ? 1 : 0;
                int covered = coverage(triangles, p);
                // Points within a grid step of an edge may fall either way.
                if (covered != expected) {
                    bool nearEdge = false;
                    auto near = [&](const Ring& ring) {
                        for (size_t i = 0; i < ring.size(); ++i) {
                            Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
                            Vec2 ab = b - a, ap = p - a;
                            float t = std::clamp(ap.dot(ab) / ab.lengthSquared(), 0.f, 1.f);
                            if ((a + ab * t - p).length() < 0.01f) return true;
                        }
                        return false;
                    };
                    nearEdge = near(outline);
                    for (const Ring& hole : holes) nearEdge = nearEdge || near(hole);
                    EXPECT_TRUE(nearEdge) << "scale " << scale << " round " << round << " point " << p.x << "," << p.y
                                          << " covered " << covered << " times, expected " << expected;
                }
            }
        }
    }
}

// A ring of `points` points around `centre`, counter-clockwise.
Ring circle(Vec2 centre, float radius, int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double angle = 6.283185307179586 * i / points;
        ring.emplace_back(centre.x + radius * static_cast<float>(std::cos(angle)),
                          centre.y + radius * static_cast<float>(std::sin(angle)));
    }
    return ring;
}

double ringArea(const Ring& ring) {
    double area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vec2 &a = ring[i], &b = ring[(i + 1) % ring.size()];
        area += 0.5 * (double(a.x) * b.y - double(b.x) * a.y);
    }
    return area;
}

// A track 2,000 units wide, as the levels have them: without points inside it, its triangles would
// reach from wall to wall. With holes apart (triangulated as they are) and with two that overlap
// (clipped first).
TEST(Triangulate, WideSurfacesAreCutIntoCompactTriangles) {
    const Ring outline = circle({0, 0}, 3000, 240);
    const Ring inner = circle({0, 0}, 1000, 80);
    struct Case {
        const char* name;
        std::vector<Ring> holes;
        double area;
        Vec2 uncovered;  // besides the inner hole and the outside
    };
    const Ring overlapping = circle({0, 900}, 300, 40);
    // The overlapping hole's part outside the inner one, as the clipper counts it.
    ClipperLib::Clipper clipper;
    clipper.AddPath(toGrid(overlapping), ClipperLib::ptSubject, true);
    clipper.AddPath(toGrid(inner), ClipperLib::ptClip, true);
    ClipperLib::Paths outside;
    clipper.Execute(ClipperLib::ctDifference, outside, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double outsideArea = 0;
    for (const auto& path : outside) outsideArea += ClipperLib::Area(path) / (1024.0 * 1024.0);
    const Case cases[] = {
        {"one hole", {inner}, ringArea(outline) - ringArea(inner), Vec2(3.7f, 998.9f)},
        {"overlapping holes",
         {inner, overlapping},
         ringArea(outline) - ringArea(inner) - outsideArea,
         Vec2(3.7f, 1150.3f)},
    };
    for (const Case& c : cases) {
        const std::vector<Vec3> triangles = triangulate(outline, c.holes);
        // The rings are cut to a 1/1024 grid first: up to a grid step along their 25,000 units.
        EXPECT_NEAR(totalArea(triangles), c.area, 25.0) << c.name;
        expectCounterClockwise(triangles);
        for (const Vec2 p : {Vec2(2003.7f, 11.3f), Vec2(-7.1f, -2011.9f), Vec2(-1507.3f, 1493.1f), Vec2(1201.7f, 3.3f)})
            EXPECT_EQ(coverage(triangles, p), 1) << c.name << " at " << p.x << "," << p.y;
        for (const Vec2 p : {Vec2(1.3f, 2.9f), c.uncovered, Vec2(3100.2f, 3.1f)})
            EXPECT_EQ(coverage(triangles, p), 0) << c.name << " at " << p.x << "," << p.y;
        double longest = 0;
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            for (size_t k = 0; k < 3; ++k) {
                const Vec3 &a = triangles[i + k], &b = triangles[i + (k + 1) % 3];
                longest = std::max(longest, std::hypot(double(b.x) - a.x, double(b.y) - a.y));
            }
        EXPECT_LT(longest, 1000.0) << c.name;
    }
}

// The outline a level reader makes of "M 0,0" followed by "C 1,1 2,2 3,3" repeated: curves folded
// onto the line x = y and back, flattened in single precision and flipped with a document height of
// 11250, so that rounding scatters the points a grid step or so off the line.
Ring foldedCurves(int curves) {
    Ring outline{{0, 11250}};
    Vec2 current = outline.back();
    for (int c = 0; c < curves; ++c) {
        const float n = 24;
        for (int i = 1; i <= 24; ++i) {
            const float t = static_cast<float>(i) / n, u = 1 - t;
            const float v = 3 * u * u * t * 1 + 3 * u * t * t * 2 + t * t * t * 3 + u * u * u * current.x;
            outline.emplace_back(v, static_cast<float>(11250.0 - v));
        }
        current = outline.back();
    }
    return outline;
}

TEST(Triangulate, OutlineFoldedOntoALineEnclosesNothing) {
    // It has no area at all: nothing may be drawn of it (and the clipper must not work on thousands of
    // edges lying on one another, which took seconds for 160 curves and minutes for 1000).
    EXPECT_TRUE(triangulate(foldedCurves(160), {}).empty());
    // A spike on a square changes nothing of the square.
    Ring spiked = rectangle(0, 0, 100, 100);
    spiked.insert(spiked.begin() + 2, {{100, 50}, {300, 50.001f}, {100, 50}});
    const std::vector<Vec3> triangles = triangulate(spiked, {});
    EXPECT_NEAR(totalArea(triangles), 10000.0, 0.1);
    for (const Vec3& v : triangles) EXPECT_LE(v.x, 100.f);
}

// A zigzag between y = 0 and y = 1000 through `points` random x: every edge spans the whole height, so
// about a third of all edge pairs cross, all in one band.
Ring zigzag(int points, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0, 1000);
    Ring ring;
    for (int i = 0; i < points; ++i) ring.emplace_back(x(rng), static_cast<float>(i % 2) * 1000.f);
    return ring;
}

// Every pair of edges of the rings tested.
double countCrossings(const std::vector<Ring>& rings) {
    auto side = [](Vec2 a, Vec2 b, Vec2 p) {
        const double c = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
        return (c > 0) - (c < 0);
    };
    std::vector<std::pair<Vec2, Vec2>> edges;
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) edges.emplace_back(ring[i], ring[(i + 1) % ring.size()]);
    }
    double n = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const auto [a, b] = edges[i];
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const auto [c, d] = edges[j];
            n += side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
        }
    }
    return n;
}

double countCrossings(const Ring& ring) { return countCrossings(std::vector<Ring>{ring}); }

TEST(EstimateCrossings, CountsSmallCasesExactly) {
    const struct {
        const char* name;
        std::vector<Ring> rings;
        double crossings;
    } cases[] = {
        {"square", {rectangle(0, 0, 10, 10)}, 0},
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 1},
        {"pentagram", {{{0, 10}, {5.9f, -8.1f}, {-9.5f, 3.1f}, {9.5f, 3.1f}, {-5.9f, -8.1f}}}, 5},
        {"two squares crossing", {rectangle(0, 0, 10, 10), rectangle(5, 5, 15, 15)}, 2},
        {"touching at a corner", {rectangle(0, 0, 10, 10), rectangle(10, 10, 20, 20)}, 0},
        {"sharing an edge", {rectangle(0, 0, 10, 10), rectangle(10, 0, 20, 10)}, 0},
    };
    for (const auto& c : cases) {
        std::vector<const Ring*> rings;
        for (const Ring& ring : c.rings) rings.push_back(&ring);
        EXPECT_EQ(estimateCrossings(rings, 1000), c.crossings) << c.name;
    }
}

TEST(EstimateCrossings, EstimatesManyCrossingsCloseToTheCountAndAlwaysAlike) {
    for (int points : {3000, 5000}) {
        const Ring ring = zigzag(points, static_cast<unsigned>(points));
        const double exact = countCrossings(ring);
        const double estimate = estimateCrossings({&ring}, exact);
        EXPECT_NEAR(estimate, exact, 0.15 * exact) << points << " points";
        EXPECT_EQ(estimateCrossings({&ring}, exact), estimate) << "the same rings, the same estimate";
    }
}

// Wobbly rings of many short edges, as flattened curves make them, spread over a level; `twists` > 0
// folds each ring over itself near a few of its points.
std::vector<Ring> wobblyRings(std::mt19937& rng, int twists) {
    std::uniform_real_distribution<float> wobble(-1, 1);
    std::vector<Ring> rings;
    for (int k = 0; k < 6; ++k) {
        Ring ring;
        const int points = 300 + 50 * k;
        for (int i = 0; i < points; ++i) {
            const double a = 2 * M_PI * i / points;
            const double r = 400 + 60 * std::sin(a * 7 + k) + 3 * wobble(rng) +
                             (twists > 0 && i % (points / twists) == 0 ? -500 : 0);
            ring.emplace_back(static_cast<float>(300 * k + r * std::cos(a)),
                              static_cast<float>(150 * (k % 2) + r * std::sin(a)));
        }
        rings.push_back(ring);
    }
    return rings;
}

TEST(EstimateCrossings, CountsOutlinesSpreadOverALevelExactly) {
    // Crossing one another and themselves here and there: far more edge pairs than any sample tests.
    std::mt19937 rng(11);
    for (int twists : {0, 3}) {
        const std::vector<Ring> rings = wobblyRings(rng, twists);
        std::vector<const Ring*> pointers;
        for (const Ring& ring : rings) pointers.push_back(&ring);
        const double exact = countCrossings(rings);
        ASSERT_GT(exact, 0) << twists;
        EXPECT_EQ(estimateCrossings(pointers, 250000), exact) << twists << " twists";
    }
}

TEST(CrossingsSurelyAtMost, ShowsSpreadOutlinesUnderTheLimitAndNeverACountBelowTheExactOne) {
    std::mt19937 rng(23);
    // Outlines as levels have them: many short edges along wobbly rings, a few crossings.
    const std::vector<Ring> spread = wobblyRings(rng, 4);
    // Long edges between points of a small lattice: crossings in cells that neither end lies in, and
    // on the lines between cells.
    std::uniform_int_distribution<int> lattice(0, 20);
    std::vector<std::vector<Ring>> cases = {spread, {zigzag(2400, 7)}};
    for (size_t k = 0; k < 40; ++k) {
        std::vector<Ring> rings(1 + k % 5);
        for (Ring& ring : rings) {
            for (size_t i = 0; i < 3 + k % 7; ++i)
                ring.emplace_back(static_cast<float>(lattice(rng)),
                                  static_cast<float>(lattice(rng) * static_cast<int>(k % 3)));
        }
        cases.push_back(rings);
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        std::vector<const Ring*> rings;
        for (const Ring& ring : cases[k]) rings.push_back(&ring);
        const double exact = countCrossings(cases[k]);
        if (exact > 0) {
            EXPECT_FALSE(crossingsSurelyAtMost(rings, exact - 1)) << "case " << k << ": " << exact;
        }
        if (k == 0) {
            ASSERT_GT(exact, 0);
            EXPECT_TRUE(crossingsSurelyAtMost(rings, 250000)) << exact;
        } else if (k == 1) {
            EXPECT_FALSE(crossingsSurelyAtMost(rings, 250000)) << exact;
        }
    }
    EXPECT_TRUE(crossingsSurelyAtMost({}, 0));
}

TEST(Triangulate, RingsCrossingTooOftenGiveNoSurface) {
    // About 600,000 crossings: clipping them took seconds.
    const Ring ring = zigzag(2400, 7);
    ASSERT_GT(estimateCrossings({&ring}, MAX_TRIANGULATION_CROSSINGS), MAX_TRIANGULATION_CROSSINGS);
    EXPECT_TRUE(triangulate(ring, {}).empty());
    // Fewer crossings are clipped as ever.
    EXPECT_FALSE(triangulate(zigzag(400, 7), {}).empty());
}

TEST(Triangulate, ReportsItsProgressAndStopsWhenTold) {
    std::mt19937 rng(5);
    const Ring outline = randomRing(rng, {0, 0}, 5000, 9000);
    // The outline as it is, with a hole across it (found before triangulating: the rings are clipped
    // first), and with a spike that crosses the outline itself (found only while triangulating: then the
    // rings are clipped and triangulated once more, and the fractions go on from where they were).
    Ring crossing = outline;
    const float beyond = std::atan2(outline[8000].y, outline[8000].x) + 0.3f;
    crossing.insert(crossing.begin() + 8001, {{7500 * std::cos(beyond), 7500 * std::sin(beyond)}, {0, 0}});
    const struct {
        Ring outline;
        std::vector<Ring> holes;
    } cases[] = {{outline, {}}, {outline, {rectangle(-6000, -10, 6000, 10)}}, {crossing, {}}};
    for (const auto& [ring, holes] : cases) {
        std::vector<float> reports;
        const std::vector<Vec3> triangles = triangulate(ring, holes, [&](float done) {
            reports.push_back(done);
            return true;
        });
        ASSERT_FALSE(triangles.empty());
        ASSERT_GE(reports.size(), 3u);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << ring.size() << " points";
        EXPECT_EQ(reports.front(), 0.f);
        EXPECT_GT(reports.back(), 0.9f);
        EXPECT_LE(reports.back(), 1.f);

        for (size_t stopAt : {size_t{1}, size_t{2}, reports.size() / 2 + 1, reports.size()}) {
            size_t calls = 0;
            EXPECT_TRUE(triangulate(ring, holes, [&](float) { return ++calls < stopAt; }).empty()) << stopAt;
            EXPECT_EQ(calls, stopAt) << "no call after the one that stopped it";
        }
    }
}

// The ground around a surface (SurfaceGround): with the surface it tiles its square, once everywhere, and
// every edge inside the square is shared whole by two triangles of the two lists, so that nothing shows
// through between them. The surface stays as it is without the ground.
using Edge = std::pair<std::pair<float, float>, std::pair<float, float>>;

void expectTilesTheSquare(const std::vector<Vec3>& surface, const std::vector<Vec3>& ground, float half,
                          const std::string& name) {
    EXPECT_NEAR(totalArea(surface) + totalArea(ground), 4.0 * half * half, 1e-6 * half * half) << name;
    expectCounterClockwise(ground);
    std::vector<Edge> edges;
    for (const std::vector<Vec3>* list : {&surface, &ground})
        for (size_t i = 0; i + 2 < list->size(); i += 3)
            for (size_t k = 0; k < 3; ++k) {
                const Vec3& a = (*list)[i + k];
                const Vec3& b = (*list)[i + (k + 1) % 3];
                edges.push_back({{a.x, a.y}, {b.x, b.y}});
            }
    std::sort(edges.begin(), edges.end());
    for (const Edge& e : edges) {
        const auto& [a, b] = e;
        const bool onSquare =
            (a.first == b.first && std::fabs(a.first) == half) || (a.second == b.second && std::fabs(a.second) == half);
        if (onSquare) continue;
        EXPECT_TRUE(std::binary_search(edges.begin(), edges.end(), Edge{b, a}))
            << name << ": edge " << a.first << "," << a.second << " -> " << b.first << "," << b.second
            << " has no neighbour";
    }
}

TEST(Triangulate, GroundTilesTheSquareWithTheSurface) {
    const float half = 500;
    const struct {
        const char* name;
        Ring outline;
        std::vector<Ring> holes;
    } cases[] = {
        {"square", rectangle(0, 0, 100, 100), {}},
        {"separate holes", rectangle(-200, -100, 300, 400), {rectangle(10, 10, 20, 20), rectangle(30, 30, 40, 70)}},
        {"hole in a hole", rectangle(0, 0, 100, 100), {rectangle(10, 10, 60, 60), rectangle(20, 20, 30, 30)}},
        {"holes sharing an edge (clipped)",
         rectangle(0, 0, 100, 100),
         {rectangle(10, 10, 20, 20), rectangle(20, 10, 30, 20)}},
        {"outline crossing itself (clipped)", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, {rectangle(10, 40, 20, 60)}},
        {"a wide track", circle({0, 0}, 450, 300), {circle({0, 0}, 150, 100)}},
        // Holes reaching beyond the square leave the surface inside it.
        {"hole beyond the square across the outline", rectangle(0, 0, 100, 100), {rectangle(50, 50, 700, 60)}},
        {"hole beyond the square, away from the outline", rectangle(0, 0, 100, 100), {rectangle(600, 0, 700, 60)}},
    };
    for (const auto& c : cases) {
        const std::vector<Vec3> alone = triangulate(c.outline, c.holes);
        SurfaceGround ground{half, {}};
        const std::vector<Vec3> surface = triangulate(c.outline, c.holes, nullptr, &ground);
        EXPECT_EQ(surface.size(), alone.size()) << c.name;
        EXPECT_NEAR(totalArea(surface), totalArea(alone), 1e-6) << c.name;
        ASSERT_FALSE(ground.triangles.empty()) << c.name;
        expectTilesTheSquare(surface, ground.triangles, half, c.name);
        // Inside a hole and outside the outline: the ground; on the surface: not.
        for (const Vec2& p : {Vec2(-480.3f, 470.1f), Vec2(15.1f, 14.3f)})
            EXPECT_EQ(coverage(ground.triangles, p) + coverage(surface, p), 1) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(Triangulate, RandomSurfacesAndTheirGroundTileTheSquare) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> position(-3000, 3000);
    for (int round = 0; round < 30; ++round) {
        Ring outline = randomRing(rng, {0, 0}, 5000, 3 + rng() % 60);
        std::vector<Ring> holes;
        for (size_t h = 0, n = rng() % 10; h < n; ++h)
            holes.push_back(randomRing(rng, {position(rng), position(rng)}, 300 + float(rng() % 1500), 3 + rng() % 12));
        SurfaceGround ground{5625, {}};
        const std::vector<Vec3> surface = triangulate(outline, holes, nullptr, &ground);
        if (surface.empty()) continue;
        const std::string name = "round " + std::to_string(round);
        ASSERT_FALSE(ground.triangles.empty()) << name;
        expectTilesTheSquare(surface, ground.triangles, 5625, name);
    }
}

// Where the square cannot hold the rings, there is no ground, and the surface is as it would be.
TEST(Triangulate, NoGroundWhereARingLeavesTheSquare) {
    const struct {
        const char* name;
        Ring outline;
        std::vector<Ring> holes;
    } cases[] = {
        {"outline beyond", rectangle(-600, 0, 100, 100), {}},
        {"outline on the edge", rectangle(0, 0, 500, 100), {}},
        {"crossing outline beyond", {{0, 0}, {900, 100}, {100, 0}, {0, 100}}, {}},
        {"nothing left", rectangle(0, 0, 100, 100), {rectangle(-10, -10, 110, 110)}},
    };
    for (const auto& c : cases) {
        SurfaceGround ground{500, {{1, 2, 3}}};
        const std::vector<Vec3> surface = triangulate(c.outline, c.holes, nullptr, &ground);
        EXPECT_TRUE(ground.triangles.empty()) << c.name;
        EXPECT_NEAR(totalArea(surface), totalArea(triangulate(c.outline, c.holes)), 1e-6) << c.name;
    }
}

}  // namespace
