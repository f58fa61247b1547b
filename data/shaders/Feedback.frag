#version 150

// Feedback: mixes the main picture with a delayed picture from a feedback ring. The delayed
// picture is rotated, scaled and moved about the centre, faded by fbAlpha each pass, combined
// with the main picture by one of fourteen blend modes and mixed in by fbMix. With the luma key
// on, main pixels whose brightness lies within lumaThresh of lumaKey let the feedback show
// through; with priority on, the visible parts of the main picture stay on top.
uniform sampler2D mainTexture;
uniform sampler2D fbTexture;
uniform int overlayEnabled;
uniform int lumaEnabled;
uniform int priority;
uniform int blendMode;
uniform float mainAlpha;
uniform float fbAlpha;
uniform float fbMix;
uniform float rotate;
uniform float lumaKey;
uniform float lumaThresh;
uniform vec2 translate;
uniform float scale;

in vec2 coord;

out vec4 outputColor;

float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

float overlayChannel(float base, float top) {
    return base < 0.5 ? 2.0 * base * top : 1.0 - 2.0 * (1.0 - base) * (1.0 - top);
}

float softLightChannel(float base, float top) {
    return top < 0.5 ? base - (1.0 - 2.0 * top) * base * (1.0 - base)
                     : base + (2.0 * top - 1.0) * (sqrt(base) - base);
}

// Modes in the order of the "Blend Mode" choices: Mix, Multiply, Screen, Darken, Lighten,
// Difference, Exclusion, Overlay, Hard Light, Soft Light, Color Dodge, Linear Dodge, Burn,
// Linear Burn. Any other value mixes.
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

void main() {
    vec4 mainColor = texture(mainTexture, coord);
    mainColor.a *= mainAlpha;

    // Where the delayed picture is read: about the centre, rotated, scaled, then moved.
    vec2 p = coord - 0.5;
    float c = cos(rotate);
    float s = sin(rotate);
    p = vec2(c * p.x - s * p.y, s * p.x + c * p.y) * scale;
    p += 0.5 - translate * 0.5;
    vec4 fb = vec4(0.0);
    if (p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0) fb = texture(fbTexture, p);
    fb *= fbAlpha;

    vec3 blended = blend(blendMode, mainColor.rgb, fb.rgb);
    float amount = fbMix * fb.a;
    vec4 result = vec4(mix(mainColor.rgb, blended, amount), max(mainColor.a, fb.a * fbMix));

    if (lumaEnabled != 0 && abs(luma(mainColor.rgb) - lumaKey) < lumaThresh) result = fb;
    if (priority != 0) {
        float visible = mainColor.a * step(0.02, luma(mainColor.rgb));
        result = mix(result, mainColor, visible);
    }
    if (overlayEnabled != 0) result = vec4(mix(result.rgb, fb.rgb, fb.a), max(result.a, fb.a));
    outputColor = result;
}
