#version 150

// Crosshatch: the input redrawn as pen hatching on paper.
//   paper:  "paperBaseColor" (r, g, b), opaque;
//   tone:   t = 1 - luma of the input (0.299 r + 0.587 g + 0.114 b); four hatch layers, layer k
//           (0..3) inked where t > 0.2 + 0.2 k, each turned from 45 degrees by
//           hatchAngleQuadraticFactor x (k + 1)^2 radians (so the layers cross ever more steeply),
//           a line every 6 pixels, its ink (1 - |sin|)^(4 x hatchSharpness), sharper the higher;
//   wiggle: the hatch position is pushed by up to "noiseWiggleAmount" pixels by the red channel of
//           "rand" (a library picture), which boils four times a second with "time";
//   outline: g = the input's luma gradient over one pixel; ink g^outlineStyleExponentBase x 4;
//   "amount" scales all ink (0: plain paper).
// The input's alpha is kept.
uniform sampler2D tex;
uniform sampler2D rand;
uniform float time;
uniform float amount;
uniform vec2 dimensions;
uniform float outlineStyleExponentBase;
uniform float hatchAngleQuadraticFactor;
uniform float hatchSharpness;
uniform vec3 paperBaseColor;
uniform float noiseWiggleAmount;

in vec2 coord;

out vec4 outputColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 px = 1.0 / size;
    vec4 color = texture(tex, coord);
    float tone = 1.0 - luma(color.rgb);

    float boil = floor(time * 4.0);
    vec2 noiseAt = coord * 3.0 + vec2(0.37, 0.61) * boil;
    float wiggle = (texture(rand, fract(noiseAt)).r - 0.5) * noiseWiggleAmount;
    vec2 p = coord * size;

    float ink = 0.0;
    for (int k = 0; k < 4; ++k) {
        float layer = float(k);
        if (tone <= 0.2 + 0.2 * layer) break;
        float a = 0.785398 + hatchAngleQuadraticFactor * (layer + 1.0) * (layer + 1.0);
        float across = dot(p, vec2(cos(a), sin(a))) + wiggle;
        float line = pow(1.0 - abs(sin(across * 3.14159265 / 6.0)), max(hatchSharpness, 0.01) * 4.0);
        ink = max(ink, line);
    }

    float gx = luma(texture(tex, coord + vec2(px.x, 0.0)).rgb) - luma(texture(tex, coord - vec2(px.x, 0.0)).rgb);
    float gy = luma(texture(tex, coord + vec2(0.0, px.y)).rgb) - luma(texture(tex, coord - vec2(0.0, px.y)).rgb);
    float edge = clamp(length(vec2(gx, gy)), 0.0, 1.0);
    ink = max(ink, clamp(pow(edge, max(outlineStyleExponentBase, 0.01)) * 4.0, 0.0, 1.0));

    ink = clamp(ink * amount, 0.0, 1.0);
    vec3 paper = clamp(paperBaseColor, 0.0, 1.0);
    outputColor = vec4(paper * (1.0 - ink * 0.9), color.a);
}
