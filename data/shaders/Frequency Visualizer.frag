#version 150

// Frequency Visualizer: a mirrored LED spectrum. Bars rise from a baseline with the audio
// spectrum, the lowest frequencies in the middle and the highest at the edges, cut into glowing
// segments, with a dim reflection below the baseline. The picture is symmetric about the middle,
// so it reads the same when its left half is mirrored onto the right. "amount" the gain,
// "verticalStart" the height of the baseline, "verticalBarCount" how many bars across the whole
// picture, "horizontalSpacing" the gaps between bars, "verticalSpacing" the gaps between
// segments. Without audio the bars idle in a low wave. The input picture tints the bars faintly.
uniform sampler2D tex;
uniform float amount;
uniform float time;
uniform vec2 dimensions;
uniform float verticalStart;
uniform float verticalBarCount;
uniform float horizontalSpacing;
uniform float verticalSpacing;
uniform float audio[256];

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float up = 1.0 - coord.y;
    // Distance from the middle, 0 .. 1 out to either edge.
    float side = abs(coord.x - 0.5) * 2.0;

    float bars = clamp(floor(verticalBarCount * 0.5), 1.0, 128.0);  // bars on each side
    float slot = side * bars;
    float bar = min(floor(slot), bars - 1.0);
    float across = fract(slot);

    // The band of this bar: the spectrum spread over the bars, low in the middle.
    float pos = (bar + 0.5) / bars;
    int bin = clamp(int(pos * pos * 160.0 + pos * 16.0), 0, 255);
    float level = audio[bin] * amount * (1.0 + pos * 2.0);
    float idle = (0.1 + 0.07 * sin(time * 1.7 - pos * 9.0) + 0.04 * sin(time * 0.9 + pos * 23.0)) * (1.0 - 0.5 * pos);
    level = clamp(max(level, idle), 0.0, 1.0);

    float base = clamp(verticalStart, 0.0, 1.0);
    float room = max(1.0 - base - 0.04, 0.05);
    float top = base + level * room;

    // Gaps between bars (in fractions of a slot), softened over a pixel.
    float slotPx = size.x * 0.5 / bars;
    float gap = clamp(horizontalSpacing * 0.22, 0.0, 0.6);
    float aaX = 1.0 / max(slotPx, 1.0);
    float inBar = smoothstep(gap * 0.5, gap * 0.5 + aaX, across) * smoothstep(1.0 - gap * 0.5, 1.0 - gap * 0.5 - aaX, across);
    if (slotPx < 2.5) inBar = mix(inBar, 1.0 - gap * 0.5, 0.6);  // too fine to draw gaps cleanly

    // Segments: 40 over the room above the baseline.
    float segments = 40.0;
    float seg = (up - base) / room * segments;
    float segFrac = fract(seg);
    float segGap = clamp(verticalSpacing * 0.4, 0.0, 0.7);
    float aaY = segments / (room * size.y);
    float inSeg = smoothstep(segGap * 0.5, segGap * 0.5 + aaY, segFrac) * smoothstep(1.0 - segGap * 0.5, 1.0 - segGap * 0.5 - aaY, segFrac);

    // Colour by height: green, then yellow, then red at the top.
    float h = clamp((up - base) / room, 0.0, 1.0);
    vec3 led = mix(vec3(0.1, 1.0, 0.55), vec3(1.0, 0.85, 0.15), smoothstep(0.25, 0.6, h));
    led = mix(led, vec3(1.0, 0.2, 0.3), smoothstep(0.65, 0.9, h));
    led *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.12);

    vec3 col = vec3(0.01, 0.012, 0.03);
    if (up >= base) {
        float lit = step(up, top);
        col += led * inBar * inSeg * lit * 1.1;
        col += led * inBar * inSeg * (1.0 - lit) * 0.08;   // unlit segments glimmer
        // A peak cap riding just above the bar.
        col += led * 0.8 * inBar * smoothstep(2.0 / size.y, 0.0, abs(up - top - 3.0 / size.y));
    } else {
        // The reflection: the bar mirrored under the baseline, fading away.
        float mirrorUp = base + (base - up);
        float lit = step(mirrorUp, top);
        float fade = exp(-(base - up) * 9.0);
        col += led * inBar * lit * fade * 0.28;
    }
    // A soft glow over the whole spectrum from the bars' light.
    col += vec3(0.2, 0.5, 0.4) * level * 0.08 * exp(-abs(up - base) * 4.0);
    outputColor = vec4(col, 1.0);
}
