#version 150

// Blend: lays the layer "tex2" over the base "tex" by one of fourteen modes, weighted by
// "strength" and by the layer's alpha. "mode" indexes: Mix, Multiply, Screen, Darken, Lighten,
// Difference, Exclusion, Overlay, Hard Light, Soft Light, Color Dodge, Linear Dodge, Burn,
// Linear Burn (any other value mixes). Arithmetic, per channel, base b and layer l:
//   blended = f(b, l) by the mode (the formulas of the feedback program);
//   w = strength * layer alpha;
//   over an opaque base: rgb = mix(b, blended, w);
//   alpha = base alpha + w * (1 - base alpha); where the base is translucent the layer shows
//   through in proportion, so translucent inputs compose as one picture laid over another.
// "tex" is read texel for texel at "dimensions"; the layer is stretched over the same area.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform int mode;
uniform float strength;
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

vec3 blend(int m, vec3 base, vec3 top) {
    if (m == 1) return base * top;
    if (m == 2) return 1.0 - (1.0 - base) * (1.0 - top);
    if (m == 3) return min(base, top);
    if (m == 4) return max(base, top);
    if (m == 5) return abs(base - top);
    if (m == 6) return base + top - 2.0 * base * top;
    if (m == 7)
        return vec3(overlayChannel(base.r, top.r), overlayChannel(base.g, top.g), overlayChannel(base.b, top.b));
    if (m == 8)
        return vec3(overlayChannel(top.r, base.r), overlayChannel(top.g, base.g), overlayChannel(top.b, base.b));
    if (m == 9)
        return vec3(softLightChannel(base.r, top.r), softLightChannel(base.g, top.g), softLightChannel(base.b, top.b));
    if (m == 10) return min(base / max(1.0 - top, vec3(0.0001)), vec3(1.0));
    if (m == 11) return min(base + top, vec3(1.0));
    if (m == 12) return 1.0 - min((1.0 - base) / max(top, vec3(0.0001)), vec3(1.0));
    if (m == 13) return max(base + top - 1.0, vec3(0.0));
    return top;
}

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 base = texelFetch(tex, texel, 0);
    vec4 layer = texture(tex2, coord);
    float w = clamp(strength, 0.0, 1.0) * layer.a;
    vec3 over = mix(base.rgb, clamp(blend(mode, base.rgb, layer.rgb), 0.0, 1.0), w);
    float alpha = base.a + w * (1.0 - base.a);
    vec3 rgb = alpha > 0.0 ? (base.a * over + (1.0 - base.a) * w * layer.rgb) / alpha : vec3(0.0);
    outputColor = vec4(rgb, alpha);
}
