#version 150

// ChromeGrill: a radiator grille of polished chrome bars. Each bar is a rounded rod that mirrors
// a studio sky: a bright horizon band, a dark floor and a coloured glow; the bars bend in slow
// waves, so the reflections slide along them. "color" turns the hue of the reflected glow,
// "warp" how far the bars bend. The input picture shows faintly in the reflections.
uniform sampler2D tex;
uniform float color;
uniform float warp;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

vec3 hue(float h) {
    return 0.5 + 0.5 * cos(6.2831853 * (h + vec3(0.0, 0.33, 0.67)));
}

// The studio a chrome surface mirrors, by the reflected ray's elevation a (radians, 0 the
// horizon, up positive) and a sideways position.
vec3 environment(float a, float side, float t) {
    vec3 glow = hue(color + 0.08 * sin(side * 2.0 + t * 0.2));
    // Above the horizon: a white band, then the coloured glow, then the dim ceiling behind.
    vec3 sky = mix(vec3(1.4), glow * 1.1, smoothstep(0.08, 0.6, a));
    sky = mix(sky, glow * 0.45 + 0.05, smoothstep(1.0, 1.9, a));
    // A soft box overhead that slides along the bars.
    sky += vec3(1.3, 1.25, 1.2) * smoothstep(0.3, 0.0, abs(a - 1.45)) * exp(-pow((side - 0.7 * sin(t * 0.3)) * 2.5, 2.0));
    // Below: the dark ground line, then a warm-grey floor catching light.
    vec3 ground = mix(vec3(0.03), vec3(0.4, 0.36, 0.33) + glow * 0.12, smoothstep(0.0, 0.3, -a));
    ground *= 0.35 + 0.65 * smoothstep(0.2, 1.6, -a);
    ground = mix(ground, vec3(0.7, 0.65, 0.6) + glow * 0.2, smoothstep(1.6, 2.2, -a));
    return a > 0.0 ? sky : ground;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = vec2((coord.x - 0.5) * aspect, 1.0 - coord.y);
    float px = 1.0 / max(dimensions.y, 1.0);
    float t = time;

    // Bars run across the picture; their centre lines bend in slow travelling waves.
    float bars = 7.0;
    float bend = warp * 0.08 * (sin(uv.x * 3.0 + t * 0.8) + 0.5 * sin(uv.x * 7.0 - t * 1.1 + uv.y * 4.0));
    float v = (uv.y + bend) * bars;
    float id = floor(v);
    float across = fract(v) * 2.0 - 1.0;  // -1 bottom edge of the slot .. 1 top edge
    float rodHalf = 0.86;                  // rod thickness within its slot
    float s = across / rodHalf;

    // The gap behind the bars: a dark slot with a little light leaking through.
    vec3 gap = vec3(0.006, 0.006, 0.008) + hue(color) * 0.02 * (1.0 - abs(across));
    vec3 col = gap;

    float edge = smoothstep(1.0, 1.0 - 6.0 * px * bars / rodHalf, abs(s));
    if (abs(s) < 1.0) {
        // Normal of a round rod; the slope of the bend tilts it.
        float slope = warp * 0.08 * (3.0 * cos(uv.x * 3.0 + t * 0.8) + 3.5 * cos(uv.x * 7.0 - t * 1.1 + uv.y * 4.0));
        float a = 1.5 * asin(clamp(s, -1.0, 1.0)) + 0.2 + slope * 0.5;
        vec3 env = environment(a, uv.x + s * 0.2, t);
        env *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.12);
        // Chrome: mostly mirror, a little darker towards the rim.
        float fresnel = (0.8 + 0.2 * s * s) * (1.0 - 0.75 * pow(abs(s), 8.0));
        vec3 rod = env * fresnel;
        rod *= 0.92 + 0.08 * sin(id * 3.7);
        col = mix(gap, rod, edge);
    }
    col = 1.0 - exp(-col * 1.5);
    outputColor = vec4(col, 1.0);
}
