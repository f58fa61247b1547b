#version 150

// Core: a reactor core of glowing polygon shells. `u_count` shells sit `shapeDistance` apart
// round the centre, each turning a little further than the one inside it (`u_rotationOffset`)
// at `speed`, pulsing at `u_rate`; the colour offsets set the phase of the red, green and blue
// waves that paint the shells. The input picture tints faintly.
uniform sampler2D tex;
uniform float shapeDistance;
uniform float speed;
uniform float time;
uniform vec2 dimensions;
uniform int u_count;
uniform float u_colorOffsetR;
uniform float u_colorOffsetG;
uniform float u_colorOffsetB;
uniform float u_rate;
uniform float u_rotationOffset;

in vec2 coord;

out vec4 outputColor;

const int MAX_SHELLS = 50;

// Distance to the outline of a regular hexagon of the given radius.
float hexOutline(vec2 p, float radius) {
    const vec3 k = vec3(-0.8660254, 0.5, 0.5773503);
    p = abs(p);
    p -= 2.0 * min(dot(k.xy, p), 0.0) * k.xy;
    p -= vec2(clamp(p.x, -k.z * radius, k.z * radius), radius);
    return abs(length(p) * sign(p.y));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0) * 2.0;
    int count = clamp(u_count, 1, MAX_SHELLS);
    float fcount = float(count);
    float t = time * speed;
    float spread = 0.1 + shapeDistance * 0.35;
    vec3 offsets = vec3(u_colorOffsetR, u_colorOffsetG, u_colorOffsetB);

    // Every shell turns, pulses and changes colour a fixed step further than the one inside it:
    // the sines and cosines of those steps are taken once and the shells walk them outwards.
    float stepAngle = t / fcount + u_rotationOffset * 60.0;
    mat2 turnStep = mat2(cos(stepAngle), -sin(stepAngle), sin(stepAngle), cos(stepAngle));
    float firstAngle = t * (1.0 + 1.0 / fcount);
    vec2 p = mat2(cos(firstAngle), -sin(firstAngle), sin(firstAngle), cos(firstAngle)) * uv;
    const vec2 pulseStep = vec2(0.8253356, -0.5646425);   // cos, sin of -0.6
    vec2 pulse = vec2(cos(time * u_rate), sin(time * u_rate));
    // The shells' colours: 0.5 + 0.5 cos(offsets + time * rate / 4 + 0.35 i). The light is summed
    // once as it is and once weighed by the cosine and sine of 0.35 i, and coloured after.
    const vec2 tintStep = vec2(0.9393727, 0.3428978);  // cos, sin of 0.35
    vec2 tint = vec2(1.0, 0.0);
    float weight = 20.0 / max(fcount, 20.0);

    float glow = 0.0;
    vec2 turnedGlow = vec2(0.0);
    for (int i = 0; i < MAX_SHELLS; i++) {
        if (i >= count) {
            break;
        }
        float k = (float(i) + 1.0) / fcount;
        float radius = spread * k * (1.0 + 0.08 * pulse.y) * 3.4;
        float d = hexOutline(p, radius);
        float w = (0.004 / (d + 0.005)) * (1.3 - 0.6 * k);
        glow += w;
        turnedGlow += w * tint;
        // On to the next shell.
        p = turnStep * p;
        pulse = vec2(pulse.x * pulseStep.x - pulse.y * pulseStep.y, pulse.y * pulseStep.x + pulse.x * pulseStep.y);
        tint = vec2(tint.x * tintStep.x - tint.y * tintStep.y, tint.y * tintStep.x + tint.x * tintStep.y);
    }
    vec3 tintPhase = offsets + time * u_rate * 0.25;
    vec3 color = (0.5 * glow + 0.5 * (turnedGlow.x * cos(tintPhase) - turnedGlow.y * sin(tintPhase))) * weight;
    // The hot centre.
    float r = length(uv);
    color += vec3(1.0, 0.9, 0.75) * 0.015 / (r * r + 0.012) * (0.8 + 0.2 * sin(time * u_rate));
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color);
    outputColor = vec4(color, 1.0);
}
