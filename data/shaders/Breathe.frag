#version 150

// Breathe: a mandala of soft rings that swells and settles like slow breathing. Petals ripple
// round the rings and the colours flow outwards on each breath. "pulseIntensity" how deep the
// breath zooms, "warpSpeed" how fast the petals swirl, "colorShift" turns the palette. The input
// picture tints the glow faintly.
uniform sampler2D tex;
uniform float pulseIntensity;
uniform float warpSpeed;
uniform float colorShift;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

vec3 palette(float x) {
    return 0.5 + 0.5 * cos(6.2831853 * (x + vec3(0.0, 0.15, 0.35) + colorShift));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);

    // One breath every six seconds or so: a smooth in, a short hold, a smooth out.
    float breath = 0.5 - 0.5 * cos(time * 1.05);
    breath = smoothstep(0.0, 1.0, breath);
    float zoom = 1.0 + pulseIntensity * 0.45 * (breath - 0.5);

    float r = length(uv) / zoom;
    float a = atan(uv.y, uv.x);
    float swirl = time * warpSpeed * 0.08;

    // Petals: the radius wobbles with the angle, turning one way near the middle and the other
    // way further out.
    float petals = 0.035 * sin(a * 8.0 + swirl + r * 6.0) + 0.02 * sin(a * 5.0 - swirl * 1.3 - r * 9.0);
    float rr = r + petals * (0.6 + breath);

    // Rings flowing outwards with the breath.
    float rings = rr * 9.0 - time * 0.5 - breath * 1.5;
    float band = 0.5 + 0.5 * cos(rings * 6.2831853);
    band = pow(band, 3.0);

    vec3 color = palette(rings * 0.08 + a * 0.0 + r * 0.4) * band;
    // A soft inner light that grows on the in-breath.
    color += palette(0.6 + time * 0.02) * exp(-r * (5.0 - 2.5 * breath)) * 0.8;
    color *= smoothstep(1.1, 0.2, r);
    color += vec3(0.02, 0.015, 0.04);
    color *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.6);
    outputColor = vec4(color, 1.0);
}
