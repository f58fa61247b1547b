#version 150

// Spectrum Clash: the picture torn into horizontal bands that jerk sideways, each band split into
// its red, green and blue parts pushed in opposite directions, with a rainbow spectrum of the
// picture's brightness flaring where the parts clash. The bands change a dozen times a second and
// a slower sway runs under them; band heights and shifts are measured in pixels of the picture.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec3 spectrum(float x) {
    return clamp(abs(mod(x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float tick = floor(time * 12.0);

    // Bands of 6 to 48 pixels, chosen afresh each tick.
    float bandHeight = floor(mix(6.0, 48.0, hash(vec2(tick, 3.1))));
    float band = floor(coord.y * size.y / bandHeight);
    float jolt = hash(vec2(band, tick));
    float struck = step(0.55, jolt);
    float shift = (jolt - 0.5) * 2.0 * struck * 40.0 + sin(coord.y * 7.0 + time * 1.6) * 3.0;
    float split = (6.0 + 18.0 * hash(vec2(band + 7.0, tick))) * (0.3 + struck);

    vec2 across = vec2(1.0 / size.x, 0.0);
    vec2 base = coord + across * shift;
    vec4 red = texture(tex, base + across * split);
    vec4 green = texture(tex, base);
    vec4 blue = texture(tex, base - across * split);

    vec3 torn = vec3(red.r, green.g, blue.b);
    float clash = length(vec3(red.r - green.r, green.g - blue.g, blue.b - red.b));
    float luma = dot(green.rgb, vec3(0.299, 0.587, 0.114));
    vec3 rainbow = spectrum(fract(luma * 1.5 + band * 0.07 + time * 0.1));
    vec3 rgb = mix(torn, rainbow, clamp(clash * 1.2, 0.0, 0.85));
    rgb = mix(rgb, rainbow * torn * 1.6, 0.25 * struck);

    outputColor = vec4(clamp(rgb, 0.0, 1.0), max(max(red.a, green.a), blue.a));
}
