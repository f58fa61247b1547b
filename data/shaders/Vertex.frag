#version 150

// Vertex: layers of a glowing net, its knots wandering and its strands stretching between them,
// drifting past at different depths. `layerCount` layers (the last fades in with the fraction),
// `netSpeed` their drift, `netRotation` their turn, `netScale` the mesh size, `lineThickness` and
// `glowStrength` the strands, `sparkleIntensity` the flashes where strands meet, pulsing at
// `pulseFrequency`, `edgeFade` how the net fades out towards the picture's edges. `colorMode`: 0
// white strands glowing in `color`, 1 a rainbow across the layers, 2 a palette that cycles with
// time, each tinted by `color`. The input picture tints faintly.
uniform sampler2D tex;
uniform vec3 color;
uniform float time;
uniform vec2 dimensions;
uniform float layerCount;
uniform float netSpeed;
uniform float sparkleIntensity;
uniform float lineThickness;
uniform float netRotation;
uniform float glowStrength;
uniform int colorMode;
uniform float pulseFrequency;
uniform float netScale;
uniform float edgeFade;

in vec2 coord;

out vec4 outputColor;

const int MAX_LAYERS = 12;

vec2 hash2(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}

// sin(x) by a parabola per half wave: close enough for wandering and pulsing, far cheaper.
vec2 wave(vec2 x) {
    vec2 u = fract(x * 0.15915494 + 0.5) - 0.5;
    return 8.0 * u - 16.0 * u * abs(u);
}

// The knot of cell id, wandering inside its cell (xy), and the phase of its flashes (z).
vec3 knot(vec2 id, float t) {
    vec2 n = hash2(id);
    return vec3(wave(n * t * 6.2831853) * 0.4, n.x * 40.0);
}

// The light of the strand from a to b at p: a line `width` wide with a soft edge (softness is
// 1 / the edge's width). Long strands fade: the net only ties near knots together.
float strand(vec2 p, vec2 a, vec2 b, float width, float softness) {
    vec2 pa = p - a;
    vec2 ba = b - a;
    float bb = dot(ba, ba);
    vec2 off = pa - ba * clamp(dot(pa, ba) / bb, 0.0, 1.0);
    float line = clamp((width - sqrt(dot(off, off))) * softness, 0.0, 1.0);
    float tie = clamp((1.44 - bb) * 0.9259259, 0.0, 1.0);  // from 1.2 long to 0.6
    return line * line * tie;
}

// One layer of the net at p: the strands' light and the sparkle at the knots.
vec2 netLayer(vec2 p, float t, float pixel) {
    vec2 id = floor(p);
    vec2 f = fract(p) - 0.5;
    vec2 knots[9];
    float phases[9];
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            vec2 o = vec2(float(i - 1), float(j - 1));
            vec3 k = knot(id + o, t);
            knots[j * 3 + i] = o + k.xy;
            phases[j * 3 + i] = k.z;
        }
    }
    float pulse = t * pulseFrequency * 8.0;
    float width = 0.012 * lineThickness + pixel;
    float softness = 1.0 / (0.7 * width);
    float strands = 0.0;
    float sparkle = 0.0;
    for (int i = 0; i < 9; i++) {
        if (i != 4) {
            strands += strand(f, knots[4], knots[i], width, softness);
        }
        vec2 k = knots[i] - f;
        float flash = wave(vec2(pulse + phases[i])).x * 0.5 + 0.5;
        flash *= flash;
        sparkle += 0.001 / (dot(k, k) + 0.0005) * flash * flash;
    }
    // The strands between side neighbours cross this cell too.
    for (int i = 0; i < 4; i++) {
        vec2 a = knots[i < 2 ? 1 : 7];
        vec2 b = knots[(i == 0 || i == 2) ? 3 : 5];
        strands += strand(f, a, b, width, softness);
    }
    return vec2(strands, sparkle);
}

vec3 layerTint(float fi, float total) {
    if (colorMode != 1 && colorMode != 2) {
        return color;
    }
    // 1: a rainbow across the layers; 2: a palette cycling with time. One palette is worked out.
    vec3 phase = colorMode == 1 ? fi / max(total, 1.0) + vec3(0.0, 0.33, 0.67)
                                : time * 0.05 + fi * 0.08 + vec3(0.6, 0.45, 0.3);
    return mix(0.5 + 0.5 * cos(6.2831853 * phase), color, 0.3);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float c = cos(netRotation + time * 0.02);
    float s = sin(netRotation + time * 0.02);
    vec2 turned = mat2(c, -s, s, c) * uv;
    float t = time * netSpeed;
    float layers = clamp(layerCount, 1.0, float(MAX_LAYERS));
    float pixel = 1.0 / max(dimensions.y, 1.0);

    vec3 result = vec3(0.0);
    for (int i = 0; i < MAX_LAYERS; i++) {
        float fi = float(i);
        if (fi >= layers) {
            break;
        }
        // Each layer flows towards the viewer and is replaced by a new one far away.
        float depth = fract(fi / layers + t * 0.1);
        float size = mix(7.0, 1.2, depth) * netScale;
        float fade = depth * depth * smoothstep(1.0, 0.8, depth) * clamp(layers - fi, 0.0, 1.0);
        vec2 l = netLayer(turned * size + fi * 20.0, t + fi, pixel * size * 2.0);
        vec3 tint = layerTint(fi, layers);
        // Strands take the tint; with a dark tint they stay white and only their glow is coloured.
        float tinted = 0.85 * clamp(max(tint.r, max(tint.g, tint.b)) * 2.0, 0.0, 1.0);
        vec3 strandColor = mix(vec3(1.0), tint, tinted) * l.x * 1.8;
        result += (strandColor + tint * l.x * glowStrength * 0.4 + vec3(1.0) * l.y * sparkleIntensity) * fade;
    }
    // Fade the net towards the picture's rim, keep a glow of the tint behind it.
    float rim = length(uv * vec2(1.0 / aspect, 1.0));
    result *= exp(-rim * rim * edgeFade * 5.0);
    result += layerTint(0.0, layers) * glowStrength * 0.03 * exp(-rim * 3.0);
    result *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    result = 1.0 - exp(-result);
    outputColor = vec4(result, 1.0);
}
