#version 150

// Psycurves: moiré of sweeping sine curves crossing at an angle, shimmering through a cycling
// palette. `rotationAngle` turns the second family of curves (it arrives as degrees times pi),
// `patternDensity` sets how many curves there are, `timeScale` how fast they sway and
// `colorCycle` weighs the red, green and blue of the palette. The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float rotationAngle;
uniform float patternDensity;
uniform vec3 colorCycle;
uniform float timeScale;

in vec2 coord;

out vec4 outputColor;

// A family of curves: stripes along y bent by waves in x.
float curves(vec2 p, float density, float t) {
    float bend = sin(p.x * 2.0 + t) * 0.3 + sin(p.x * 3.7 - t * 1.3) * 0.15;
    return sin((p.y + bend) * density);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0) * 2.0;
    float t = time * timeScale;
    // Degrees times pi, so dividing by 180 gives radians; the pattern also sways a little.
    float angle = rotationAngle / 180.0 + 0.2 * sin(t * 0.2);
    float c = cos(angle);
    float s = sin(angle);
    vec2 turned = mat2(c, -s, s, c) * uv;
    float density = max(patternDensity, 1.0);

    float a = curves(uv, density, t);
    float b = curves(turned * 1.1, density, t * 0.8 + 1.7);
    float radial = sin(length(uv) * density * 0.6 - t * 2.0);
    float v = a * b + 0.35 * radial;

    vec3 palette = 0.5 + 0.5 * cos(6.2831853 * (v * 0.6 + t * 0.08 + length(uv) * 0.2 + vec3(0.0, 0.33, 0.67)));
    vec3 color = palette * colorCycle;
    color *= 0.55 + 0.45 * smoothstep(-0.2, 0.6, v);
    color += 0.25 * exp(-abs(a * b) * 10.0) * colorCycle;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
