#version 150

// CyberWarehouse: a slow glide down the aisle of a neon-lit warehouse at night. Racks of crates line
// the walls, strip lights run along the ceiling, and the polished floor mirrors them. "speed" the
// glide, "zoom" the lens, "colorR", "colorG" and "colorB" the neon. The picture it is drawn over
// tints the haze faintly.
uniform vec2 dimensions;
uniform float time;
uniform float speed;
uniform float zoom;
uniform float colorR;
uniform float colorG;
uniform float colorB;
uniform sampler2D tex;

in vec2 coord;

out vec4 outputColor;

const float kFloor = -1.0;
const float kCeiling = 1.8;
const float kWall = 2.6;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// Ceiling light strips: tubes running across the aisle every few metres.
float ceilingLight(vec2 xz) {
    float z = fract(xz.y / 4.0) * 4.0 - 2.0;
    float tube = exp(-z * z * 40.0) * step(abs(xz.x), 1.8);
    float rail = exp(-xz.x * xz.x * 60.0) * 0.25;
    return tube + rail;
}

vec3 neon() {
    return clamp(vec3(colorR, colorG, colorB), 0.0, 1.0) * 1.6 + 0.05;
}

// The racks on a wall: posts, shelves and crates; y up, z along the aisle.
vec3 rack(vec2 yz, float side) {
    vec2 bay = vec2(floor(yz.y / 2.0), floor((yz.x - kFloor) / 0.9));
    vec2 f = vec2(fract(yz.y / 2.0), fract((yz.x - kFloor) / 0.9));
    float post = step(f.x, 0.04) + step(0.96, f.x);
    float shelf = step(f.y, 0.06);
    float seed = hash12(bay + side * 17.0);
    vec3 crate = mix(vec3(0.05, 0.045, 0.04), vec3(0.12, 0.1, 0.08), seed);
    // Crates fill most bays; some are empty and show the dark wall behind.
    float filled = step(0.25, seed) * step(0.12, f.y) * step(0.08, f.x) * step(f.x, 0.92) * step(f.y, 0.9);
    vec3 color = mix(vec3(0.015), crate, filled);
    color += vec3(0.02) * step(0.47, abs(fract(f.x * 3.0) - 0.5)) * filled;  // crate seams
    color = mix(color, vec3(0.1, 0.11, 0.13), max(post, shelf));
    // Neon signs on a few bays, flickering now and then.
    float sign = step(0.72, hash12(bay + side * 5.0)) * step(1.0, bay.y) * step(bay.y, 2.0);
    float flicker = step(0.08, fract(sin(bay.x * 12.9 + floor(time * 8.0)) * 43758.5));
    float glowLine = exp(-abs(f.y - 0.5) * 30.0) * step(0.15, f.x) * step(f.x, 0.85);
    color += neon() * sign * glowLine * flicker * 1.5;
    return color;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);

    float z = time * speed * 2.0;
    vec3 ro = vec3(0.35 * sin(time * 0.15), 0.1 + 0.05 * sin(time * 0.4), z);
    vec3 rd = normalize(vec3(uv, 0.9 * max(zoom, 0.05)));
    float yaw = 0.12 * sin(time * 0.1);
    rd.xz = mat2(cos(yaw), sin(yaw), -sin(yaw), cos(yaw)) * rd.xz;

    // Nearest of floor, ceiling and the two walls.
    float tFloor = rd.y < 0.0 ? (kFloor - ro.y) / rd.y : 1e4;
    float tCeil = rd.y > 0.0 ? (kCeiling - ro.y) / rd.y : 1e4;
    float tWall = abs(rd.x) > 1e-4 ? (sign(rd.x) * kWall - ro.x) / rd.x : 1e4;
    float tHit = min(min(tFloor, tCeil), tWall);
    vec3 p = ro + rd * tHit;
    vec3 n3 = neon();

    vec3 color;
    if (tHit == tWall) {
        color = rack(p.yz, sign(rd.x));
        // Light pools from the ceiling tubes fall on the racks.
        color *= 0.6 + 2.0 * ceilingLight(vec2(p.x * 0.5, p.z)) * smoothstep(kFloor, kCeiling, p.y);
        color += n3 * 0.04 * smoothstep(0.5, kFloor, p.y);
    } else if (tHit == tCeil) {
        float light = ceilingLight(p.xz);
        color = vec3(0.02, 0.02, 0.025) + mix(vec3(1.0), n3, 0.6) * light * 1.8;
        float beam = step(0.96, fract(p.x * 0.5 + 0.5)) + step(0.97, fract(p.z * 0.25 + 0.3));
        color += vec3(0.03) * beam;
    } else {
        // Polished floor: dark concrete with painted lanes and the ceiling mirrored in it.
        vec2 g = abs(fract(p.xz * vec2(0.5, 0.25)) - 0.5);
        float lane = exp(-abs(abs(p.x) - 1.6) * 40.0);
        color = vec3(0.025, 0.025, 0.03) * (0.8 + 0.4 * hash12(floor(p.xz * 2.0)));
        color += vec3(0.2, 0.16, 0.02) * lane;
        color += vec3(0.01) * step(0.48, max(g.x, g.y));
        vec3 rr = reflect(rd, vec3(0.0, 1.0, 0.0));
        float tr = (kCeiling - p.y) / max(rr.y, 1e-3);
        vec3 q = p + rr * tr;
        float mirrored = ceilingLight(q.xz) * step(abs(q.x), kWall);
        float blur = 1.0 / (1.0 + tr * 0.15);
        color += mix(vec3(1.0), n3, 0.6) * mirrored * 0.5 * blur;
        // Neon haze spilling from the walls onto the floor's edges.
        color += n3 * 0.08 * smoothstep(1.2, kWall, abs(p.x));
    }

    // Haze: the aisle fades into a neon-tinted glow.
    vec3 haze = n3 * 0.18 + vec3(0.01);
    haze *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.15);
    float fog = 1.0 - exp(-tHit * 0.045);
    color = mix(color, haze, fog);
    color += n3 * 0.25 * exp(-length(uv - vec2(0.0, 0.05)) * 6.0) * fog;

    color = 1.0 - exp(-color * 1.6);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
