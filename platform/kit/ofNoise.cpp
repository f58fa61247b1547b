// Simplex noise in one to three dimensions. The signed forms lie in about -1..1; ofNoise maps
// them to 0..1.
#include <cmath>
#include <cstdint>

#include "platform/kit/ofUtils.h"

namespace {

// A fixed permutation of 0..255, doubled so indices may run past 255 without wrapping.
struct Permutation {
    // Entries n and n + 256 are equal. The largest index formed below is a masked cell (255) plus
    // a corner step (1) plus an earlier entry (255), which is 511, the last slot, so these sums
    // need no second mask.
    uint8_t p[512];
    Permutation() {
        uint8_t base[256];
        for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
        // Shuffle with a fixed linear congruential sequence so the noise field is the same every run.
        uint32_t state = 0x9E3779B9u;
        // Fisher-Yates shuffle: position i swaps with some j in 0..i and is then left alone, so
        // base stays a permutation. The low eight bits of state are dropped because in a
        // power-of-two congruential sequence they repeat after short cycles.
        for (int i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
            uint8_t t = base[i];
            base[i] = base[j];
            base[j] = t;
        }
        for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
    }
};

const Permutation& perm() {
    static const Permutation table;
    return table;
}

// The cast rounds towards zero, which is one too high for a negative fraction: -1.5 becomes -1,
// and as -1.5 < -1 the result is -2, while -2.0 stays -2. x has to fit in an int.
int fastFloor(float x) {
    int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}

float grad1(int hash, float x) {
    int h = hash & 15;
    float g = 1.0f + static_cast<float>(h & 7);  // 1..8
    if (h & 8) g = -g;
    return g * x;
}

// One axis counts once and the other twice, with signs from the low two bits. Hash 5 gives u = y,
// v = x and so 2x - y.
float grad2(int hash, float x, float y) {
    int h = hash & 7;
    float u = h < 4 ? x : y;
    float v = h < 4 ? y : x;
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0f * v : 2.0f * v);
}

