#version 150

// Mist: banks of fog rolling slowly through a valley at first light. Several layers of soft
// vapour drift at different speeds, thick near the ground and thinning upwards, with faint rays
// of light falling through. "mainColor" the lit mist and the light, "secondaryColor" the shadowed
// mist and the depths, "v_time" drives the drift. The input picture tints the light faintly.
uniform sampler2D tex;
uniform vec3 mainColor;
uniform vec3 secondaryColor;
uniform float v_time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kLayers = 4;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), f.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), f.x), f.y);
}

float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) {
        v += a * noise(p);
        p = p * 2.02 + vec2(4.1, 1.3);
        a *= 0.5;
    }
    return v;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = vec2(coord.x * aspect, 1.0 - coord.y);
    float t = v_time;

    vec3 lit = clamp(mainColor, 0.0, 1.0);
    vec3 shade = clamp(secondaryColor, 0.0, 1.0);

    // The air: the shadow colour low, the light colour bleeding in towards the sun at the top.
    vec2 sun = vec2(0.62 * aspect, 0.62);
    float sunGlow = exp(-length((uv - sun) * vec2(0.7, 1.0)) * 2.2);
    vec3 col = mix(mix(shade, lit, 0.7), shade * 1.2, smoothstep(0.45, 1.0, uv.y));
    col += lit * sunGlow * 0.6;
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);

    // Fog banks, far to near: each layer lower, bigger and faster.
    for (int i = 0; i < kLayers; i++) {
        float fi = float(i);
        float scale = 1.6 - fi * 0.28;
        float speed = 0.02 + fi * 0.018;
        vec2 p = uv * vec2(scale, scale * 2.2) + vec2(t * speed + fi * 13.7, fi * 3.1);
        float warpField = fbm(p * 0.7 + vec2(0.0, t * 0.01));
        float density = fbm(p + warpField * 1.6 - vec2(t * speed * 0.5, 0.0));
        float horizon = 0.62 - fi * 0.13;  // the layer's top edge sinks as it comes nearer
        float height = smoothstep(horizon + 0.25, horizon - 0.15, uv.y + (density - 0.5) * 0.35);
        float amount = smoothstep(0.38, 0.68, density) * height;
        // Lit from above: tops catch the light, undersides fall into shadow.
        float light = clamp((density - 0.4) * 2.6 + sunGlow * 0.6, 0.0, 1.0);
        vec3 fog = mix(mix(shade, lit, 0.3 + 0.08 * fi), lit * 1.1, light);
        col = mix(col, fog, amount * (0.6 + fi * 0.1));
    }

    // Faint rays slanting down from the sun.
    vec2 toSun = uv - sun;
    float angle = atan(toSun.x, -toSun.y);
    float rays = pow(0.5 + 0.5 * sin(angle * 7.0 + sin(angle * 3.0 + t * 0.05) * 1.5), 2.0);
    col += lit * rays * sunGlow * 0.12 * smoothstep(0.05, 0.4, length(toSun));

    col = clamp(col, 0.0, 1.0);
    outputColor = vec4(col, 1.0);
}
