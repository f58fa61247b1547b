#version 150

// Warp: marbled noise folded through itself, the classic domain warp. `amount` sets how hard
// the noise bends itself, `noiseScale` its size, `warpSpeed` how fast it churns, `complexity` the
// number of octaves (1 to 6, fractional parts fading in), `direction` a drift across the picture,
// `colorOffset` turns the colours, `colormapType` picks the colour map (0 the default violet-gold,
// 1 rainbow, 2 grey, 3 fire) and `edgeSoftness` how soft the marble's veins are. The input picture
// tints faintly.
uniform sampler2D tex;
uniform float amount;
uniform float time;
uniform vec2 dimensions;
uniform float noiseScale;
uniform float warpSpeed;
uniform float colorOffset;
uniform float complexity;
uniform vec2 direction;
uniform int colormapType;
uniform float edgeSoftness;

in vec2 coord;

out vec4 outputColor;

const int MAX_OCTAVES = 6;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

float fbm(vec2 p, float octaves) {
    float v = 0.0;
    float a = 0.5;
    float norm = 0.0;
    for (int i = 0; i < MAX_OCTAVES; i++) {
        float w = clamp(octaves - float(i), 0.0, 1.0);
        if (w <= 0.0) {
            break;
        }
        v += a * w * noise(p);
        norm += a * w;
        p = mat2(1.6, 1.2, -1.2, 1.6) * p + 7.3;
        a *= 0.5;
    }
    return v / max(norm, 1e-3);
}

vec3 colormap(float v, int type) {
    v = fract(v);
    if (type == 1) {
        return 0.5 + 0.5 * cos(6.2831853 * (v + vec3(0.0, 0.33, 0.67)));
    }
    if (type == 2) {
        float g = 0.5 + 0.5 * cos(6.2831853 * v);
        return vec3(g);
    }
    if (type == 3) {
        float h = 0.5 + 0.5 * cos(6.2831853 * v);
        return clamp(vec3(h * 1.6, h * h * 1.2, h * h * h * 0.9), 0.0, 1.0);
    }
    return 0.5 + 0.5 * cos(6.2831853 * (v + vec3(0.55, 0.65, 0.9)) * vec3(1.0, 1.0, 0.8));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time * warpSpeed * 0.15;
    float octaves = clamp(complexity, 1.0, float(MAX_OCTAVES));
    vec2 p = uv * 1.6 * noiseScale - direction * time * 0.3;

    vec2 q = vec2(fbm(p + vec2(0.0, t), octaves), fbm(p + vec2(5.2, 1.3 - t), octaves));
    vec2 r = vec2(fbm(p + 3.0 * amount * q + vec2(1.7, 9.2) + t * 0.7, octaves),
                  fbm(p + 3.0 * amount * q + vec2(8.3, 2.8) - t * 0.5, octaves));
    float f = fbm(p + 3.0 * amount * r, octaves);

    // Veins: the bands of the warped field, sharper as the edges harden.
    float bands = f * 2.0 + length(q) * 0.6 + colorOffset;
    vec3 color = colormap(bands, colormapType);
    float vein = abs(fract(f * 4.0) - 0.5) * 2.0;
    color *= mix(0.55, 1.0, smoothstep(0.0, 0.08 * max(edgeSoftness, 0.05), vein));
    color *= 0.5 + 0.8 * f;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
