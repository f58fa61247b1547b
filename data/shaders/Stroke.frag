#version 150

// Outlines a picture of text. The text's coverage is its alpha; `weight` pixels around it are
// painted in `strokeColor`, under the text. minThresh..maxThresh sharpen the coverage when they
// span a range, edgeSoftness blends in the neighbouring coverage for a softer edge, and fineness
// is the number of directions the outline is searched in (at most 32). The colour is straight (not
// weighed by the alpha); where nothing is covered the picture is transparent black.
uniform sampler2D tex;
uniform vec4 backgroundColor;
uniform vec4 strokeColor;
uniform float weight;
uniform float fineness;
uniform float edgeSoftness;
uniform vec2 dimensions;
uniform float minThresh;
uniform float maxThresh;

in vec2 coord;

out vec4 outputColor;

const int MaxDirections = 32;

void main() {
    vec2 pixel = 1.0 / max(dimensions, vec2(1.0));
    vec4 text = texture(tex, coord);

    // Softer edge: the average coverage of four diagonal neighbours, weighted by edgeSoftness.
    float softness = clamp(edgeSoftness, 0.0, 2.0);
    vec2 d = pixel * softness;
    float around = texture(tex, coord + vec2(d.x, d.y)).a + texture(tex, coord + vec2(-d.x, d.y)).a +
                   texture(tex, coord + vec2(d.x, -d.y)).a + texture(tex, coord + vec2(-d.x, -d.y)).a;
    float coverage = mix(text.a, (text.a + around) / 5.0, softness * 0.5);
    if (maxThresh > minThresh) coverage = smoothstep(minThresh, maxThresh, coverage);

    // The outline: the largest coverage within `weight` pixels, searched on two rings. Where the
    // picture itself is opaque the outline cannot show, so the search is skipped.
    float reach = 0.0;
    int directions = coverage < 0.999 ? int(clamp(fineness, 4.0, float(MaxDirections))) : 0;
    for (int i = 0; i < MaxDirections; ++i) {
        if (i >= directions) break;
        float angle = 6.2831853 * float(i) / float(directions);
        vec2 step = vec2(cos(angle), sin(angle)) * pixel * max(weight, 0.0);
        reach = max(reach, texture(tex, coord + step).a);
        reach = max(reach, texture(tex, coord + step * 0.5).a);
    }
    float outline = smoothstep(0.05, 0.5, reach) * strokeColor.a;

    vec3 textColor = text.a > 0.0001 ? text.rgb / text.a : backgroundColor.rgb;
    float alpha = coverage + outline * (1.0 - coverage);
    vec3 color = alpha > 0.0001 ? (textColor * coverage + strokeColor.rgb * outline * (1.0 - coverage)) / alpha
                                : backgroundColor.rgb;
    // Nothing covered is transparent black: a picture shown opaque shows no colour there.
    outputColor = alpha > 0.0001 ? vec4(color, alpha) : vec4(0.0);
}
