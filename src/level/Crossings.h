#pragma once
// How often the edges of closed rings cross one another: the bound that keeps the clipping of a level's
// surface short. Pure geometry, without GL, physics or the clipping library: the level reader refuses a
// level with it (also when it only reads), and the triangulation gives up with it.

#include <cstddef>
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
        for (size_t i = 0; i < n; ++i) {
            const auto [ax, ay] = get(ring[i]);
            const auto [bx, by] = get(ring[(i + 1) % n]);
            _edges.push_back(
                {static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(bx), static_cast<float>(by)});
        }
    }
    size_t size() const { return _edges.size(); }

    // How often two of the edges cross (proper crossings; touching ends and overlaps along a line do not
    // count). Exact while there are few edges; beyond that an estimate from a deterministic sample of
    // edge pairs, precise enough to tell whether the count exceeds `limit` (within about 15 % of it).
    // Costs at most a few million edge tests.
    [[nodiscard]] double estimateCrossings(double limit) const;

private:
    struct Edge {
        float ax, ay, bx, by;
    };
    std::vector<Edge> _edges;
};

// RingEdges::estimateCrossings of the given rings (null entries are skipped).
[[nodiscard]] double estimateCrossings(const std::vector<const std::vector<engine::Vec2>*>& rings, double limit);
