#version 150

// MarbleFlow: polished marble whose veins flow like slow ink. A twice domain-warped noise field
// carves the stone into cloudy layers crossed by bright veins. "scale" zooms the stone, "warp" how
// strongly the layers fold into one another, "hueShift" turns the stone's colours, "brightness"
// lifts the polish. The input picture tints the stone faintly.
uniform sampler2D tex;
uniform float scale;
uniform float warp;
uniform float hueShift;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), f.x),
               mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), f.x), f.y);
}

float fbm(vec2 p) {
    const mat2 m = mat2(0.8, 0.6, -0.6, 0.8);
    float v = 0.0;
    float a = 0.5;
    for (int i = 0; i < 5; i++) {
        v += a * noise(p);
        p = m * p * 2.02;
        a *= 0.5;
    }
    return v;
}

vec3 hueRotate(vec3 c, float a) {
    const vec3 k = vec3(0.57735);
    float ca = cos(a);
    return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 p = (coord - 0.5) * vec2(aspect, 1.0) * max(scale, 0.05) * 2.0;
    float t = time * 0.08;

    vec2 q = vec2(fbm(p + vec2(0.0, t)), fbm(p + vec2(5.2, 1.3) - t));
    vec2 r = vec2(fbm(p + 3.5 * warp * q + vec2(1.7, 9.2) + t * 1.5),
                  fbm(p + 3.5 * warp * q + vec2(8.3, 2.8) - t * 1.2));
    float f = fbm(p + 3.0 * warp * r);

    // Veins: thin bright lines where a slanted wave crosses the warped field's contours.
    float wave = sin((p.x + p.y * 0.6) * 1.5 + f * 9.0 + length(r) * 4.0);
    float vein = pow(1.0 - abs(wave), 10.0);
    float fine = pow(1.0 - abs(sin(f * 26.0 + q.x * 6.0)), 24.0) * 0.2;

    vec3 deep = vec3(0.05, 0.12, 0.16);
    vec3 cloud = vec3(0.55, 0.6, 0.62);
    vec3 cream = vec3(0.93, 0.88, 0.8);
    vec3 stone = mix(deep, cloud, smoothstep(0.2, 0.8, f));
    stone = mix(stone, cream, smoothstep(0.35, 0.95, length(q) * f * 1.4));
    stone = mix(stone, vec3(0.75, 0.5, 0.35), 0.3 * smoothstep(0.5, 1.0, r.y));
    vec3 veinColor = vec3(1.0, 0.85, 0.55);
    vec3 color = stone + veinColor * (vein * 0.8 + fine);

    color = hueRotate(color, hueShift * 6.2831853);
    color = max(color, 0.0) * brightness * 0.7;

    // Polish: a broad soft highlight sweeping slowly over the slab.
    vec2 c = coord - vec2(0.3 + 0.2 * sin(time * 0.1), 0.75);
    color += vec3(0.08) * exp(-dot(c, c) * 4.0) * brightness;

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color = 1.0 - exp(-color * 1.3);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
