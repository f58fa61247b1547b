#version 150

// Companions: two stars circling each other, joined by a stream of light, over a glowing nebula
// that stretches away like a plane seen in perspective. position places the pair; the nebula is
// fractal noise (octaves, lacunarity, gain) folded into itself by domainWarp and scaled by zoom.
// focusPull moves the focus from the stars (sharp stars, soft nebula) to the nebula (soft,
// blooming stars, sharp nebula). glowColor tints the second star and the light it casts, its
// alpha is the strength of that glow.
uniform sampler2D tex;
uniform vec2 position;
uniform float time;
uniform vec2 dimensions;
uniform float zoom;
uniform int octaves;
uniform float lacunarity;
uniform float gain;
uniform float focusPull;
uniform float brightness;
uniform float hueShift;
uniform float domainWarp;
uniform float perspective;
uniform vec4 glowColor;
uniform float saturation;
uniform float vignette;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

// Fractal noise; the octaves past the first lose weight as the focus leaves the nebula.
float fbm(vec2 p, float sharpness) {
    int count = clamp(octaves, 1, 8);
    float sum = 0.0;
    float amp = 0.5;
    float norm = 0.0;
    for (int i = 0; i < 8; i++) {
        if (i >= count) break;
        float weight = i == 0 ? 1.0 : sharpness;
        sum += amp * weight * noise(p);
        norm += amp * weight;
        p = mat2(0.8, 0.6, -0.6, 0.8) * p * lacunarity + vec2(1.7, 9.2);
        amp *= min(gain * 2.0, 0.85);
    }
    return sum / max(norm, 0.001);
}

vec3 hue(float h) {
    return 0.5 + 0.5 * cos(TAU * (h + vec3(0.0, 0.33, 0.67)));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    vec2 center = vec2((position.x - 0.5) * aspect, position.y - 0.5);

    // The nebula lies on a plane tilted away from the viewer.
    float tilt = 1.0 / max(0.6 + (0.5 - uv.y) * (perspective - 0.5) * 0.8, 0.2);
    vec2 p = vec2(uv.x * tilt, uv.y * tilt + time * 0.03) * 3.0 / max(zoom, 0.05);
    float sharpness = clamp(focusPull * 0.6 + 0.2, 0.0, 1.0);
    vec2 warp = vec2(fbm(p + vec2(0.0, time * 0.05), sharpness), fbm(p + vec2(5.2, 1.3) - time * 0.04, sharpness));
    float n = fbm(p + domainWarp * (warp - 0.5) * 2.0, sharpness);
    float detail = smoothstep(0.3, 0.8, n);
    detail *= detail;

    // The pair, circling their common centre.
    float orbit = time * 0.6;
    vec2 axis = vec2(cos(orbit), sin(orbit) * 0.6) * 0.13;
    vec2 starA = center + axis;
    vec2 starB = center - axis * 1.3;
    float dA = length(uv - starA);
    float dB = length(uv - starB);
    vec2 ab = starB - starA;
    float along = clamp(dot(uv - starA, ab) / dot(ab, ab), 0.0, 1.0);
    float dStream = length(uv - starA - ab * along) + 0.02 * sin(along * 12.0 - time * 3.0);

    vec3 glow = glowColor.rgb * glowColor.a;
    vec3 nebula = mix(hue(hueShift + 0.6), hue(hueShift + 0.95), smoothstep(0.4, 0.9, warp.x)) * detail * 1.5;
    nebula = mix(nebula, nebula * vec3(0.6, 0.7, 1.0), 1.0 - detail);
    // The stars light the nebula around them.
    float lightA = 0.08 / (dA * dA * 6.0 + 0.08);
    float lightB = 0.08 / (dB * dB * 6.0 + 0.08);
    vec3 color = nebula * (0.35 + lightA * vec3(0.8, 0.9, 1.0) + lightB * (0.4 + glow));

    float soft = 0.004 + 0.02 * clamp(focusPull, 0.0, 2.0);
    color += vec3(0.85, 0.92, 1.0) * soft * 0.4 / (dA * dA + soft * 0.5);
    color += (vec3(1.0, 0.9, 0.8) * 0.4 + glow) * soft * 0.4 / (dB * dB + soft * 0.5);
    color += glow * 0.004 / (dStream * dStream + 0.001) * 0.3;

    // Faint stars far behind.
    vec2 cellId = floor(uv * 60.0);
    float star = step(0.97, hash(cellId)) * smoothstep(0.25, 0.0, length(fract(uv * 60.0) - 0.5));
    color += vec3(0.8, 0.85, 1.0) * star * (1.0 - detail) * 0.6;

    color *= brightness;
    float grey = dot(color, vec3(0.299, 0.587, 0.114));
    color = mix(vec3(grey), color, saturation);
    color *= 1.0 - vignette * smoothstep(0.3, 0.9, length(uv / vec2(aspect, 1.0)) * 1.2);
    color = 1.0 - exp(-max(color, 0.0) * 1.2);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
