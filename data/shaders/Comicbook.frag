#version 150

// Comic Book: the picture as a printed comic. Edges are inked in black: the brightness gradient,
// measured `edgeWidth` pixels apart, is inked where it passes a level that falls as
// `edgeThreshold` rises (1 inks the faintest edges), with `edgeSoftness` widening the ink's soft
// edge; the ink boils slightly from frame to frame as if drawn anew. The colours are flattened:
// `saturation` runs from grey (0) to vivid (1), `posterize` cuts them to ever fewer steps, and
// `colorBleed` lets the colour spread past the ink and the red and blue plates print out of
// register. Dark parts get a dot screen.
uniform sampler2D tex;
uniform float edgeThreshold;
uniform float edgeWidth;
uniform float edgeSoftness;
uniform float saturation;
uniform float posterize;
uniform float colorBleed;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const vec3 Ink = vec3(0.05, 0.04, 0.07);
const vec3 Luma = vec3(0.299, 0.587, 0.114);

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 pixel = 1.0 / size;
    float tick = floor(time * 8.0);
    vec2 boil = 0.6 * vec2(sin(coord.y * 40.0 + tick * 1.7), cos(coord.x * 37.0 + tick * 2.3)) * pixel;
    vec2 reach = pixel * clamp(edgeWidth, 0.25, 8.0);
    vec2 at = coord + boil;

    vec4 n = texture(tex, at + vec2(0.0, -reach.y));
    vec4 s = texture(tex, at + vec2(0.0, reach.y));
    vec4 e = texture(tex, at + vec2(reach.x, 0.0));
    vec4 w = texture(tex, at + vec2(-reach.x, 0.0));
    vec4 ne = texture(tex, at + vec2(reach.x, -reach.y));
    vec4 nw = texture(tex, at + vec2(-reach.x, -reach.y));
    vec4 se = texture(tex, at + vec2(reach.x, reach.y));
    vec4 sw = texture(tex, at + vec2(-reach.x, reach.y));
    float lN = dot(n.rgb, Luma) * n.a, lS = dot(s.rgb, Luma) * s.a, lE = dot(e.rgb, Luma) * e.a;
    float lW = dot(w.rgb, Luma) * w.a, lNE = dot(ne.rgb, Luma) * ne.a, lNW = dot(nw.rgb, Luma) * nw.a;
    float lSE = dot(se.rgb, Luma) * se.a, lSW = dot(sw.rgb, Luma) * sw.a;
    float gx = (lNE + 2.0 * lE + lSE) - (lNW + 2.0 * lW + lSW);
    float gy = (lSW + 2.0 * lS + lSE) - (lNW + 2.0 * lN + lNE);
    float edge = length(vec2(gx, gy)) * 0.25;
    float level = (1.0 - clamp(edgeThreshold, 0.0, 1.0)) * 0.6 + 0.03;
    float soft = clamp(edgeSoftness, 0.0, 0.3);
    float ink = smoothstep(level - soft, level + soft + 0.02, edge);

    // Colour: out-of-register red and blue plates, and colour spread from the neighbours.
    float bleed = clamp(colorBleed, 0.0, 1.0);
    vec2 slip = vec2(3.0, -2.0) * pixel * bleed * (1.0 + 0.3 * sin(time * 1.3));
    vec4 color = texture(tex, coord);
    vec3 rgb = vec3(texture(tex, coord + slip).r, color.g, texture(tex, coord - slip).b);
    vec3 spread = (n.rgb + s.rgb + e.rgb + w.rgb + ne.rgb + nw.rgb + se.rgb + sw.rgb) / 8.0;
    rgb = mix(rgb, spread, bleed * 0.7);

    float luma = dot(rgb, Luma);
    rgb = clamp(mix(vec3(luma), rgb, clamp(saturation, 0.0, 1.0) * 1.5), 0.0, 1.0);
    float steps = mix(24.0, 3.0, clamp(posterize, 0.0, 1.0));
    vec3 stepped = floor(rgb * steps + 0.5) / steps;
    rgb = mix(rgb, stepped, smoothstep(0.0, 0.1, posterize));

    // Dot screen in the shadows, on a 45 degree grid of 5 pixels.
    vec2 screen = mat2(0.7071, 0.7071, -0.7071, 0.7071) * (coord * size) / 5.0;
    float dotDistance = length(fract(screen) - 0.5);
    float shade = 1.0 - smoothstep(0.15, 0.45, luma);
    rgb *= 1.0 - 0.45 * shade * (1.0 - smoothstep(0.35 * shade, 0.35 * shade + 0.1, dotDistance));

    rgb = mix(rgb, Ink, ink);
    float around = max(max(max(n.a, s.a), max(e.a, w.a)), color.a);
    outputColor = vec4(rgb, max(color.a, ink * around));
}
