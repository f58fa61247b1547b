#version 150

// AudioBall: a ring of glowing dots round a dark ball, each dot riding on its own band of the
// spectrum so the ring bursts outward with the music. Without audio the ring turns and breathes.
// "dotCount" the dots, "ringRadius" the ring's size, "dotBrightness" each dot's glow, "audioScale"
// how far the audio throws the dots, "bgColor" the background and its alpha. The input picture
// tints the glow faintly.
uniform sampler2D tex;
uniform float audio[256];
uniform float dotCount;
uniform float ringRadius;
uniform float dotBrightness;
uniform float audioScale;
uniform float time;
uniform vec2 dimensions;
uniform vec4 bgColor;

in vec2 coord;

out vec4 outputColor;

const int kMaxDots = 80;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    int count = int(clamp(dotCount, 1.0, float(kMaxDots)));
    float n = float(count);
    float spin = time * 0.25;

    // Each dot sits a fixed turn further round the ring than the one before, and its colour and
    // breathing move on by fixed steps too: the sines and cosines of the steps are taken once and
    // the dots walk them round. A dot's colour phase runs a fixed angle ahead of its place on the
    // ring, so the glow is summed once as it is and once turned a quarter, and coloured after.
    float turn = 6.2831853 / n;
    vec2 turnStep = vec2(cos(turn), sin(turn));
    float breatheTurn = 18.85 / n;
    vec2 breatheStep = vec2(cos(breatheTurn), sin(breatheTurn));
    vec2 place = vec2(cos(spin), sin(spin));
    vec2 breathe = vec2(cos(time * 1.3), sin(time * 1.3));

    float glow = 0.0;
    vec2 turnedGlow = vec2(0.0);  // the glow weighed by the cosine and sine of the dots' places
    float bass = 0.0;
    for (int i = 0; i < kMaxDots; i++) {
        if (i >= count) break;
        float k = float(i) / n;
        // Mirror the spectrum round the ring so both halves hold the low bands.
        float band = 1.0 - abs(k * 2.0 - 1.0);
        float level = audio[int(band * band * 80.0 + 1.0)];
        bass += level;
        float r = ringRadius * (1.0 + 0.04 * breathe.y + level * audioScale * 0.8);
        float d = length(uv - place * r);
        float g = dotBrightness / (d + 0.003);
        float w = (g * g * 0.5 + g * 0.02) * (0.6 + level * audioScale * 0.5);
        glow += w;
        turnedGlow += w * place;
        // On to the next dot.
        place = vec2(place.x * turnStep.x - place.y * turnStep.y, place.y * turnStep.x + place.x * turnStep.y);
        breathe = vec2(breathe.x * breatheStep.x - breathe.y * breatheStep.y,
                       breathe.y * breatheStep.x + breathe.x * breatheStep.y);
    }
    // The colour of a dot at place angle a is 0.5 + 0.5 cos(a + lead + offset) per channel.
    vec3 phase = 6.2831853 * (time * 0.05 + vec3(0.0, 0.33, 0.67)) - spin;
    vec3 light = 0.5 * glow + 0.5 * (turnedGlow.x * cos(phase) - turnedGlow.y * sin(phase));
    bass /= n;

    // The ball inside the ring: a dim sphere that swells a little with the average level.
    float ballR = ringRadius * (0.7 + bass * audioScale * 0.3);
    float r = length(uv);
    float ball = smoothstep(ballR, ballR - 0.004, r);
    vec3 ballColor = vec3(0.03, 0.03, 0.05) + vec3(0.08, 0.06, 0.12) * pow(max(1.0 - r / max(ballR, 1e-3), 0.0), 0.5);

    light *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.1);
    light = 1.0 - exp(-light * 0.6);
    vec3 color = mix(bgColor.rgb + light, ballColor + light * 0.2, ball);
    float alpha = max(max(bgColor.a, ball), clamp(dot(light, vec3(0.333)) * 2.0, 0.0, 1.0));
    outputColor = vec4(clamp(color, 0.0, 1.0), alpha);
}
