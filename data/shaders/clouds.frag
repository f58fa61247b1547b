#version 150

// Clouds: a blue sky with clouds drifting and changing shape. Ridged noise gives the clouds their
// billowing edges, a second noise their light and shade. "cloudscale" the size of the clouds,
// "clouddark" and "cloudlight" their shade and light, "cloudcover" how much of the sky they fill,
// "cloudalpha" how opaque they are, "skytint" how much the clouds take on the sky's colour. The
// input picture tints the sky faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float cloudscale;
uniform float clouddark;
uniform float cloudlight;
uniform float cloudcover;
uniform float cloudalpha;
uniform float skytint;

in vec2 coord;

out vec4 outputColor;

const mat2 kTurn = mat2(1.6, 1.2, -1.2, 1.6);

vec2 hash(vec2 p) {
    p = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return -1.0 + 2.0 * fract(sin(p) * 43758.5453123);
}

// Simplex noise in 2D, -1..1.
float noise(vec2 p) {
    const float K1 = 0.366025404;
    const float K2 = 0.211324865;
    vec2 i = floor(p + (p.x + p.y) * K1);
    vec2 a = p - i + (i.x + i.y) * K2;
    vec2 o = a.x > a.y ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec2 b = a - o + K2;
    vec2 c = a - 1.0 + 2.0 * K2;
    vec3 h = max(0.5 - vec3(dot(a, a), dot(b, b), dot(c, c)), 0.0);
    vec3 n = h * h * h * h * vec3(dot(a, hash(i)), dot(b, hash(i + o)), dot(c, hash(i + 1.0)));
    return dot(n, vec3(70.0));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);
    vec2 p = st * vec2(aspect, 1.0);
    float t = time * 0.03;
    float scale = max(cloudscale, 0.05);

    // Ridged noise: the clouds' shape.
    vec2 uv = p * scale;
    uv -= t;
    float q = noise(uv * 0.5) * 0.5;
    float r = 0.0;
    float weight = 0.8;
    uv = p * scale - q + t;
    for (int i = 0; i < 6; i++) {
        r += abs(weight * noise(uv));
        uv = kTurn * uv + t;
        weight *= 0.7;
    }

    // Plain noise: the clouds' body.
    float f = 0.0;
    uv = p * scale - q + t;
    weight = 0.7;
    for (int i = 0; i < 6; i++) {
        f += weight * noise(uv);
        uv = kTurn * uv + t;
        weight *= 0.6;
    }
    f *= r + f;

    // Shade: noise at a larger scale, moving faster.
    float c = 0.0;
    uv = p * scale * 2.0 - q + t * 2.0;
    weight = 0.4;
    for (int i = 0; i < 5; i++) {
        c += weight * noise(uv);
        uv = kTurn * uv + t * 2.0;
        weight *= 0.6;
    }

    vec3 skyTop = vec3(0.2, 0.4, 0.6);
    vec3 skyLow = vec3(0.4, 0.7, 1.0);
    vec3 sky = mix(skyLow, skyTop, st.y);
    sky *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.1);
    vec3 cloudColor = vec3(1.1, 1.1, 0.9) * clamp(clouddark + cloudlight * c, 0.0, 1.0);

    f = cloudcover + cloudalpha * f * r;
    vec3 color = mix(sky, clamp(skytint * sky + cloudColor, 0.0, 1.0), clamp(f + c, 0.0, 1.0));
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
