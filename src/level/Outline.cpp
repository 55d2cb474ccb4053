#include "level/Outline.h"

#include <box2d/b2_common.h>

#include <cmath>

namespace {

// What the chain shape requires of neighbouring vertices, in single precision as the engine tests it.
constexpr float kMinDistanceSquared = b2_linearSlop * b2_linearSlop;

float distanceSquared(const engine::Vec2& a, const engine::Vec2& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Whether a squared distance the cleaning measured between neighbours of the clean outline also
// passes the chain-loop check: farther apart than the slop, and finite (a point with an infinite or NaN
// coordinate gives an infinite or NaN distance to any neighbour).
bool spacedApart(float d) { return d > kMinDistanceSquared && d < INFINITY; }

// The first pass of the cleaning in one sweep, into `clean`, and the end of it: false when a point
// that pass keeps has a new neighbour too close to it (the next passes would drop it), so that the
// whole cleaning has to run. Otherwise only the last point can still go, while it is too close to the
// first. Most outlines are done here: a flattened curve repeats the point it starts from.
// `spaced` tells whether every distance measured between points kept, the last to the first included,
// was spacedApart (a point kept next to one dropped later can make it false without need).
bool cleanInOnePass(const std::vector<engine::Vec2>& outline, std::vector<engine::Vec2>& clean, bool& spaced) {
    const size_t n = outline.size();
    // Written in place (k points kept so far) and cut to size at the end.
    clean.resize(n);
    const engine::Vec2* in = outline.data();
    engine::Vec2* out = clean.data();
    size_t k = 0;
    bool dropped = false;  // since the last point kept
    bool apart = true;
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 < n) {
            const float d = distanceSquared(in[i], in[i + 1]);
            if (d < kMinDistanceSquared) {
                dropped = true;
                continue;
            }
            apart &= spacedApart(d);
        }
        if (dropped && k > 0) {
            const float d = distanceSquared(out[k - 1], in[i]);
            if (d < kMinDistanceSquared) return false;
            apart &= spacedApart(d);
        }
        out[k++] = in[i];
        dropped = false;
    }
    while (k >= 2) {
        const float d = distanceSquared(out[0], out[k - 1]);
        if (!(d < kMinDistanceSquared)) {
            apart &= spacedApart(d);
            break;
        }
        --k;
    }
    clean.resize(k);
    spaced = apart;
    return true;
}

std::vector<engine::Vec2> cleanAll(const std::vector<engine::Vec2>& outline);

}  // namespace

std::vector<engine::Vec2> cleanOutline(const std::vector<engine::Vec2>& outline) {
    bool valid = false;
    return cleanOutline(outline, valid);
}

std::vector<engine::Vec2> cleanOutline(const std::vector<engine::Vec2>& outline, bool& validChainLoop) {
    // The one-pass cleaning measured every edge of the clean outline: when they all passed, so would
    // the chain-loop check, which is made only otherwise.
    if (outline.size() >= 2) {
        std::vector<engine::Vec2> clean;
        bool spaced = false;
        if (cleanInOnePass(outline, clean, spaced)) {
            validChainLoop = (spaced && clean.size() >= 3) || isValidChainLoop(clean);
            return clean;
        }
    }
    std::vector<engine::Vec2> clean = cleanAll(outline);
    validChainLoop = isValidChainLoop(clean);
    return clean;
}

