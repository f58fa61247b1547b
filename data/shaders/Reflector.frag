#version 150

// Reflector: a turning glass polyhedron with a glowing sphere inside. Light is traced into the
// glass (bent by `refr_index`) and reflected off its inner walls up to `max_bounces` times;
// `poly_type` picks the solid (2 cube, 3 octahedron, 4 dodecahedron, 5 icosahedron), `poly_zoom`
// how near it stands, `inner_sphere` the size of the core and `rotation_speed` how fast it all
// turns. The surroundings are a studio of light bands. The input picture tints faintly.
uniform sampler2D tex;
uniform float rotation_speed;
uniform float poly_zoom;
uniform float inner_sphere;
uniform float refr_index;
uniform int max_bounces;
uniform int poly_type;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int MAX_BOUNCES = 10;

// Face normals of the solids (unit length), one of each opposite pair: cube 0..2, octahedron 3..6,
// dodecahedron 7..12, icosahedron 13..22.
const vec3 NORMALS[23] = vec3[23](
    vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0),
    vec3(0.5773503, 0.5773503, 0.5773503), vec3(-0.5773503, 0.5773503, 0.5773503),
    vec3(0.5773503, -0.5773503, 0.5773503), vec3(0.5773503, 0.5773503, -0.5773503),
    vec3(0.0, 0.5257311, 0.8506508), vec3(0.0, -0.5257311, 0.8506508), vec3(0.5257311, 0.8506508, 0.0),
    vec3(-0.5257311, 0.8506508, 0.0), vec3(0.8506508, 0.0, 0.5257311), vec3(-0.8506508, 0.0, 0.5257311),
    vec3(0.5773503, 0.5773503, 0.5773503), vec3(-0.5773503, 0.5773503, 0.5773503),
    vec3(0.5773503, -0.5773503, 0.5773503), vec3(0.5773503, 0.5773503, -0.5773503),
    vec3(0.0, 0.3568221, 0.9341724), vec3(0.0, -0.3568221, 0.9341724), vec3(0.3568221, 0.9341724, 0.0),
    vec3(-0.3568221, 0.9341724, 0.0), vec3(0.9341724, 0.0, 0.3568221), vec3(-0.9341724, 0.0, 0.3568221));

int firstNormal;
int normalCount;

// sin(x) by a parabola per half wave, bent once more towards the sine.
float wave(float x) {
    float u = fract(x * 0.15915494 + 0.5) - 0.5;
    float y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

vec3 environment(vec3 d) {
    // sin(5 * atan(z, x)) straight from the direction: the imaginary part of (x + iz)^5.
    vec2 h = d.xz * inversesqrt(max(dot(d.xz, d.xz), 1e-8));
    float c2 = h.x * h.x;
    float s2 = h.y * h.y;
    float around = h.y * (5.0 * c2 * c2 - 10.0 * c2 * s2 + s2 * s2);
    float bands = smoothstep(0.85, 1.0, wave(d.y * 9.0 + time * 0.5)) + smoothstep(0.92, 1.0, around);
    vec3 sky = mix(vec3(0.02, 0.02, 0.06), vec3(0.1, 0.05, 0.2), d.y * 0.5 + 0.5);
    float l = max(dot(d, vec3(0.5050763, 0.8081220, -0.3030458)), 0.0);
    l *= l;
    l *= l * l;
    float l8 = l * l;
    l = l8 * l8;
    l *= l * l8;  // ^40
    vec3 lamp = vec3(1.0, 0.9, 0.8) * l * 3.0;
    return sky + bands * mix(vec3(0.2, 0.6, 1.0), vec3(1.0, 0.3, 0.6), d.x * 0.5 + 0.5) + lamp;
}

// The solid's slabs: returns the entry (x) and exit (y) distance along the ray and the normals
// of the entry and exit faces.
vec2 traceSolid(vec3 ro, vec3 rd, out vec3 enterNormal, out vec3 exitNormal) {
    float tNear = -1e9;
    float tFar = 1e9;
    enterNormal = vec3(0.0, 1.0, 0.0);
    exitNormal = vec3(0.0, 1.0, 0.0);
    for (int i = 0; i < 10; i++) {
        if (i >= normalCount) {
            break;
        }
        vec3 n = NORMALS[firstNormal + i];
        float o = dot(ro, n);
        float d = dot(rd, n);
        float s = abs(d) < 1e-6 ? 1e-6 : d;
        float t1 = (-1.0 - o) / s;
        float t2 = (1.0 - o) / s;
        float sgn = s > 0.0 ? 1.0 : -1.0;
        if (min(t1, t2) > tNear) {
            tNear = min(t1, t2);
            enterNormal = -n * sgn;
        }
        if (max(t1, t2) < tFar) {
            tFar = max(t1, t2);
            exitNormal = n * sgn;
        }
    }
    return vec2(tNear, tFar);
}

float traceSphere(vec3 ro, vec3 rd, float radius) {
    float b = dot(ro, rd);
    float c = dot(ro, ro) - radius * radius;
    float h = b * b - c;
    if (h < 0.0) {
        return -1.0;
    }
    return -b - sqrt(h);
}

mat3 turn(float t) {
    float a = t;
    float b = t * 0.7;
    mat3 ry = mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a));
    mat3 rx = mat3(1.0, 0.0, 0.0, 0.0, cos(b), sin(b), 0.0, -sin(b), cos(b));
    return ry * rx;
}

