/*
 * Defines the shared constants and the vector and matrix arithmetic behind 2D and 3D transforms.
 * Matrices are column-major: the element at a row and column is m[column * 4 + row], so a
 * translation sits in m[12] to m[14] and points are multiplied as column vectors. The builders
 * start from a default Mat4, which is the identity, and set only the elements that differ. Angles
 * are in radians throughout.
 */
#include "engine/base/Math.h"

#include <algorithm>
#include <cstring>

namespace engine {

const Vec2 Vec2::ZERO{0.f, 0.f};
// Anchors are fractions of a size with y growing upwards, so the top edge is 1 and the bottom edge
// 0.
const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.f, 0.f};
const Vec2 Vec2::ANCHOR_TOP_LEFT{0.f, 1.f};
const Vec2 Vec2::ANCHOR_TOP_RIGHT{1.f, 1.f};
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.f, 0.f};
const Size Size::ZERO{0.f, 0.f};
const Rect Rect::ZERO{0.f, 0.f, 0.f, 0.f};
const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::GRAY{166, 166, 166};
const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const BlendFunc BlendFunc::DISABLE{1, 0};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1, 0x0303};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x0302, 0x0303};
const BlendFunc BlendFunc::ADDITIVE{0x0302, 1};
const Mat4 Mat4::IDENTITY{};

Vec2 Vec2::getNormalized() const {
    float len = length();
    // A zero vector has no direction and is returned as it is, which avoids dividing by zero.
    if (len == 0.f) return *this;
    return {x / len, y / len};
}

float Vec2::getAngle(const Vec2& other) const {
    float d = dot(other);
    float c = cross(other);
    // Dot and cross both grow with the two lengths, so the lengths cancel and neither vector has
    // to be normalized. The result is signed and lies between -pi and pi.
    return std::atan2(c, d);
}

// Turns the offset from the pivot, then adds the pivot back. A positive angle takes the x axis
// towards the y axis: (2, 1) about (1, 1) by pi / 2 has the offset (1, 0), which becomes (0, 1),
// giving (1, 2).
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    Vec2 r = *this - pivot;
    float c = std::cos(angle), s = std::sin(angle);
    return pivot + Vec2(r.x * c - r.y * s, r.x * s + r.y * c);
}

Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::scaling(float x, float y, float z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// Turns in the same direction as Vec2::rotateByAngle.
Mat4 Mat4::rotationZ(float angle) {
    Mat4 r;
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// Maps the box to -1..1 on each axis. With l = 0 and r = 800, x is scaled by 0.0025 and shifted by
// -1, so 400 lands on 0. The view looks down negative z: z = -n becomes -1 and z = -f becomes 1.
// Opposite sides must differ, or the divisions fail.
Mat4 Mat4::orthographic(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    o.m[0] = 2.f / (r - l);
    o.m[5] = 2.f / (t - b);
    o.m[10] = -2.f / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.f;
            // Column c of the result is this matrix applied to column c of o, so a * b transforms
            // a point by b first and then by a.
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    }
    return r;
}

// Compares bits, not values: 0 and -0 count as different.
bool Mat4::operator==(const Mat4& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }

// Takes z as 0 and w as 1 and ignores the bottom row, so there is no perspective divide; it suits
// affine transforms only.
Vec2 Mat4::transformPoint(const Vec2& p) const {
    return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Builds the transposed cofactors in inv, then divides them by the determinant. For scaling(2, 4,
// 1), inv[0] is 4 and the determinant 8, so out.m[0] becomes 0.5.
bool Mat4::inverse(Mat4& out) const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Expands along the first column, reusing cofactors already computed.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero counts as singular, and out is then left untouched.
    if (det == 0.f) return false;
    float invDet = 1.f / det;
    // out is written only after every input has been read, so it may be this same matrix.
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * invDet;
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 r;
    // The identity also stands for "no inverse" here; a caller that must tell the two apart needs
    // inverse and its result.
    if (!inverse(r)) return IDENTITY;
    return r;
}

// All four corners are needed because a rotation can make any of them the outermost. A 1 by 1
// square at the origin turned by 45 degrees gives x from about -0.707 to 0.707 and y from 0 to
// 1.414. Taking minima and maxima also keeps the size positive under mirroring.
Rect transformedBounds(const Mat4& transform, const Rect& rect) {
    const Vec2 corners[4] = {transform.transformPoint(Vec2(rect.getMinX(), rect.getMinY())),
                             transform.transformPoint(Vec2(rect.getMaxX(), rect.getMinY())),
                             transform.transformPoint(Vec2(rect.getMinX(), rect.getMaxY())),
                             transform.transformPoint(Vec2(rect.getMaxX(), rect.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace engine
