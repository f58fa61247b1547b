#version 150

// Rubiks: a Rubik's cube turning in space while its layers twist. One layer at a time makes
// four quarter turns, with a pause after each, then the next axis takes over; the stickers move
// with their layer. The input picture tints the backdrop faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

mat3 turn(float t) {
    float a = t * 0.4;
    float b = 0.55 + 0.15 * sin(t * 0.3);
    mat3 ry = mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a));
    mat3 rx = mat3(1.0, 0.0, 0.0, 0.0, cos(b), sin(b), 0.0, -sin(b), cos(b));
    return ry * rx;
}

// A turn by angle a round the axis with index k (0 x, 1 y, 2 z).
vec3 spin(vec3 p, int k, float a) {
    float c = cos(a);
    float s = sin(a);
    if (k == 0) {
        return vec3(p.x, c * p.y - s * p.z, s * p.y + c * p.z);
    }
    if (k == 1) {
        return vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);
    }
    return vec3(c * p.x - s * p.y, s * p.x + c * p.y, p.z);
}

// Ray against the box lo..hi: the entry distance (negative when missed) and the entry normal.
float box(vec3 ro, vec3 rd, vec3 lo, vec3 hi, out vec3 normal) {
    vec3 inv = 1.0 / (rd + vec3(equal(rd, vec3(0.0))) * 1e-6);
    vec3 t1 = (lo - ro) * inv;
    vec3 t2 = (hi - ro) * inv;
    vec3 tmin = min(t1, t2);
    vec3 tmax = max(t1, t2);
    float tn = max(max(tmin.x, tmin.y), tmin.z);
    float tf = min(min(tmax.x, tmax.y), tmax.z);
    normal = -sign(rd) * step(tmin.yzx, tmin) * step(tmin.zxy, tmin);
    return (tn < tf && tf > 0.0) ? tn : -1.0;
}

vec3 stickerColor(vec3 n) {
    if (n.x > 0.5) return vec3(0.85, 0.1, 0.1);
    if (n.x < -0.5) return vec3(1.0, 0.5, 0.0);
    if (n.y > 0.5) return vec3(0.95, 0.95, 0.95);
    if (n.y < -0.5) return vec3(1.0, 0.85, 0.05);
    if (n.z > 0.5) return vec3(0.05, 0.55, 0.2);
    return vec3(0.05, 0.25, 0.85);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    mat3 m = turn(time);
    vec3 ro = m * vec3(0.0, 0.0, -9.0);
    vec3 rd = m * normalize(vec3(uv, 1.6));

    // The current move: an axis, a layer (-1 or +1) and an angle easing through quarter turns.
    float move = floor(time / 6.0);
    int axis = int(mod(move, 3.0));
    float layer = mod(floor(move / 3.0), 2.0) < 0.5 ? 1.0 : -1.0;
    float phase = mod(time, 6.0) / 1.5;  // four quarter turns per move
    float quarter = floor(phase);
    float ease = smoothstep(0.0, 0.6, fract(phase));
    float angle = (quarter + ease) * 1.5707963 * layer;

    // The cube is 3 x 3 x 3 cubies of size 1: the static part and the turning layer.
    vec3 axisV = axis == 0 ? vec3(1.0, 0.0, 0.0) : (axis == 1 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0));
    vec3 lo = vec3(-1.5);
    vec3 hi = vec3(1.5);
    vec3 staticLo = layer > 0.0 ? lo : lo + axisV;
    vec3 staticHi = layer > 0.0 ? hi - axisV : hi;
    vec3 layerLo = mix(lo, vec3(layer > 0.0 ? 0.5 : -1.5), axisV);
    vec3 layerHi = mix(hi, vec3(layer > 0.0 ? 1.5 : -0.5), axisV);

    vec3 n0;
    vec3 n1;
    float t0 = box(ro, rd, staticLo, staticHi, n0);
    vec3 lro = spin(ro, axis, -angle);
    vec3 lrd = spin(rd, axis, -angle);
    float t1 = box(lro, lrd, layerLo, layerHi, n1);

    vec3 back = mix(vec3(0.05, 0.05, 0.08), vec3(0.12, 0.1, 0.18), coord.y);
    back *= mix(vec3(1.0), texture(tex, coord).rgb, 0.15);
    vec3 color = back;
    bool hitStatic = t0 > 0.0 && (t1 < 0.0 || t0 < t1);
    bool hitLayer = t1 > 0.0 && !hitStatic;
    if (hitStatic || hitLayer) {
        vec3 local = hitStatic ? ro + rd * t0 : lro + lrd * t1;
        vec3 localN = hitStatic ? n0 : n1;
        vec3 worldN = hitStatic ? n0 : spin(n1, axis, angle);
        // Only the cube's outer faces carry stickers; the cut faces are black plastic.
        float outer = step(1.49, abs(dot(local, localN)));
        vec2 face = localN.x != 0.0 ? local.yz : (localN.y != 0.0 ? local.xz : local.xy);
        vec2 cellP = fract(face + 1.5) - 0.5;
        float sticker = smoothstep(0.44, 0.4, max(abs(cellP.x), abs(cellP.y)));
        vec3 base = mix(vec3(0.03), stickerColor(localN), sticker * outer);
        // A key light from the camera's upper left and a soft fill from the view direction.
        vec3 light = normalize(m * vec3(-0.4, 0.6, -0.7));
        float diffuse = max(dot(worldN, light), 0.0);
        float fill = max(dot(worldN, -rd), 0.0);
        float spec = pow(max(dot(reflect(rd, worldN), light), 0.0), 40.0) * sticker * outer;
        color = base * (0.2 + 0.6 * diffuse + 0.45 * fill) + vec3(spec) * 0.6;
    }
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
