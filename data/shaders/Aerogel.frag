#version 150

// Aerogel: a slab of frozen smoke held against warm light. The block scatters blue where it is
// thin and lets amber light through where the backlight shines behind it; slow currents move
// inside it. The picture is marched through a few slices of the block. The input picture tints
// the backlight faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kSlices = 14;

float hash13(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

float noise3(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash13(i), hash13(i + vec3(1, 0, 0)), f.x),
                   mix(hash13(i + vec3(0, 1, 0)), hash13(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash13(i + vec3(0, 0, 1)), hash13(i + vec3(1, 0, 1)), f.x),
                   mix(hash13(i + vec3(0, 1, 1)), hash13(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

// Rounded box distance: the block of gel.
float block(vec3 p) {
    vec3 q = abs(p) - vec3(0.95, 0.55, 0.35);
    return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0) - 0.12;
}

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time;

    // Backlight: a warm lamp behind the block, a cool room around it.
    vec2 lamp = vec2(0.25 * sin(t * 0.13), 0.12 + 0.06 * cos(t * 0.17));
    float lampGlow = exp(-length(uv - lamp) * 4.0);
    vec3 back = mix(vec3(0.015, 0.02, 0.04), vec3(0.05, 0.06, 0.09), 1.0 - coord.y);
    back += vec3(1.0, 0.55, 0.22) * lampGlow * 0.9;
    back *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);

    // Ray from the camera through the pixel; the block turns slowly.
    vec3 ro = vec3(0.0, 0.0, -3.6);
    vec3 rd = normalize(vec3(uv, 1.6));
    mat2 yaw = rot(0.5 + 0.45 * sin(t * 0.11));
    mat2 pitch = rot(0.35 + 0.2 * sin(t * 0.07 + 1.0));

    float transmit = 1.0;
    vec3 scatter = vec3(0.0);
    float zNear = 2.45, zFar = 4.75;
    float stepLen = (zFar - zNear) / float(kSlices);
    // A per-pixel offset of the slices hides their edges as fine grain.
    float dither = hash13(vec3(coord * dimensions, 7.0));
    for (int i = 0; i < kSlices; i++) {
        vec3 p = ro + rd * (zNear + (float(i) + dither) * stepLen);
        p.xz = yaw * p.xz;
        p.yz = pitch * p.yz;
        float d = block(p);
        if (d > 0.0) continue;
        // Density: mostly even, with faint drifting wisps and a softer skin.
        vec3 q = p * 2.2 + vec3(t * 0.05, -t * 0.04, t * 0.03);
        float wisp = noise3(q) * 0.65 + noise3(q * 2.3 + 4.0) * 0.35;
        float density = (0.55 + 0.9 * wisp) * smoothstep(0.0, -0.05, d);
        float absorb = exp(-density * stepLen * 1.1);
        // Blue sky-like scattering, brighter towards the lamp.
        vec3 light = vec3(0.3, 0.5, 1.0) * (0.35 + 1.6 * lampGlow) + vec3(0.6, 0.75, 1.0) * wisp * 0.15;
        scatter += transmit * (1.0 - absorb) * light;
        transmit *= absorb;
    }
    // Light through the gel turns warmer, as red passes more easily than blue.
    vec3 passed = back * pow(vec3(transmit), vec3(0.55, 0.8, 1.25));
    vec3 color = passed + scatter * 0.75;
    color = 1.0 - exp(-color * 1.5);
    color = pow(color, vec3(0.9));
    outputColor = vec4(color, 1.0);
}
