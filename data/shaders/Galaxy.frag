#version 150

// Galaxy: a night sky with the band of the galaxy arching across it, stars twinkling and a
// moon. `galaxyScale` sets the band's width, `colorScale` how colourful its dust clouds are,
// `starCount` the density of stars, `moonPhase` the moon's phase (0 a crescent, 1 full),
// `skyBrightness` the glow of the sky and the band, `cameraSpeed` how fast the sky wheels past.
// The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float colorScale;
uniform float starCount;
uniform float moonPhase;
uniform float skyBrightness;
uniform float galaxyScale;
uniform float cameraSpeed;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

float fbm(vec2 p) {
    float v = 0.0;
    float a = 0.5;
    for (int i = 0; i < 5; i++) {
        v += a * noise(p);
        p = mat2(1.6, 1.2, -1.2, 1.6) * p;
        a *= 0.5;
    }
    return v;
}

// A layer of stars on a grid of cells of the given size: one star per lit cell.
float stars(vec2 p, float cells, float density) {
    vec2 q = p * cells;
    vec2 id = floor(q);
    vec2 f = fract(q) - 0.5;
    float h = hash(id);
    vec2 offset = vec2(hash(id + 3.1), hash(id + 7.7)) - 0.5;
    float d = length(f - offset * 0.7);
    float on = step(1.0 - clamp(density, 0.0, 1.0), h);
    float twinkle = 0.6 + 0.4 * sin(time * (2.0 + h * 5.0) + h * 40.0);
    return on * twinkle * smoothstep(0.08, 0.0, d) * (0.5 + h);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    vec2 sky = uv + vec2(time * cameraSpeed * 0.01, 0.0);

    // The band: a tilted arch across the sky, mottled by dust.
    float arch = sky.y - 0.25 * sin(sky.x * 1.2 + 0.6) + 0.1;
    float width = 0.12 * max(galaxyScale, 0.1);
    float band = exp(-arch * arch / (width * width));
    vec2 dustP = vec2(sky.x * 3.0, arch * 6.0 / max(galaxyScale, 0.1));
    float dust = fbm(dustP + 2.0);
    float lanes = smoothstep(0.45, 0.75, fbm(dustP * 2.0 + 11.0));
    vec3 glowColor = mix(vec3(0.85, 0.85, 0.9), mix(vec3(0.95, 0.6, 0.8), vec3(0.4, 0.6, 1.0), dust), clamp(colorScale * 0.75, 0.0, 1.0));
    vec3 color = glowColor * band * (0.35 + 0.8 * dust) * (1.0 - 0.75 * lanes) * 0.75 * skyBrightness;
    color += glowColor * exp(-arch * arch / (width * width * 0.08)) * 0.25 * skyBrightness * (1.0 - lanes);

    // Sky glow towards the horizon.
    color += vec3(0.03, 0.05, 0.12) * skyBrightness * smoothstep(0.6, -0.5, uv.y);

    // Stars: sparse bright ones everywhere, many faint ones crowding the band.
    float density = starCount * 0.2;
    color += vec3(1.0) * stars(sky, 40.0, density);
    color += vec3(0.9, 0.95, 1.0) * stars(sky + 0.37, 90.0, density * (0.5 + band * 2.5)) * 0.7;
    color += vec3(1.0, 0.9, 0.8) * stars(sky + 0.71, 180.0, density * band * 3.0) * 0.5;

    // The moon, high on the right, with its phase drawn by a shadow disc sliding off it.
    vec2 moonP = uv - vec2(aspect * 0.3, 0.28);
    float moonR = 0.07;
    float disc = smoothstep(moonR, moonR - 0.004, length(moonP));
    vec2 shadowP = moonP - vec2(moonR * (0.5 + 2.5 * clamp(moonPhase, 0.0, 1.0)), moonR * 0.15);
    float shadow = smoothstep(moonR - 0.006, moonR + 0.006, length(shadowP));
    float craters = 0.85 + 0.15 * fbm(moonP * 60.0);
    vec3 moon = vec3(1.0, 0.97, 0.88) * craters * disc * shadow;
    color = mix(color, moon, disc * shadow);
    color += vec3(0.7, 0.75, 0.9) * exp(-length(moonP) / moonR * 1.5) * 0.15 * (0.3 + 0.7 * moonPhase);

    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.5);
    outputColor = vec4(color, 1.0);
}
