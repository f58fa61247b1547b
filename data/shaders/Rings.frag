#version 150

// Rings: concentric rings in `color` drifting outwards from the centre like a signal, broken
// into arcs that turn in alternate directions. `ringCount` rings span the picture's half height,
// each `ringSize` pixels thick (at 360 rows). The input picture tints faintly.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float ringSize;
uniform int ringCount;
uniform vec3 color;

in vec2 coord;

out vec4 outputColor;

float hash(float x) {
    return fract(sin(x * 127.1) * 43758.5453);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float count = float(clamp(ringCount, 1, 100));
    float r = length(uv) * 2.0;  // 1 at the top and bottom edges
    float a = atan(uv.y, uv.x) / 6.2831853;

    // Rings drift outwards; each has its own index for its arcs and brightness.
    float spacing = 1.0 / count;
    float drift = time * 0.05;
    float pos = (r - drift) / spacing;
    float index = floor(pos + 0.5);
    float centreR = (index * spacing) + drift;
    // A ring is never thicker than the gap it sits in.
    float halfWidth = min(max(ringSize, 0.1) * 0.5 / 180.0, spacing * 0.4);
    float d = abs(r - centreR);
    float pixel = 2.0 / max(dimensions.y, 1.0);
    float ring = smoothstep(halfWidth + pixel, halfWidth - pixel * 0.5, d);
    float glow = exp(-d / (halfWidth + pixel) * 1.5) * 0.35;

    // Arcs: each ring is cut into a few arcs that spin, alternately clockwise and anticlockwise.
    float h = hash(index);
    float arcs = 1.0 + floor(h * 4.0);
    float direction = mod(index, 2.0) < 0.5 ? 1.0 : -1.0;
    float arcPos = fract((a + direction * time * (0.03 + 0.05 * h) + h) * arcs);
    float arc = smoothstep(0.0, 0.02, arcPos) * smoothstep(0.85, 0.8 - 0.3 * h, arcPos);
    float fadeIn = smoothstep(0.0, 0.15, centreR) * smoothstep(1.9, 1.2, centreR);
    float pulse = 0.65 + 0.35 * sin(time * 2.0 - index * 0.8);

    vec3 tint = color * (0.85 + 0.3 * h);
    vec3 result = tint * (ring * arc + glow * (0.3 + 0.7 * arc)) * fadeIn * pulse;
    result += color * 0.08 * exp(-r * 3.0);
    result *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(result, 0.0, 1.0), 1.0);
}
