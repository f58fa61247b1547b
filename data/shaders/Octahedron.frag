#version 150

// Octahedron: a turning crystal octahedron with glowing edges, its faces shaded in cool
// iridescent tones. The canvas is cleared to transparent before each pass; with
// `enableBackground` off only the crystal and its glow are drawn (the rest stays transparent),
// with it on a dark starry backdrop fills the picture. The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform int enableBackground;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const vec3 FACES[4] = vec3[4](vec3(1.0, 1.0, 1.0), vec3(-1.0, 1.0, 1.0), vec3(1.0, -1.0, 1.0), vec3(1.0, 1.0, -1.0));

mat3 turn(float t) {
    float a = t * 0.5;
    float b = t * 0.31 + 0.4;
    mat3 ry = mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a));
    mat3 rx = mat3(1.0, 0.0, 0.0, 0.0, cos(b), sin(b), 0.0, -sin(b), cos(b));
    return ry * rx;
}

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    mat3 m = turn(time);
    vec3 ro = m * vec3(0.0, 0.0, -3.2);
    vec3 rd = m * normalize(vec3(uv, 1.3));

    // The octahedron |x|+|y|+|z| <= 1 as four slabs.
    float tNear = -1e9;
    float tFar = 1e9;
    vec3 normal = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        vec3 n = FACES[i] / 1.7320508;
        float o = dot(ro, n);
        float d = dot(rd, n);
        float s = abs(d) < 1e-6 ? 1e-6 : d;
        float t1 = (-0.5773503 - o) / s;
        float t2 = (0.5773503 - o) / s;
        if (min(t1, t2) > tNear) {
            tNear = min(t1, t2);
            normal = -n * sign(s);
        }
        tFar = min(tFar, max(t1, t2));
    }

    vec3 color = vec3(0.0);
    float coverage = 0.0;
    if (tNear < tFar && tFar > 0.0) {
        vec3 p = ro + rd * tNear;
        // Edges: where two faces meet, the point lies near two slab bounds at once.
        vec3 ap = abs(p);
        float edge = min(min(ap.x, ap.y), ap.z);
        float glowEdge = exp(-edge * 30.0);
        vec3 light = normalize(vec3(0.4, 0.7, -0.5));
        float diffuse = max(dot(normal, light), 0.0);
        float spec = pow(max(dot(reflect(rd, normal), light), 0.0), 30.0);
        float facing = abs(dot(normal, rd));
        vec3 iris = 0.5 + 0.5 * cos(6.2831853 * (facing * 0.8 + dot(normal, vec3(0.2, 0.3, 0.1)) + time * 0.05 + vec3(0.55, 0.65, 0.8)));
        color = iris * (0.25 + 0.6 * diffuse) + vec3(spec) + vec3(0.6, 0.85, 1.0) * glowEdge * 1.2;
        coverage = 1.0;
    }
    // A halo round the crystal.
    float halo = exp(-max(length(uv) - 0.25, 0.0) * 6.0) * 0.35;
    vec3 haloColor = vec3(0.3, 0.5, 1.0) * halo;
    if (enableBackground != 0) {
        vec3 back = mix(vec3(0.02, 0.01, 0.06), vec3(0.06, 0.02, 0.1), coord.y);
        vec2 cell = floor(coord * dimensions / 3.0);
        back += vec3(step(0.996, hash(cell)) * (0.5 + 0.5 * sin(time * 3.0 + hash(cell + 1.0) * 20.0)));
        color = mix(back + haloColor, color, coverage);
        coverage = 1.0;
    } else {
        color += haloColor * (1.0 - coverage);
        coverage = max(coverage, halo);
    }
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), coverage);
}
