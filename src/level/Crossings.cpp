#include "level/Crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace {

int side(double ax, double ay, double bx, double by, double px, double py) {
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return (cross > 0) - (cross < 0);
}

bool properlyCross(const RingEdges::Segment& s, const RingEdges::Segment& t) {
    if (std::max(s.ax, s.bx) < std::min(t.ax, t.bx) || std::max(t.ax, t.bx) < std::min(s.ax, s.bx) ||
        std::max(s.ay, s.by) < std::min(t.ay, t.by) || std::max(t.ay, t.by) < std::min(s.ay, s.by))
        return false;
    if (side(s.ax, s.ay, s.bx, s.by, t.ax, t.ay) * side(s.ax, s.ay, s.bx, s.by, t.bx, t.by) >= 0) return false;
    return side(t.ax, t.ay, t.bx, t.by, s.ax, s.ay) * side(t.ax, t.ay, t.bx, t.by, s.bx, s.by) < 0;
}

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A random number below `n` from 64 random bits, without a division.
size_t below(uint64_t bits, size_t n) { return static_cast<size_t>((static_cast<unsigned __int128>(bits) * n) >> 64); }

// Sampled pairs: enough for about 96 sampled crossings at the limit, at most 2^22 (a few tens of
// milliseconds); with no more pairs than that, every pair is tested.
constexpr double kSampledCrossingsAtLimit = 96;
constexpr double kMaxSamples = 4194304;
// Box and edge tests the exact count may take per edge besides the sample's pairs.
constexpr double kRunTestsPerEdge = 16;

}  // namespace

std::optional<double> RingEdges::countByRuns(double budget) const {
    // Runs of up to kRun consecutive edges of a ring, each with its bounding box. A run whose points go
    // one way in x or in y all along (as a run of a flattened curve mostly does) cannot cross itself:
    // a crossing point lies inside both edges, and the x (or y) ranges of two edges of such a run meet
    // at most in an end of one of them.
    struct Box {
        float x0, y0, x1, y1;
    };
    auto overlap = [](const Box& a, const Box& b) {
        return !(a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0);
    };
    auto boxOf = [](const Edge& e) {
        return Box{std::min(e.ax, e.bx), std::min(e.ay, e.by), std::max(e.ax, e.bx), std::max(e.ay, e.by)};
    };
    struct Run {
        Box box;
        uint32_t begin, end;
    };
    constexpr uint32_t kRun = 16;
    std::vector<Run> runs;
    runs.reserve(_edges.size() / kRun + _ringStarts.size() + 1);
    double tests = 0, crossings = 0;
    auto test = [&](uint32_t i, uint32_t j) {
        const Edge& s = _edges[i];
        const Edge& t = _edges[j];
        // Edges with a common end cannot cross properly: the side of the shared point is 0.
        if ((s.bx == t.ax && s.by == t.ay) || (s.ax == t.bx && s.ay == t.by)) return;
        crossings += properlyCross(segment(i), segment(j));
    };
    std::vector<Box> boxes(_edges.size());
    for (size_t r = 0; r < _ringStarts.size(); ++r) {
        const auto ringEnd = static_cast<uint32_t>(r + 1 < _ringStarts.size() ? _ringStarts[r + 1] : _edges.size());
        for (auto begin = static_cast<uint32_t>(_ringStarts[r]); begin < ringEnd; begin += kRun) {
            const uint32_t end = std::min(ringEnd, begin + kRun);
            Box box = boxOf(_edges[begin]);
            bool up = false, down = false, right = false, left = false;  // the ways x and y go
            for (uint32_t k = begin; k < end; ++k) {
                const Edge& e = _edges[k];
                const Box b = boxOf(e);
                boxes[k] = b;
                box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1), std::max(box.y1, b.y1)};
                right |= e.bx > e.ax;
                left |= e.bx < e.ax;
                up |= e.by > e.ay;
                down |= e.by < e.ay;
            }
            if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1))
                return std::nullopt;
            runs.push_back({box, begin, end});
            if (!(right && left && up && down)) continue;
            for (uint32_t i = begin; i + 1 < end; ++i) {
                for (uint32_t j = i + 1; j < end; ++j) {
                    if (overlap(boxes[i], boxes[j])) test(i, j);
                }
            }
            tests += kRun * kRun / 2;
        }
    }
    // Pairs of runs whose boxes overlap, by a sweep in x; of those, the edges of each run inside the
    // other run's box.
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.box.x0 < b.box.x0; });
    std::vector<uint32_t> near;
    for (size_t p = 0; p < runs.size(); ++p) {
        const Run& a = runs[p];
        for (size_t q = p + 1; q < runs.size() && runs[q].box.x0 <= a.box.x1; ++q) {
            const Run& b = runs[q];
            if (++tests > budget) return std::nullopt;  // many runs in the same place
            if (!overlap(a.box, b.box)) continue;
            near.clear();
            for (uint32_t j = b.begin; j < b.end; ++j) {
                if (overlap(boxes[j], a.box)) near.push_back(j);
            }
            if (near.empty()) continue;
            for (uint32_t i = a.begin; i < a.end; ++i) {
                const Box& e = boxes[i];
                if (!overlap(e, b.box)) continue;
                for (uint32_t j : near) {
                    if (overlap(e, boxes[j])) test(i, j);
                }
            }
            tests += static_cast<double>(kRun * near.size());
        }
    }
    return crossings;
}

