#version 150

// Triangle Land: a low-poly land seen from above, sliding past. The plane is cut into
// triangles, each flat-shaded by the height of its land: deep water, shallows, sand, meadows,
// rock and snow. `scale` sets the triangles' size, `speed` how fast the land slides and its sea
// rolls. The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform float scale;
uniform float speed;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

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

float height(vec2 p) {
    return noise(p * 0.25) * 0.6 + noise(p * 0.6 + 3.1) * 0.3 + noise(p * 1.5 + 7.7) * 0.1;
}

vec3 land(float h) {
    if (h < 0.38) {
        return mix(vec3(0.02, 0.1, 0.3), vec3(0.05, 0.35, 0.6), h / 0.38);
    }
    if (h < 0.43) {
        return vec3(0.85, 0.78, 0.5);
    }
    if (h < 0.64) {
        return mix(vec3(0.25, 0.6, 0.2), vec3(0.1, 0.4, 0.15), (h - 0.43) / 0.21);
    }
    if (h < 0.76) {
        return vec3(0.45, 0.4, 0.38);
    }
    return vec3(0.95, 0.97, 1.0);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float cells = 6.0 + 10.0 * max(scale, 0.0);
    vec2 p = uv * cells + vec2(time * speed * 0.8, time * speed * 0.3);

    // Skew to a triangular lattice: each unit square holds two triangles.
    const float F = 0.3660254;  // (sqrt(3) - 1) / 2
    const float G = 0.2113249;  // (3 - sqrt(3)) / 6
    vec2 skewed = p + (p.x + p.y) * F;
    vec2 cell = floor(skewed);
    vec2 f = skewed - cell;
    float upper = step(f.y, f.x);
    vec2 c0 = cell;
    vec2 c1 = cell + vec2(upper, 1.0 - upper);
    vec2 c2 = cell + 1.0;
    // The triangle's corners back in the plane.
    vec2 a = c0 - (c0.x + c0.y) * G;
    vec2 b = c1 - (c1.x + c1.y) * G;
    vec2 c = c2 - (c2.x + c2.y) * G;
    float ha = height(a);
    float hb = height(b);
    float hc = height(c);
    float h = (ha + hb + hc) / 3.0;

    // Flat shading from the triangle's slope; water stays flat and glints with the waves.
    float land_ = step(0.38, h);
    vec3 n = normalize(cross(vec3(b - a, (hb - ha) * 4.0 * land_), vec3(c - a, (hc - ha) * 4.0 * land_)));
    n *= sign(n.z);
    vec3 light = normalize(vec3(-0.5, 0.6, 0.7));
    float shade = 0.45 + 0.7 * max(dot(n, light), 0.0);
    vec3 color = land(h) * shade;
    float glint = (1.0 - land_) * pow(0.5 + 0.5 * sin(hash(cell + upper) * 6.28 + time * speed * 2.0), 8.0);
    color += glint * 0.25 * vec3(0.7, 0.9, 1.0);

    // Thin edges between the triangles.
    float edgeX = upper > 0.5 ? min(f.y, 1.0 - f.x) : min(f.x, 1.0 - f.y);
    float edge = min(abs(f.x - f.y), edgeX);
    color *= mix(0.7, 1.0, smoothstep(0.0, 0.04, edge));
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
