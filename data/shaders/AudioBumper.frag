#version 150

// AudioBumper: an equaliser of rounded studs pressed up out of a rubber pad. Each column of studs
// is one band of the spectrum (bass on the left); the studs up to the band's level rise and light
// up, shading from "minColor" at the bottom to "maxColor" at the top, while the rest stay as dark
// bumps in the pad. Without audio a low wave of studs glows softly. "boost" the gain. The frame is
// drawn upside down onto the canvas, so "up" on the canvas is coord.y growing. The input picture
// tints the pad faintly.
uniform sampler2D tex;
uniform float audio[256];
uniform vec3 minColor;
uniform vec3 maxColor;
uniform float boost;

in vec2 coord;

out vec4 outputColor;

void main() {
    // Drawn flipped: coord.y is 0 at the bottom of the canvas.
    vec2 uv = vec2(coord.x, coord.y);
    const vec2 studs = vec2(32.0, 18.0);
    vec2 grid = uv * studs;
    vec2 cell = floor(grid);
    vec2 local = fract(grid) - 0.5;

    // This column's band (a rough log spread over the spectrum), read between two bins.
    float band = cell.x / studs.x;
    float b = band * band * 150.0 + band * 12.0;
    int i0 = clamp(int(b), 0, 254);
    float level = mix(audio[i0], audio[i0 + 1], fract(b)) * boost * (0.6 + band * 1.5);
    level = clamp(level, 0.0, 1.0);
    // At rest a low wave of studs stays lit, so a silent pad still shows its colours.
    float rest = 0.8 + 1.6 * (0.5 + 0.5 * cos(band * 6.2831853 * 1.5));
    float litRows = max(level * studs.y, rest);
    float lit = clamp(litRows - cell.y, 0.0, 1.0);  // the top lit stud fades in partially

    // A stud: a dome of radius 0.38 in its cell, raised in proportion to how lit it is.
    float r = length(local * vec2(1.0, studs.y / studs.x * 16.0 / 9.0));
    float dome = smoothstep(0.4, 0.34, r);
    float rise = 0.35 + 0.65 * lit;
    float hgt = sqrt(max(0.0, 0.16 - r * r)) / 0.4 * rise;
    // The dome's normal, lit from the upper left.
    vec2 slope = local / max(sqrt(max(0.16 - r * r, 1e-3)), 0.05) * rise * 0.4;
    vec3 n = normalize(vec3(-slope, 1.0));
    vec3 lightDir = normalize(vec3(-0.5, 0.6, 0.7));
    float diffuse = max(dot(n, lightDir), 0.0);
    float spec = pow(max(dot(reflect(-lightDir, n), vec3(0.0, 0.0, 1.0)), 0.0), 24.0);

    float h = (cell.y + 0.5) / studs.y;
    vec3 tone = mix(minColor, maxColor, h);
    vec3 pad = vec3(0.035, 0.03, 0.045) * mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.15);
    // A soft shadow round each stud on the pad.
    pad *= 1.0 - 0.5 * smoothstep(0.55, 0.36, r) * (1.0 - dome);

    vec3 unlit = (vec3(0.08, 0.075, 0.09) + tone * 0.05) * (0.35 + 0.9 * diffuse) + vec3(0.25) * spec * 0.5;
    vec3 glowing = tone * (0.45 + 0.8 * diffuse) + vec3(1.0) * spec * 0.7;
    vec3 stud = mix(unlit, glowing, lit);
    vec3 col = mix(pad, stud, dome * (0.8 + 0.2 * hgt));
    // Light spilling round lit studs.
    col += tone * lit * exp(-r * 5.0) * 0.15 * (1.0 - dome);
    outputColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
