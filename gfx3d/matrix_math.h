// Small vector and matrix helpers of the 3D engine. Matrices are 16 floats in OpenGL's
// column-major order: the element of row r and column c is m[c * 4 + r].
#pragma once

#include <cmath>
#include <cstring>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 MakeVec3(const float v[3]) { return {v[0], v[1], v[2]}; }
inline void StoreVec3(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b) {
    a = a + b;
    return a;
}
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
// The vector scaled to length 1, or unchanged when its squared length is at most
// smallestSquare.
inline Vec3 NormalisedAbove(const Vec3& a, float smallestSquare) {
    const float square = Dot(a, a);
    if (!(square > smallestSquare)) return a;
    return a * (1.0f / std::sqrt(square));
}
constexpr float kSmallSquare = 1e-7f;

inline void IdentityMatrix(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
inline bool IsIdentityMatrix(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    return true;
}
// out = a * b; out may be a or b.
inline void MultiplyMatrices(const float a[16], const float b[16], float out[16]) {
    float product[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            product[c * 4 + r] = sum;
        }
    std::memcpy(out, product, sizeof product);
}
inline Vec3 TransformPoint(const float m[16], const Vec3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
inline Vec3 MatrixColumn(const float m[16], int column) {
    return {m[column * 4], m[column * 4 + 1], m[column * 4 + 2]};
}
// The inverse of an affine matrix (its last row 0, 0, 0, 1). A matrix whose 3 x 3 part
// cannot be inverted falls back to the transposed 3 x 3 part, which is the inverse
// while the matrix only turns.
inline void InverseAffine(const float m[16], float out[16]) {
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    float inv[9];
    if (std::fabs(det) > 1e-20f && std::isfinite(det)) {
        const float s = 1.0f / det;
        inv[0] = A * s;
        inv[1] = (c * h - b * i) * s;
        inv[2] = (b * f - c * e) * s;
        inv[3] = B * s;
        inv[4] = (a * i - c * g) * s;
        inv[5] = (c * d - a * f) * s;
        inv[6] = C * s;
        inv[7] = (b * g - a * h) * s;
        inv[8] = (a * e - b * d) * s;
    } else {
        inv[0] = a, inv[1] = d, inv[2] = g;
        inv[3] = b, inv[4] = e, inv[5] = h;
        inv[6] = c, inv[7] = f, inv[8] = i;
    }
    // inv is row-major here: inv[r * 3 + c].
    const float tx = m[12], ty = m[13], tz = m[14];
    float result[16];
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) result[col * 4 + r] = inv[r * 3 + col];
        result[12 + r] = -(inv[r * 3] * tx + inv[r * 3 + 1] * ty + inv[r * 3 + 2] * tz);
        result[r * 4 + 3] = 0;
    }
    result[15] = 1;
    std::memcpy(out, result, sizeof result);
}
// Rotation part transposed and translation -R^T t: the inverse of a matrix that only
// turns and moves.
inline Vec3 InverseRigidTransform(const float m[16], const Vec3& p) {
    const Vec3 q = {p.x - m[12], p.y - m[13], p.z - m[14]};
    return {m[0] * q.x + m[1] * q.y + m[2] * q.z, m[4] * q.x + m[5] * q.y + m[6] * q.z,
            m[8] * q.x + m[9] * q.y + m[10] * q.z};
}
