#include "level/Crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

struct Segment {
    double ax, ay, bx, by;
};

int side(double ax, double ay, double bx, double by, double px, double py) {
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return (cross > 0) - (cross < 0);
}

bool properlyCross(const Segment& s, const Segment& t) {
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

}  // namespace

double RingEdges::estimateCrossings(double limit) const {
    auto at = [this](size_t k) {
        const Edge& e = _edges[k];
        return Segment{e.ax, e.ay, e.bx, e.by};
    };
    const size_t m = _edges.size();
    if (m < 2) return 0;
    const double pairs = static_cast<double>(m) * static_cast<double>(m - 1) / 2;
    const double wanted = limit > 0 ? std::ceil(kSampledCrossingsAtLimit * pairs / limit) : kMaxSamples;
    const double samples = std::min(kMaxSamples, std::max(wanted, 4096.0));
    if (pairs <= samples) {
        double crossings = 0;
        for (size_t i = 0; i < m; ++i) {
            const Segment s = at(i);
            for (size_t j = i + 1; j < m; ++j) crossings += properlyCross(s, at(j));
        }
        return crossings;
    }
    // The sample follows from the geometry, so the same rings always give the same estimate.
    uint64_t state = m;
    for (size_t k = 0; k < m; k += std::max<size_t>(1, m / 4096)) {
        const Segment s = at(k);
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
        crossings += properlyCross(at(i), at(j));
    }
    return static_cast<double>(crossings) * pairs / samples;
}

double estimateCrossings(const std::vector<const std::vector<engine::Vec2>*>& rings, double limit) {
    auto point = [](const engine::Vec2& p) { return std::pair{static_cast<double>(p.x), static_cast<double>(p.y)}; };
    RingEdges edges;
    for (const std::vector<engine::Vec2>* ring : rings) {
        if (ring) edges.add(*ring, point);
    }
    return edges.estimateCrossings(limit);
}
