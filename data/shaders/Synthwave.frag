#version 150

// Synthwave: the retro sunset. A striped sun sinks behind mountain silhouettes with glowing
// ridges under a starry violet sky, and a neon grid floor runs towards the horizon.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(float x) {
    float i = floor(x);
    float f = fract(x);
    return mix(hash(vec2(i, 3.1)), hash(vec2(i + 1.0, 3.1)), f * f * (3.0 - 2.0 * f));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float horizon = -0.08;
    vec3 color;

    if (uv.y > horizon) {
        float h = (uv.y - horizon) / (0.5 - horizon);
        color = mix(vec3(1.0, 0.35, 0.45), vec3(0.25, 0.05, 0.35), smoothstep(0.0, 0.5, h));
        color = mix(color, vec3(0.04, 0.01, 0.1), smoothstep(0.4, 1.0, h));

        // Stars that twinkle.
        vec2 cell = floor(uv * 90.0);
        float star = step(0.985, hash(cell));
        float twinkle = 0.5 + 0.5 * sin(time * 3.0 + hash(cell + 7.0) * 40.0);
        vec2 f = fract(uv * 90.0) - 0.5;
        color += vec3(0.9, 0.8, 1.0) * star * twinkle * smoothstep(0.3, 0.0, length(f)) * smoothstep(0.2, 0.6, h);

        // The sun with its bands cut out, moving down.
        vec2 sunPos = vec2(0.0, horizon + 0.2);
        float radius = 0.24;
        float sd = length(uv - sunPos);
        float below = (sunPos.y + 0.05 - uv.y) / radius;
        float bands = fract(uv.y * 22.0 + time * 0.5);
        float cut = below > 0.0 ? step(bands, below * 0.6) : 0.0;
        vec3 sun = mix(vec3(1.0, 0.15, 0.55), vec3(1.0, 0.92, 0.35), clamp((uv.y - sunPos.y) / radius * 0.5 + 0.6, 0.0, 1.0));
        float inside = (1.0 - smoothstep(radius - 0.003, radius, sd)) * (1.0 - cut);
        color = mix(color, sun, inside);
        color += vec3(1.0, 0.3, 0.5) * 0.35 * exp(-max(sd - radius, 0.0) * 9.0);

        // Mountains in front of the sun.
        float x = uv.x * 5.0 + 20.0;
        float m = horizon + 0.02 + 0.16 * pow(noise(x), 2.0) + 0.05 * noise(x * 3.3) + 0.015 * noise(x * 11.0);
        m *= 1.0 - 0.6 * smoothstep(0.35, 0.0, abs(uv.x));
        m = max(m, horizon);
        if (uv.y < m) {
            float depth = (m - uv.y) / max(m - horizon, 0.001);
            color = mix(vec3(0.28, 0.05, 0.32), vec3(0.05, 0.0, 0.1), depth);
            color += vec3(1.0, 0.2, 0.8) * 0.6 * exp(-(m - uv.y) * 250.0);
        }
    } else {
        // The grid floor, scrolling towards the viewer.
        float dy = horizon - uv.y;
        float depth = 2.5 / dy;
        vec2 g = vec2(uv.x * depth, depth + time * 3.0);
        vec2 lines = 0.5 - abs(fract(g) - 0.5);
        vec2 width = fwidth(g) * 1.2 + 0.01;
        vec2 on = smoothstep(width, vec2(0.0), lines);
        float grid = max(on.x, on.y);
        float fade = exp(-depth * 0.04);
        color = vec3(0.05, 0.0, 0.1) + vec3(0.35, 0.05, 0.3) * (1.0 - fade) * 0.5;
        color += mix(vec3(1.0, 0.2, 0.8), vec3(0.2, 0.8, 1.0), fade) * grid * (0.2 + fade);
        // The sun's glow on the floor.
        color += vec3(1.0, 0.3, 0.5) * 0.3 * exp(-abs(uv.x) * 6.0) * exp(-(horizon - uv.y) * 12.0);
    }
    // A band of haze along the horizon.
    color += vec3(1.0, 0.3, 0.6) * 0.35 * exp(-abs(uv.y - horizon) * 60.0);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