void main() {
    int kind = clamp(poly_type, 2, 5);
    firstNormal = kind == 2 ? 0 : (kind == 3 ? 3 : (kind == 4 ? 7 : 13));
    normalCount = kind == 2 ? 3 : (kind == 3 ? 4 : (kind == 4 ? 6 : 10));
    int bounces = clamp(max_bounces, 0, MAX_BOUNCES);

    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    mat3 m = turn(time * rotation_speed);
    vec3 ro = m * vec3(0.0, 0.0, -1.2 - 1.2 * max(poly_zoom, 0.1));
    vec3 rd = m * normalize(vec3(uv, 1.0));

    vec3 nIn;
    vec3 nOut;
    vec2 hit = traceSolid(ro, rd, nIn, nOut);
    vec3 color = environment(rd) * 0.6;
    float sphereRadius = 0.45 * inner_sphere;
    float eta = clamp(refr_index, 0.3, 3.0);
    if (hit.x < hit.y && hit.y > 0.0) {
        vec3 p = ro + rd * hit.x;
        float cosi = max(dot(-rd, nIn), 0.0);
        float grazing = (1.0 - cosi) * (1.0 - cosi);
        float fresnel = 0.04 + 0.96 * grazing * grazing * (1.0 - cosi);
        color = environment(reflect(rd, nIn)) * fresnel;
        vec3 d = refract(rd, nIn, 1.0 / (1.0 + eta * 0.5));
        vec3 throughput = vec3(1.0 - fresnel) * vec3(0.9, 0.95, 1.0);
        vec3 coreAt = vec3(0.0, 1.0, 0.0);
        vec3 coreDir = vec3(0.0, 0.0, 1.0);
        vec3 coreLight = vec3(0.0);
        for (int b = 0; b <= MAX_BOUNCES; b++) {
            float ts = sphereRadius > 0.01 ? traceSphere(p, d, sphereRadius) : -1.0;
            vec3 n0;
            vec3 n1;
            vec2 inside = traceSolid(p + d * 1e-3, d, n0, n1);
            float wall = inside.y + 1e-3;
            if (ts > 0.0 && ts < wall) {
                // The core is met: it is lit after the walk (lighting it here would cost every bounce).
                coreAt = p + d * ts;
                coreDir = d;
                coreLight = throughput;
                throughput = vec3(0.0);
                break;
            }
            p += d * wall;
            // Light escaping through the wall, and the part reflected back inside.
            float c = max(dot(d, n1), 0.0);
            float f = 0.1 + 0.9 * (1.0 - c) * (1.0 - c) * (1.0 - c);
            vec3 out_ = refract(d, -n1, 1.0 + eta * 0.5);
            if (dot(out_, out_) > 0.0) {
                color += throughput * (1.0 - f) * environment(out_);
            } else {
                f = 1.0;
            }
            throughput *= f * vec3(0.85, 0.9, 1.0);
            d = reflect(d, -n1);
            if (b >= bounces) {
                break;
            }
        }
        vec3 sn = normalize(coreAt);
        float glow = 1.0 - max(dot(-coreDir, sn), 0.0);
        vec3 core = 0.5 + 0.5 * cos(6.2831853 * (vec3(0.0, 0.33, 0.67) + coreAt.y * 0.5 + time * 0.1));
        color += coreLight * (core * (0.6 + 0.8 * glow * glow) + environment(reflect(coreDir, sn)) * 0.3);
        // Edges of the facets light up.
        float edgeCount = 0.0;
        vec3 entry = ro + rd * hit.x;
        for (int i = 0; i < 10; i++) {
            if (i >= normalCount) {
                break;
            }
            float o = abs(dot(entry, NORMALS[firstNormal + i]));
            edgeCount += smoothstep(0.97, 1.0, o);
        }
        color += vec3(0.8, 0.9, 1.0) * smoothstep(1.5, 2.0, edgeCount) * 0.5;
    }
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.3);
    outputColor = vec4(color, 1.0);
}