// Each hash adds or subtracts two of the three axes. That makes 12 different directions, so 12 to
// 15 repeat earlier ones: 12 gives x + y, as 0 does.
float grad3(int hash, float x, float y, float z) {
    int h = hash & 15;
    float u = h < 8 ? x : y;
    float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Each of the two neighbouring whole numbers adds a slope that fades as (1 - d * d)^4 and reaches
// zero at distance 1. At a whole x both parts are therefore 0, and ofNoise(3.0f) is 0.5.
float simplex1(float x) {
    const uint8_t* p = perm().p;
    int i0 = fastFloor(x);
    int i1 = i0 + 1;
    float x0 = x - static_cast<float>(i0);
    float x1 = x0 - 1.0f;
    float t0 = 1.0f - x0 * x0;
    t0 *= t0;
    float n0 = t0 * t0 * grad1(p[i0 & 255], x0);
    float t1 = 1.0f - x1 * x1;
    t1 *= t1;
    float n1 = t1 * t1 * grad1(p[i1 & 255], x1);
    return 0.395f * (n0 + n1);
}

float simplex2(float x, float y) {
    const uint8_t* p = perm().p;
    const float F2 = 0.366025403f;  // (sqrt(3) - 1) / 2
    const float G2 = 0.211324865f;  // (3 - sqrt(3)) / 6
    // Skewing turns the triangles into halves of unit squares, so flooring finds the cell. For
    // (0.8, 0.3) s is about 0.40 and the cell (1, 0); unskewed, the offsets are about 0.01 and
    // 0.51, and as x0 < y0 the middle corner is one step along j.
    float s = (x + y) * F2;
    int i = fastFloor(x + s);
    int j = fastFloor(y + s);
    float t = static_cast<float>(i + j) * G2;
    float x0 = x - (static_cast<float>(i) - t);
    float y0 = y - (static_cast<float>(j) - t);
    int i1 = x0 > y0 ? 1 : 0;
    int j1 = x0 > y0 ? 0 : 1;
    float x1 = x0 - static_cast<float>(i1) + G2, y1 = y0 - static_cast<float>(j1) + G2;
    float x2 = x0 - 1.0f + 2.0f * G2, y2 = y0 - 1.0f + 2.0f * G2;
    int ii = i & 255, jj = j & 255;
    float n = 0.0f;
    float corners[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
    int hashes[3] = {p[ii + p[jj]], p[ii + i1 + p[jj + j1]], p[ii + 1 + p[jj + 1]]};
    for (int c = 0; c < 3; ++c) {
        float tt = 0.5f - corners[c][0] * corners[c][0] - corners[c][1] * corners[c][1];
        if (tt > 0.0f) {
            tt *= tt;
            n += tt * tt * grad2(hashes[c], corners[c][0], corners[c][1]);
        }
    }
    return 40.0f * n;
}

float simplex3(float x, float y, float z) {
    const uint8_t* p = perm().p;
    const float F3 = 1.0f / 3.0f;
    const float G3 = 1.0f / 6.0f;
    float s = (x + y + z) * F3;
    int i = fastFloor(x + s), j = fastFloor(y + s), k = fastFloor(z + s);
    float t = static_cast<float>(i + j + k) * G3;
    float x0 = x - (static_cast<float>(i) - t);
    float y0 = y - (static_cast<float>(j) - t);
    float z0 = z - (static_cast<float>(k) - t);
    int i1, j1, k1, i2, j2, k2;
    // The walk from the first corner to the last steps along the axis with the largest offset
    // first. Offsets 0.5, 0.1, 0.3 give (1, 0, 0) and then (1, 0, 1).
    if (x0 >= y0) {
        if (y0 >= z0) { i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 1; k2 = 0; }
        else if (x0 >= z0) { i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 0; k2 = 1; }
        else { i1 = 0; j1 = 0; k1 = 1; i2 = 1; j2 = 0; k2 = 1; }
    } else {
        if (y0 < z0) { i1 = 0; j1 = 0; k1 = 1; i2 = 0; j2 = 1; k2 = 1; }
        else if (x0 < z0) { i1 = 0; j1 = 1; k1 = 0; i2 = 0; j2 = 1; k2 = 1; }
        else { i1 = 0; j1 = 1; k1 = 0; i2 = 1; j2 = 1; k2 = 0; }
    }
    float c[4][3] = {
        {x0, y0, z0},
        {x0 - i1 + G3, y0 - j1 + G3, z0 - k1 + G3},
        {x0 - i2 + 2.0f * G3, y0 - j2 + 2.0f * G3, z0 - k2 + 2.0f * G3},
        {x0 - 1.0f + 3.0f * G3, y0 - 1.0f + 3.0f * G3, z0 - 1.0f + 3.0f * G3}};
    int ii = i & 255, jj = j & 255, kk = k & 255;
    int h[4] = {p[ii + p[jj + p[kk]]], p[ii + i1 + p[jj + j1 + p[kk + k1]]],
                p[ii + i2 + p[jj + j2 + p[kk + k2]]], p[ii + 1 + p[jj + 1 + p[kk + 1]]]};
    float n = 0.0f;
    for (int q = 0; q < 4; ++q) {
        // Corners whose squared distance is 0.6 or more add nothing.
        float tt = 0.6f - c[q][0] * c[q][0] - c[q][1] * c[q][1] - c[q][2] * c[q][2];
        if (tt > 0.0f) {
            tt *= tt;
            n += tt * tt * grad3(h[q], c[q][0], c[q][1], c[q][2]);
        }
    }
    return 32.0f * n;
}

// Maps -1 to 0, 0 to 0.5 and 1 to 1; the clamp catches values slightly past either end.
float unit(float signedValue) { return ofClamp(signedValue * 0.5f + 0.5f, 0.0f, 1.0f); }

}  // namespace

float ofSignedNoise(float x) { return simplex1(x); }
float ofSignedNoise(float x, float y) { return simplex2(x, y); }
float ofSignedNoise(float x, float y, float z) { return simplex3(x, y, z); }
float ofNoise(float x) { return unit(simplex1(x)); }
float ofNoise(float x, float y) { return unit(simplex2(x, y)); }
float ofNoise(float x, float y, float z) { return unit(simplex3(x, y, z)); }
