#version 150

// Vortex Cubes: a lattice of cubes wound into a vortex that turns and streams past. "shape" runs
// from rounded (0.5) to sharp cubes (1), "spacing" sets the gap between them. The input picture
// tints faintly.
uniform sampler2D tex;
uniform float time;
uniform float shape;
uniform float spacing;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// sin(x) by a parabola per half wave, bent once more towards the sine: the turns of the march
// at a fraction of the cost of true sines and cosines.
vec2 wave(vec2 x) {
    vec2 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec2 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

// Turns v by the angle whose cosine and sine are cs.
vec2 turn(vec2 v, vec2 cs) {
    return vec2(v.x * cs.x - v.y * cs.y, v.x * cs.y + v.y * cs.x);
}

float sceneDistance(vec3 p, out vec3 cellId) {
    // The vortex: the lattice turns more the further it lies.
    vec2 vortex = wave(vec2(p.z * 0.12 + time * 0.2) + vec2(1.5707963, 0.0));
    p.xy = turn(p.xy, vortex);
    p.z += time * 1.5;
    cellId = floor(p + 0.5);
    vec3 q = fract(p + 0.5) - 0.5;
    vec2 spin = wave(vec2(time * 0.7 + cellId.z * 0.5) + vec2(1.5707963, 0.0));
    q.xy = turn(q.xy, spin);
    float half_ = clamp(0.5 - spacing, 0.02, 0.49);
    float round_ = half_ * (1.0 - clamp(shape, 0.5, 1.0)) * 1.8;
    vec3 d = abs(q) - (half_ - round_);
    float box = length(max(d, 0.0)) + min(max(d.x, max(d.y, d.z)), 0.0) - round_;
    // Keep a bore open along the axis: the cubes line the walls of the vortex.
    return max(box, 1.2 - length(p.xy));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    vec3 ro = vec3(0.0);
    vec3 rd = normalize(vec3(uv, 0.8));

    float t = 0.0;
    float hit = 0.0;
    vec3 cellId = vec3(0.0);
    int steps = 0;
    for (int i = 0; i < 28; i++) {
        float d = sceneDistance(ro + rd * t, cellId);
        if (d < 0.002 * t + 0.001) {
            hit = 1.0;
            break;
        }
        t += d * 0.85;
        steps = i;
        if (t > 14.0) {
            break;
        }
    }

    vec3 base = 0.5 + 0.5 * cos(6.2831853 * (vec3(0.0, 0.3, 0.6) + dot(cellId, vec3(0.13, 0.21, 0.07)) + time * 0.05));
    vec3 color = vec3(0.0);
    if (hit > 0.5) {
        vec3 p = ro + rd * t;
        vec3 tmp;
        vec2 e = vec2(0.002, 0.0);
        vec3 n = normalize(vec3(sceneDistance(p + e.xyy, tmp), sceneDistance(p + e.yxy, tmp),
                                sceneDistance(p + e.yyx, tmp)) - sceneDistance(p, tmp));
        vec3 light = normalize(vec3(0.4, 0.6, -0.7));
        float diffuse = max(dot(n, light), 0.0);
        float rim = pow(1.0 - max(dot(n, -rd), 0.0), 3.0);
        color = base * (0.15 + 0.85 * diffuse) + rim * vec3(0.6, 0.8, 1.0);
    }
    // Fog into a deep glow; step count adds a soft edge light.
    float fog = exp(-t * 0.16);
    vec3 deep = vec3(0.05, 0.02, 0.12) + vec3(0.3, 0.1, 0.4) * exp(-length(uv) * 3.0);
    color = mix(deep, color, fog * hit);
    color += base * float(steps) / 28.0 * 0.25;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