namespace {

std::vector<engine::Vec2> cleanAll(const std::vector<engine::Vec2>& outline) {
    // Each pass compares every point but the last with its neighbour as the pass found it and drops the
    // point when they are too close; then the first and the last point are compared, and a last point
    // too close to the first is dropped. Passes repeat until one drops nothing and keeps the last point.
    // Only points whose neighbour changed in the previous pass can be dropped in the next one, so each
    // pass visits just those: the whole cleaning is linear in the number of points.
    const auto n = static_cast<int>(outline.size());
    if (n < 2) return outline;
    std::vector<int> next(static_cast<size_t>(n)), prev(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        next[static_cast<size_t>(i)] = i + 1 < n ? i + 1 : -1;
        prev[static_cast<size_t>(i)] = i - 1;
    }
    std::vector<char> alive(static_cast<size_t>(n), 1);
    int head = 0, tail = n - 1, count = n;
    auto at = [&](int i) -> const engine::Vec2& { return outline[static_cast<size_t>(i)]; };
    auto unlink = [&](int i) {
        int p = prev[static_cast<size_t>(i)], q = next[static_cast<size_t>(i)];
        if (p >= 0)
            next[static_cast<size_t>(p)] = q;
        else
            head = q;
        if (q >= 0)
            prev[static_cast<size_t>(q)] = p;
        else
            tail = p;
        alive[static_cast<size_t>(i)] = 0;
        --count;
    };

    std::vector<int> candidates(static_cast<size_t>(n - 1));
    for (int i = 0; i < n - 1; ++i) candidates[static_cast<size_t>(i)] = i;
    std::vector<int> dropped;
    std::vector<char> isDropped(static_cast<size_t>(n), 0);
    while (count >= 2) {
        dropped.clear();
        for (int c : candidates) {
            if (!alive[static_cast<size_t>(c)] || c == tail) continue;
            if (distanceSquared(at(c), at(next[static_cast<size_t>(c)])) < kMinDistanceSquared) {
                dropped.push_back(c);
                isDropped[static_cast<size_t>(c)] = 1;
            }
        }
        // Next pass: the survivor before each run of dropped points has a new neighbour.
        candidates.clear();
        for (int d : dropped) {
            int q = next[static_cast<size_t>(d)];
            if (q >= 0 && isDropped[static_cast<size_t>(q)]) continue;  // not the last of its run
            int p = prev[static_cast<size_t>(d)];
            while (p >= 0 && isDropped[static_cast<size_t>(p)]) p = prev[static_cast<size_t>(p)];
            if (p >= 0) candidates.push_back(p);
        }
        for (int d : dropped) unlink(d);
        if (count >= 2 && distanceSquared(at(head), at(tail)) < kMinDistanceSquared) {
            unlink(tail);
            continue;
        }
        if (dropped.empty()) break;
    }

    std::vector<engine::Vec2> clean;
    clean.reserve(static_cast<size_t>(count));
    for (int i = head; i >= 0; i = next[static_cast<size_t>(i)]) clean.push_back(at(i));
    return clean;
}

}  // namespace

bool isValidChainLoop(const std::vector<engine::Vec2>& points) {
    if (points.size() < 3) return false;
    // Each point with the one after it, the last with the first.
    const engine::Vec2* a = &points.back();
    for (const engine::Vec2& b : points) {
        // Finite: x - x is 0 for a finite x, NaN for an infinite one or NaN.
        if (!((b.x - b.x) + (b.y - b.y) == 0.f)) return false;
        // The engine asserts a strictly greater distance; the cleaning only guarantees "not closer".
        if (!(distanceSquared(*a, b) > kMinDistanceSquared)) return false;
        a = &b;
    }
    return true;
}

std::vector<engine::Vec3> outlineBandTriangles(const std::vector<std::vector<engine::Vec2>>& outlines, float width) {
    std::vector<engine::Vec3> triangles;
    if (!(width > 0.f)) return triangles;
    size_t edges = 0;
    for (const auto& outline : outlines) edges += outline.size() >= 2 ? outline.size() : 0;
    triangles.reserve(edges * 6);
    const float half = width * 0.5f;
    for (const auto& outline : outlines) {
        if (outline.size() < 2) continue;
        for (size_t i = 0; i < outline.size(); ++i) {
            const engine::Vec2& a = outline[i];
            const engine::Vec2& b = outline[(i + 1) % outline.size()];
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (!(length > 0.f)) continue;
            // Along the edge and across it, half the width each.
            const float ax = dx / length * half, ay = dy / length * half;
            const float nx = -ay, ny = ax;
            const engine::Vec3 p0(a.x - ax + nx, a.y - ay + ny, 0.f), p1(a.x - ax - nx, a.y - ay - ny, 0.f);
            const engine::Vec3 p2(b.x + ax - nx, b.y + ay - ny, 0.f), p3(b.x + ax + nx, b.y + ay + ny, 0.f);
            triangles.insert(triangles.end(), {p0, p1, p2, p0, p2, p3});
        }
    }
    return triangles;
}
