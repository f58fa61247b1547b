#version 150

// Triple: three copies of the picture side by side, laid over each other with a blend mode.
// The left and right copies sit xShift picture widths away from the centre (and yShift
// heights up and down, in opposite directions), the centre copy stays in place; scale sizes all
// three about their own centres. drawLeft, drawCenter and drawRight switch each copy on (1) or
// off (0), blendMode picks how a copy combines with those under it: 0 Mix, 1 Multiply, 2 Screen,
// 3 Darken, 4 Lighten, 5 Difference, 6 Exclusion, 7 Overlay, 8 Hard Light, 9 Soft Light,
// 10 Color Dodge, 11 Linear Dodge, 12 Burn, 13 Linear Burn. The side copies sway gently.
uniform sampler2D tex;
uniform float scale;
uniform float xShift;
uniform float yShift;
uniform int drawLeft;
uniform int blendMode;
uniform int drawRight;
uniform int drawCenter;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float overlayChannel(float base, float top) {
    return base < 0.5 ? 2.0 * base * top : 1.0 - 2.0 * (1.0 - base) * (1.0 - top);
}

float softLightChannel(float base, float top) {
    return top < 0.5 ? base - (1.0 - 2.0 * top) * base * (1.0 - base)
                     : base + (2.0 * top - 1.0) * (sqrt(base) - base);
}

vec3 blend(int mode, vec3 base, vec3 top) {
    if (mode == 1) return base * top;
    if (mode == 2) return 1.0 - (1.0 - base) * (1.0 - top);
    if (mode == 3) return min(base, top);
    if (mode == 4) return max(base, top);
    if (mode == 5) return abs(base - top);
    if (mode == 6) return base + top - 2.0 * base * top;
    if (mode == 7)
        return vec3(overlayChannel(base.r, top.r), overlayChannel(base.g, top.g), overlayChannel(base.b, top.b));
    if (mode == 8)
        return vec3(overlayChannel(top.r, base.r), overlayChannel(top.g, base.g), overlayChannel(top.b, base.b));
    if (mode == 9)
        return vec3(softLightChannel(base.r, top.r), softLightChannel(base.g, top.g), softLightChannel(base.b, top.b));
    if (mode == 10) return min(base / max(1.0 - top, vec3(0.0001)), vec3(1.0));
    if (mode == 11) return min(base + top, vec3(1.0));
    if (mode == 12) return 1.0 - min((1.0 - base) / max(top, vec3(0.0001)), vec3(1.0));
    if (mode == 13) return max(base + top - 1.0, vec3(0.0));
    return top;
}

// One copy: the picture scaled about its centre and moved by offset (in picture sizes);
// transparent outside its frame.
vec4 copyAt(vec2 offset) {
    vec2 uv = (coord - 0.5 - offset) / max(scale, 0.001) + 0.5;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return vec4(0.0);
    return texture(tex, uv);
}

// A copy laid over what is already there: where nothing is under it, the copy itself; where
// both are, the blend mode; the copy's alpha weighs it in.
vec4 layer(vec4 under, vec4 top) {
    vec3 mixed = mix(top.rgb, blend(blendMode, under.rgb, top.rgb), under.a);
    vec3 rgb = mix(under.rgb, mixed, top.a);
    return vec4(rgb, top.a + under.a * (1.0 - top.a));
}

void main() {
    // A slow sway of the side copies, a few pixels at most.
    float sway = sin(time * 0.8) * 3.0 / max(dimensions.x, 1.0);
    vec2 side = vec2(xShift + sway, -yShift);

    vec4 result = vec4(0.0);
    if (drawCenter != 0) result = layer(result, copyAt(vec2(0.0)));
    if (drawLeft != 0) result = layer(result, copyAt(-side));
    if (drawRight != 0) result = layer(result, copyAt(side));
    outputColor = result;
}
