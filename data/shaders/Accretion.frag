#version 150

// Accretion: a black hole with a glowing, swirling accretion disk whose light is bent around
// the hole, so the far side of the disk shows above and below the shadow, over lensed stars.
// The disk's inner edge runs white-hot, its outer parts cool to deep orange; the side that
// rushes towards the viewer is the brighter. brightness scales the light of the disk.
uniform sampler2D tex;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

// sin(x) by a parabola per half wave, bent once more towards the sine.
vec3 wave(vec3 x) {
    vec3 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec3 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

// The disk turns faster near the hole, so its bands wind tighter as time runs: after a minute they
// would blur into moire. Two layers whose winding restarts in turn, each faded out as it restarts,
// keep the bands between freshly wound and WindPeriod seconds of winding.
const float WindPeriod = 20.0;

float bandsAt(float r, float a, float t) {
    float swirl = a + t * 3.2 / (r * sqrt(r));
    vec3 w = wave(vec3(r * 5.0 + swirl * 3.0, r * 13.0 - swirl * 5.0 + 1.3, swirl * 2.0 + r * 3.0));
    return (0.55 + 0.25 * w.x + 0.2 * w.y) * (0.7 + 0.3 * w.z);
}

// The disk's emission at a point of its plane: hot near the inner edge, in swirling bands.
vec3 diskLight(vec2 h, vec2 heading) {
    float r = max(length(h), 1.0);
    float a = atan(h.y, h.x);
    float phase = fract(time / WindPeriod);
    float bands = mix(bandsAt(r, a, fract(phase + 0.5) * WindPeriod), bandsAt(r, a, phase * WindPeriod),
                      1.0 - abs(2.0 * phase - 1.0));
    float x = 1.6 / r;
    float heat = x * x * sqrt(sqrt(x));
    float edge = smoothstep(1.6, 1.9, r) * smoothstep(6.5, 4.5, r);
    // Doppler: the side moving towards the viewer is brighter.
    vec2 velocity = vec2(-h.y, h.x) / r;
    float doppler = 1.0 + 0.7 * dot(velocity, -heading);
    vec3 color = mix(vec3(1.0, 0.35, 0.08), vec3(1.0, 0.85, 0.6), heat);
    return color * heat * bands * edge * doppler * 4.5;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);

    float orbit = time * 0.05;
    float tilt = 0.18 + 0.05 * sin(time * 0.1);
    vec3 ro = vec3(sin(orbit), tilt, -cos(orbit)) * 11.0;
    vec3 forward = normalize(-ro);
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), forward));
    vec3 up = cross(forward, right);
    vec3 rd = normalize(forward * 1.6 + right * uv.x + up * uv.y);

    // March the bent ray; the points where it pierces the disk's plane are kept (the nearest
    // three: in front, behind the hole and the thin ring of light that circles it once) and lit
    // after the march.
    vec3 pos = ro;
    vec3 dir = rd;
    vec2 hit1 = vec2(0.0), hit2 = vec2(0.0), hit3 = vec2(0.0);  // where, in the disk's plane
    vec2 dir1 = vec2(0.0), dir2 = vec2(0.0), dir3 = vec2(0.0);  // the ray's heading there
    int crossings = 0;
    bool swallowed = false;
    for (int i = 0; i < 28; i++) {
        float r = length(pos);
        if (r < 1.0) {
            swallowed = true;
            break;
        }
        // Leaving, and beyond the disk's rim: nothing more to meet, and the little bending left
        // does not show in the stars.
        if (r > 6.6 && dot(pos, dir) > 0.0) break;
        float stepLen = clamp((r - 1.0) * 0.5, 0.1, 2.2);
        // Bend the ray towards the hole.
        dir = normalize(dir - pos / (r * r * r) * 1.1 * stepLen);
        vec3 next = pos + dir * stepLen;
        if (pos.y * next.y < 0.0) {
            vec2 h = mix(pos.xz, next.xz, pos.y / (pos.y - next.y));
            if (crossings == 0) {
                hit1 = h;
                dir1 = dir.xz;
            } else if (crossings == 1) {
                hit2 = h;
                dir2 = dir.xz;
            } else if (crossings == 2) {
                hit3 = h;
                dir3 = dir.xz;
            }
            crossings++;
        }
        pos = next;
    }

    // Nearer crossings cover the farther ones.
    vec3 light = vec3(0.0);
    float cover = 0.0;
    vec3 e = crossings > 0 ? diskLight(hit1, dir1) : vec3(0.0);
    light += e;
    cover += clamp(length(e) * 0.6, 0.0, 0.9);
    e = crossings > 1 ? diskLight(hit2, dir2) : vec3(0.0);
    light += (1.0 - cover) * e;
    cover += (1.0 - cover) * clamp(length(e) * 0.6, 0.0, 0.9);
    e = crossings > 2 ? diskLight(hit3, dir3) : vec3(0.0);
    light += (1.0 - cover) * e;
    cover += (1.0 - cover) * clamp(length(e) * 0.6, 0.0, 0.9);

    vec3 color = light * brightness / 400.0;
    if (!swallowed) {
        // Stars behind, seen along the bent ray.
        vec2 sky = vec2(atan(dir.z, dir.x), asin(clamp(dir.y, -1.0, 1.0))) * 40.0;
        vec3 cell = vec3(floor(sky), 5.0);
        vec2 offset = vec2(hash(cell + 1.0), hash(cell + 2.0)) * 0.6 + 0.2;
        float star = step(0.9, hash(cell)) * smoothstep(0.12, 0.0, length(fract(sky) - offset));
        color += (1.0 - cover) * vec3(0.8, 0.85, 1.0) * star * (0.4 + 0.6 * hash(cell + 3.0));
    }
    // A faint glow of the disk over everything.
    color += (swallowed ? 0.2 : 1.0) * vec3(1.0, 0.45, 0.15) * 0.05 * brightness / 400.0 / (dot(uv, uv) * 8.0 + 0.3);
    color = 1.0 - exp(-color * 1.4);
    color += texture(tex, coord).rgb * 0.02;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
