#version 150

// Floating Sparks: embers rising from a fire below, swaying on the warm air, flaring and fading
// as they climb; near sparks are big and soft, far ones small and sharp. "distancePower" softens
// and widens each spark's glow, "radiusMultiplier" sizes the sparks, "redMultiplier",
// "greenMultiplier" and "blueMultiplier" weigh their colour (the defaults give orange embers).
// The input picture tints the dark faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float distancePower;
uniform float radiusMultiplier;
uniform float redMultiplier;
uniform float greenMultiplier;
uniform float blueMultiplier;

in vec2 coord;

out vec4 outputColor;

// The sparks rise in lanes side by side, a few to a lane; a pixel only looks at the sparks of its
// own lane and of the lanes beside it, the others are too far for their light to show.
const float kLanes = 13.0;
const int kPerLane = 3;

float hash11(float n) {
    n = fract(n * 0.1031);
    n *= n + 33.33;
    n *= n + n;
    return fract(n);
}

// sin(x) by a parabola per half wave, bent once more towards the sine: every spark needs two.
vec2 wave(vec2 x) {
    vec2 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec2 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = vec2((coord.x - 0.5) * aspect, 1.0 - coord.y);

    vec3 tint = vec3(redMultiplier, greenMultiplier, blueMultiplier);
    // The ember colour, before the multipliers: hot yellow-white cores, orange-red halos.
    vec3 hot = vec3(1.45, 0.75, 0.28);
    vec3 halo = vec3(1.4, 0.38, 0.1);

    // The fire's glow along the bottom edge.
    vec3 col = halo * tint * 0.5 * exp(-uv.y * 4.0) * (0.8 + 0.2 * sin(time * 3.1 + uv.x * 4.0));
    col += vec3(0.015, 0.01, 0.02);
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1);

    float softness = mix(2.2, 1.0, clamp(distancePower, 0.0, 1.0));
    float sizeScale = max(radiusMultiplier, 0.0);
    float width = aspect * 1.1;
    float laneWidth = width / kLanes;
    float lane = floor((uv.x + 0.5 * width) / laneWidth);
    float reach = laneWidth * 1.1;
    for (int l = 0; l < 3; l++) {
        float laneIndex = lane + float(l - 1);
        for (int j = 0; j < kPerLane; j++) {
            float fi = laneIndex * float(kPerLane) + float(j);
            float seed = hash11(fi + 0.37);
            float depth = 0.35 + 0.65 * hash11(fi + 11.1);        // 1 near, 0.35 far
            float rise = (0.06 + 0.1 * hash11(fi + 3.3)) * depth;  // height per second
            float life = fract(time * rise + seed);                // 0 born at the bottom .. 1 gone at the top
            float x = (laneIndex + 0.15 + 0.7 * hash11(fi + 5.9)) * laneWidth - 0.5 * width;
            vec2 w = wave(vec2(time * (0.6 + seed) + fi * 1.3 + life * 4.0, time * (6.0 + 5.0 * seed) + fi));
            x += 0.06 * w.x;
            vec2 pos = vec2(x, life * 1.15 - 0.05);
            float r = sizeScale * 0.028 * depth * (0.6 + 0.8 * hash11(fi + 8.2));
            float d = length(uv - pos);
            float glow = min(pow(r / max(d, 1e-4), softness), 4.0) * smoothstep(reach, reach * 0.5, d);
            float flicker = 0.65 + 0.35 * w.y;
            float fade = smoothstep(0.0, 0.08, life) * smoothstep(1.0, 0.55, life);
            // Cooling as it climbs: from hot white to deep orange.
            vec3 c = mix(hot, halo, smoothstep(0.0, 0.8, life));
            col += c * tint * glow * flicker * fade * 0.5;
        }
    }
    col = 1.0 - exp(-col * 1.2);
    outputColor = vec4(col, 1.0);
}
