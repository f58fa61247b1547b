#version 150

// Motion Blur: the chosen texture swept round and into a tunnel, smeared along its own motion.
// Each pixel gathers the texture at a few moments along the path it travels, so the picture
// streaks with speed; light streaks of the texture's own brightness run through the blur.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int TAPS = 10;

// Where the tunnel maps the screen point uv at moment t.
vec2 tunnelUv(vec2 uv, float t) {
    float r = max(length(uv), 1e-3);
    float a = atan(uv.y, uv.x) / 6.2831853;
    return vec2(a * 2.0 + t * 0.05 + 0.1 * sin(t * 0.3), 0.35 / r + t * 0.6);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    // A slow sway of the vanishing point.
    uv -= 0.08 * vec2(sin(time * 0.23), cos(time * 0.31));
    float r = length(uv);

    // The shutter stays open longer where the motion is fast (the middle of the tunnel).
    float shutter = 0.18 + 0.1 * sin(time * 0.5);
    vec3 sum = vec3(0.0);
    float streak = 0.0;
    for (int i = 0; i < TAPS; i++) {
        float f = float(i) / float(TAPS - 1);
        vec2 p = tunnelUv(uv, time - f * shutter);
        vec3 texel = texture(tex, abs(fract(p * 0.5) * 2.0 - 1.0)).rgb;  // mirrored: no seams
        sum += texel;
        // Streaks: thin bright threads at fixed angles, lit by the texture they cross.
        float lane = fract(p.x * 12.0);
        streak += smoothstep(0.08, 0.0, abs(lane - 0.5)) * (0.2 + dot(texel, vec3(0.333)));
    }
    vec3 color = sum / float(TAPS);
    streak /= float(TAPS);

    float luma = dot(color, vec3(0.299, 0.587, 0.114));
    color = mix(color, color * vec3(1.05, 0.95, 1.1), 0.5);
    color += vec3(0.6, 0.8, 1.0) * streak * (0.4 + luma);
    // Darken the far end of the tunnel and the very rim.
    color *= smoothstep(0.0, 0.22, r) * (1.15 - 0.35 * r);
    color += vec3(0.9, 0.95, 1.0) * exp(-r * 14.0) * 0.6;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
