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

bool crossingsSurelyAtMost(const std::vector<const std::vector<engine::Vec2>*>& rings, double limit) {
    // The edges as RingEdges::add makes them: ring[i] to ring[i + 1], the last to the first, for rings
    // of at least two points.
    // The extent: two points at a time as x, y, x, y (a NaN never taken, as by std::min and std::max).
    using Quad = float __attribute__((vector_size(16)));
    static_assert(sizeof(engine::Vec2) == 2 * sizeof(float));
    Quad low = {INFINITY, INFINITY, INFINITY, INFINITY}, high = -low;
    size_t edges = 0;
    for (const std::vector<engine::Vec2>* ring : rings) {
        if (!ring || ring->size() < 2) continue;
        const size_t n = ring->size();
        edges += n;
        const engine::Vec2* point = ring->data();
        for (size_t i = 0; i + 1 < n; i += 2) {
            Quad q;
            std::memcpy(&q, point + i, sizeof q);
            low = q < low ? q : low;
            high = q > high ? q : high;
        }
        if (n % 2 != 0) {
            const Quad q = {point[n - 1].x, point[n - 1].y, point[n - 1].x, point[n - 1].y};
            low = q < low ? q : low;
            high = q > high ? q : high;
        }
    }
    const float x0 = std::min(low[0], low[2]), y0 = std::min(low[1], low[3]);
    const float x1 = std::max(high[0], high[2]), y1 = std::max(high[1], high[3]);
    if (edges == 0) return true;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    // About one cell for four edges (the shipped levels' bounds lie under 100,000), square where the extent allows. A
    // cell's column and row follow from a coordinate by a subtraction, a multiplication and a truncation, each of which
    // keeps the order of coordinates: the cell of any point two boxes share lies in the cell ranges of both.
    const double width = static_cast<double>(x1) - x0, height = static_cast<double>(y1) - y0;
    const double cells = static_cast<double>(std::min<size_t>(edges / 4 + 1, size_t{1} << 20));
    double columns = 1, rows = 1;
    if (width > 0 && height > 0) {
        columns = std::clamp(std::round(std::sqrt(cells * width / height)), 1.0, cells);
        rows = std::max(1.0, std::floor(cells / columns));
    } else if (width > 0) {
        columns = cells;
    } else if (height > 0) {
        rows = cells;
    }
    const auto nx = static_cast<int32_t>(columns), ny = static_cast<int32_t>(rows);
    const auto sx = static_cast<float>(width > 0 ? columns / width : 0);
    const auto sy = static_cast<float>(height > 0 ? rows / height : 0);
    // A coordinate at the top of the range gives column nx or row ny (the three roundings of the float
    // steps stay below one cell for up to 2^20 cells): the grid has a column and a row more for those,
    // so that a cell needs no clamping.
    const int32_t stride = nx + 1;
    auto column = [&](float x) { return static_cast<int32_t>((x - x0) * sx); };
    auto row = [&](float y) { return static_cast<int32_t>((y - y0) * sy); };
    // The edges touching each cell; each edge added to a cell pairs with those already there. An edge's
    // box covers few cells, unless it is long and slanted: past a few cells an edge on average the
    // bound is given up (it would be weak and slow).
    std::vector<uint32_t> touching(static_cast<size_t>(stride) * static_cast<size_t>(ny + 1));
    // The cell of each point of a ring, in one pass over its points first.
    size_t largest = 0;
    for (const std::vector<engine::Vec2>* ring : rings) largest = std::max(largest, ring ? ring->size() : 0);
    std::vector<int32_t> pointCells(largest);
    uint64_t pairs = 0;
    size_t budget = 8 * edges + touching.size();
    for (const std::vector<engine::Vec2>* ring : rings) {
        if (!ring || ring->size() < 2) continue;
        const engine::Vec2* point = ring->data();
        const size_t n = ring->size();
        int32_t* cell = pointCells.data();
        for (size_t i = 0; i < n; ++i) cell[i] = row(point[i].y) * stride + column(point[i].x);
        int32_t a = cell[n - 1];
        for (size_t i = 0; i < n; ++i) {
            const int32_t b = cell[i];
            if (b == a) {
                // A short edge, within one cell (nearly every edge).
                pairs += touching[static_cast<size_t>(b)]++;
                continue;
            }
            a = b;
            const engine::Vec2& p = point[i == 0 ? n - 1 : i - 1];
            const int32_t ac = column(p.x), ar = row(p.y), bc = column(point[i].x), br = row(point[i].y);
            const int32_t c0 = std::min(ac, bc), c1 = std::max(ac, bc), r0 = std::min(ar, br), r1 = std::max(ar, br);
            const auto covered = static_cast<size_t>(c1 - c0 + 1) * static_cast<size_t>(r1 - r0 + 1);
            if (covered > budget) return false;
            budget -= covered;
            for (int32_t r = r0; r <= r1; ++r) {
                uint32_t* cellsOfRow = touching.data() + static_cast<size_t>(r * stride);
                for (int32_t c = c0; c <= c1; ++c) pairs += cellsOfRow[c]++;
            }
        }
    }
    return static_cast<double>(pairs) <= limit;
}