double RingEdges::estimateCrossings(double limit) const {
    const size_t m = _edges.size();
    if (m < 2) return 0;
    const double pairs = static_cast<double>(m) * static_cast<double>(m - 1) / 2;
    const double wanted = limit > 0 ? std::ceil(kSampledCrossingsAtLimit * pairs / limit) : kMaxSamples;
    const double samples = std::min(kMaxSamples, std::max(wanted, 4096.0));
    if (pairs <= samples) {
        double crossings = 0;
        for (size_t i = 0; i < m; ++i) {
            const Segment s = segment(i);
            for (size_t j = i + 1; j < m; ++j) crossings += properlyCross(s, segment(j));
        }
        return crossings;
    }
    // Edges spread over the plane, as outlines of levels are: counted exactly, with about as much work
    // as the sample would take.
    if (const std::optional<double> counted = countByRuns(samples + kRunTestsPerEdge * static_cast<double>(m)))
        return *counted;
    // The sample follows from the geometry, so the same rings always give the same estimate.
    uint64_t state = m;
    for (size_t k = 0; k < m; k += std::max<size_t>(1, m / 4096)) {
        const Segment s = segment(k);
        uint64_t bits[2];
        std::memcpy(&bits[0], &s.ax, sizeof(double));
        std::memcpy(&bits[1], &s.ay, sizeof(double));
        state = (state ^ bits[0] ^ (bits[1] << 1)) * 0x100000001B3ull;
    }
    const auto count = static_cast<uint64_t>(samples);
    uint64_t crossings = 0;
    for (uint64_t k = 0; k < count; ++k) {
        const size_t i = below(splitMix(state), m);
        size_t j = below(splitMix(state), m - 1);
        if (j >= i) ++j;
        crossings += properlyCross(segment(i), segment(j));
    }
    return static_cast<double>(crossings) * pairs / samples;
}

double estimateCrossings(const std::vector<const std::vector<engine::Vec2>*>& rings, double limit) {
    auto point = [](const engine::Vec2& p) { return std::pair{static_cast<double>(p.x), static_cast<double>(p.y)}; };
    RingEdges edges;
    size_t count = 0;
    for (const std::vector<engine::Vec2>* ring : rings) count += ring ? ring->size() : 0;
    edges.reserve(count);
    for (const std::vector<engine::Vec2>* ring : rings) {
        if (ring) edges.add(*ring, point);
    }
    return edges.estimateCrossings(limit);
}
