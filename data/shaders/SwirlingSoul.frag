#version 150

// Swirling Soul: a ghostly wisp of light spinning round a bright heart. Its centre sits at
// `center` (0..2 on each axis, 1 in the middle of the picture), `size` sets its reach. Smoke
// drawn from turbulent noise winds into the heart; the input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform float size;
uniform vec2 dimensions;
uniform vec2 center;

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

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    vec2 c = (center - 1.0) * 0.5 * vec2(aspect, 1.0);
    vec2 p = uv - c;
    float reach = 0.08 + 0.2 * max(size, 0.0);
    float r = length(p) / reach;

    // The swirl: the nearer the heart, the further the smoke has been wound.
    float a = atan(p.y, p.x);
    float wind = time * 0.8 + 2.5 / (r + 0.35);
    vec2 q = vec2(cos(a + wind), sin(a + wind)) * r;
    float smoke = fbm(q * 2.2 + vec2(time * 0.2, -time * 0.15));
    float tendrils = fbm(q * 4.0 - smoke * 2.0 + time * 0.1);
    float body = smoke * tendrils * 2.0;

    float falloff = exp(-r * r * 0.9);
    float arms = pow(0.5 + 0.5 * sin(a * 2.0 + wind * 1.5 + smoke * 4.0), 3.0);
    float intensity = body * falloff * (0.6 + 0.8 * arms);

    vec3 ghost = mix(vec3(0.25, 0.3, 0.9), vec3(0.7, 0.35, 1.0), smoke);
    vec3 color = ghost * intensity * 1.8;
    color += vec3(0.85, 0.9, 1.0) * exp(-r * 6.0) * 1.2;
    color += vec3(0.3, 0.5, 1.0) * tendrils * falloff * 0.3;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.3);
    outputColor = vec4(color, 1.0);
}
