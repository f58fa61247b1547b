#version 150

// AudioGlowBars: the mel bands of the audio as a row of rounded bars with a soft bloom round them.
// Without audio the bars idle low in a slow wave. "barHeight" the tallest bar, "bloomIntensity"
// and "bloomSize" (in pixels) the glow, "bgColor" the background (its alpha is the picture's
// alpha away from the bars), "boost" the gain. The input picture tints the bars faintly.
uniform float audio[256];
uniform sampler2D tex;
uniform float barHeight;
uniform float bloomIntensity;
uniform float bloomSize;
uniform float time;
uniform vec2 dimensions;
uniform vec4 bgColor;
uniform float boost;

in vec2 coord;

out vec4 outputColor;

const int kBands = 11;

vec3 barColor(float x) {
    return mix(mix(vec3(0.1, 0.6, 1.0), vec3(0.8, 0.2, 1.0), smoothstep(0.0, 0.5, x)),
               vec3(1.0, 0.35, 0.45), smoothstep(0.5, 1.0, x));
}

// Signed distance (pixels) to a rounded box centred at c with half size h and corner radius r.
float roundedBox(vec2 p, vec2 c, vec2 h, float r) {
    vec2 q = abs(p - c) - h + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 px = vec2(coord.x, 1.0 - coord.y) * size;
    float slot = size.x / float(kBands);
    float halfWidth = slot * 0.32;
    float floorY = size.y * 0.08;

    float nearest = 1e5;
    vec3 glow = vec3(0.0);
    vec3 nearestColor = vec3(0.0);
    for (int i = 0; i < kBands; i++) {
        float x = (float(i) + 0.5) / float(kBands);
        float idle = 0.06 + 0.04 * sin(time * 1.8 - float(i) * 0.6);
        float level = clamp(audio[i] * boost, 0.0, 1.0);
        float h = max(idle, level) * barHeight * (size.y - floorY * 2.0);
        vec2 c = vec2(x * size.x, floorY + h * 0.5);
        float d = roundedBox(px, c, vec2(halfWidth, h * 0.5 + halfWidth * 0.3), halfWidth * 0.6);
        vec3 col = barColor(x) * (0.8 + 0.6 * level);
        glow += col * exp(-max(d, 0.0) / max(bloomSize, 0.5)) * (0.5 + level);
        if (d < nearest) {
            nearest = d;
            nearestColor = col;
        }
    }

    // The band under this pixel, read straight from the array for a bright cap on its bar.
    int band = clamp(int(coord.x * float(kBands)), 0, kBands - 1);
    float cap = clamp(audio[band] * boost, 0.0, 1.0);

    float fill = 1.0 - smoothstep(-1.0, 1.0, nearest);
    vec3 bar = nearestColor * (0.75 + 0.5 * (px.y / size.y)) + vec3(0.25) * cap * fill;
    bar *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.1);
    vec3 bloom = glow * bloomIntensity * 0.6;

    vec3 color = mix(bgColor.rgb + bloom, bar, fill);
    float bloomAlpha = clamp(dot(bloom, vec3(0.333)) * 1.5, 0.0, 1.0);
    float alpha = max(max(bgColor.a, fill), bloomAlpha);
    outputColor = vec4(clamp(color, 0.0, 1.0), alpha);
}
