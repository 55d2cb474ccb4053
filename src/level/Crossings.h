#pragma once
// How often the edges of closed rings cross one another: the bound that keeps the clipping of a level's
// surface short. Pure geometry, without GL, physics or the clipping library: the level reader refuses a
// level with it (also when it only reads), and the triangulation gives up with it.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/base/Math.h"

// The edges of closed rings in one flat array (single precision: only an estimate is made of them), so
// that a sample of random pairs reads them quickly.
class RingEdges {
public:
    // Adds the edges of the closed ring `ring` (last point not repeated); `get(point)` gives a point's
    // coordinates as a pair of numbers.
    template <typename Ring, typename Get>
    void add(const Ring& ring, Get get) {
        const size_t n = ring.size();
        if (n < 2) return;
        const size_t first = _edges.size();
        _ringStarts.push_back(first);
        _edges.resize(first + n);
        Edge* edge = _edges.data() + first;
        auto at = [&](size_t i) {
            const auto [x, y] = get(ring[i]);
            return std::pair{static_cast<float>(x), static_cast<float>(y)};
        };
        const auto [x0, y0] = at(0);
        float ax = x0, ay = y0;
        for (size_t i = 1; i <= n; ++i) {
            const auto [bx, by] = i < n ? at(i) : std::pair{x0, y0};
            *edge++ = {ax, ay, bx, by};
            ax = bx;
            ay = by;
        }
    }
    void reserve(size_t edges) { _edges.reserve(edges); }
    size_t size() const { return _edges.size(); }

    // How often two of the edges cross (proper crossings; touching ends and overlaps along a line do not
    // count). Exact while there are few edges, or while they are spread out so that few runs of
    // consecutive edges lie near one another (outlines of levels are); otherwise an estimate from a
    // deterministic sample of edge pairs, precise enough to tell whether the count exceeds `limit`
    // (within about 15 % of it). Costs at most a few million edge tests.
    [[nodiscard]] double estimateCrossings(double limit) const;

    // An edge in double precision, as the crossing test takes it.
    struct Segment {
        double ax, ay, bx, by;
    };

private:
    struct Edge {
        float ax, ay, bx, by;
    };
    Segment segment(size_t k) const {
        const Edge& e = _edges[k];
        return {e.ax, e.ay, e.bx, e.by};
    }
    // The exact count, from runs of consecutive edges of a ring and the pairs of runs whose bounding
    // boxes overlap; empty when that would take more than about `budget` tests.
    std::optional<double> countByRuns(double budget) const;
    std::vector<Edge> _edges;
    std::vector<size_t> _ringStarts;  // the first edge of each ring in _edges
};

// Whether the edges of the given rings (null entries are skipped) surely cross at most `limit` times,
// shown by a bound that takes a few passes over the points: the edges are binned into a coarse grid
// by their bounding boxes, and two edges can only cross where their boxes meet, so in a cell both
// touch; the pairs of edges sharing a cell bound the crossings. False when the bound does not show
// it (the edges may still cross fewer times: estimateCrossings tells).
[[nodiscard]] bool crossingsSurelyAtMost(const std::vector<const std::vector<engine::Vec2>*>& rings, double limit);

// RingEdges::estimateCrossings of the given rings (null entries are skipped).
[[nodiscard]] double estimateCrossings(const std::vector<const std::vector<engine::Vec2>*>& rings, double limit);
