#version 150

// Octagrams: a tunnel of eight-pointed stars. Star outlines come at the viewer out of the dark,
// each one turned a little against the one before, glowing in shifting neon and leaving a faint
// light in their points. The input picture tints the depths faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kLayers = 14;
const float kTau = 6.2831853;

// Signed distance to a star polygon {8/3} of radius r (exact in its sector). The point is folded
// into the sector by mirroring, which is the same as taking its angle modulo the sector's.
float octagram(vec2 p, float r) {
    const vec2 acs = vec2(0.9238795, 0.3826834);  // cos, sin of pi/8
    const vec2 ecs = vec2(0.5, 0.8660254);        // cos, sin of pi/3
    vec2 q = abs(p.yx);
    q = q.y > q.x ? q.yx : q;
    // Turn by -pi/8 so the sector's middle lies on the x axis, and mirror across it.
    q = vec2(q.x * acs.x + q.y * acs.y, q.y * acs.x - q.x * acs.y);
    q.y = abs(q.y);
    q -= r * acs;
    q += ecs * clamp(-dot(q, ecs), 0.0, r * acs.y / ecs.y);
    return length(q) * sign(q.x);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    // The tunnel's axis drifts a little, so the stars sway.
    uv += 0.05 * vec2(sin(time * 0.31), cos(time * 0.27));

    vec3 col = vec3(0.0);
    float travel = time * 0.35;
    float base = floor(travel);
    // Each layer is turned, tinted and fogged a fixed step further than the one before it: the
    // steps' sines and cosines are taken once and the layers walk them.
    float turn = base * 0.39 + time * 0.1;
    vec2 p = mat2(cos(turn), -sin(turn), sin(turn), cos(turn)) * uv;
    const mat2 turnStep = mat2(0.9249091, -0.3801884, 0.3801884, 0.9249091);  // 0.39 rad
    // The tint, 0.5 + 0.5 cos(2 pi (id * 0.11 + offset)), is put on after: the light is summed once
    // as it is and once weighed by the cosine and sine of the layer's step of the tint.
    vec2 hue = vec2(1.0, 0.0);
    const vec2 hueStep = vec2(0.7705132, 0.6374240);  // cos, sin of 0.11 turns
    float glow = 0.0;
    vec2 turnedGlow = vec2(0.0);
    float fogStep = exp(-0.18);
    float fogFar = exp(-(0.6 - fract(travel)) * 0.18);
    for (int i = 0; i < kLayers; i++) {
        // Layer depth: far layers small, near ones big; they move towards the viewer.
        float z = float(i) - fract(travel);  // 0 nearest .. kLayers far
        float depth = z + 0.6;
        float scale = 1.0 / depth;
        float d = octagram(p * depth, 0.8) * scale;
        float fog = fogFar * smoothstep(0.0, 0.6, z + 0.6);
        float line = 0.004 / (abs(d) + 0.003);
        float fill = smoothstep(0.0, -0.03 * scale, d) * 0.05 + exp(-abs(d) * 40.0) * 0.15;
        float w = (line * 0.6 + fill) * fog;
        glow += w;
        turnedGlow += w * hue;
        // On to the next layer.
        p = turnStep * p;
        hue = vec2(hue.x * hueStep.x - hue.y * hueStep.y, hue.y * hueStep.x + hue.x * hueStep.y);
        fogFar *= fogStep;
    }
    vec3 huePhase = kTau * (base * 0.11 + vec3(0.0, 0.3, 0.6));
    col = 0.5 * glow + 0.5 * (turnedGlow.x * cos(huePhase) - turnedGlow.y * sin(huePhase));
    col += vec3(0.05, 0.02, 0.1) * exp(-length(uv) * 4.0);
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);
    col = 1.0 - exp(-col * 1.3);
    outputColor = vec4(col, 1.0);
}
