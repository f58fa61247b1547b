#version 150

// Aurora: northern lights over a snowy ridge under the stars. Curtains of green and violet light
// hang from wavering lines, streaked with vertical rays that drift along them. "speed" the drift,
// "intensity" the light, "waveHeight" how far the curtains sway, "colorShift" their colours,
// "bandCount" how many curtains hang (fractions fade the last one in), "noiseScale" how finely
// they fold. The input picture tints the sky faintly.
uniform sampler2D tex;
uniform float speed;
uniform float intensity;
uniform float waveHeight;
uniform float colorShift;
uniform float bandCount;
uniform float noiseScale;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(float x) {
    float i = floor(x);
    float f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(hash12(vec2(i, 1.3)), hash12(vec2(i + 1.0, 1.3)), f);
}

vec3 hueRotate(vec3 c, float a) {
    const vec3 k = vec3(0.57735);
    float ca = cos(a);
    return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);  // y up
    vec2 uv = vec2(st.x * aspect, st.y);
    float t = time * speed * 0.15;

    // Night sky: deep blue at the zenith, a little lighter at the horizon, with stars.
    vec3 color = mix(vec3(0.03, 0.06, 0.12), vec3(0.0, 0.005, 0.025), smoothstep(0.1, 0.9, st.y));
    vec2 starCell = floor(uv * 140.0);
    float star = step(0.985, hash12(starCell));
    float twinkle = 0.6 + 0.4 * sin(time * 3.0 + hash12(starCell + 7.0) * 40.0);
    vec2 sf = fract(uv * 140.0) - 0.5;
    color += vec3(0.9, 0.95, 1.0) * star * twinkle * smoothstep(0.35, 0.0, length(sf)) * smoothstep(0.1, 0.4, st.y);

    // Curtains.
    vec3 aurora = vec3(0.0);
    float bands = clamp(bandCount, 1.0, 4.0);
    for (int i = 0; i < 4; i++) {
        float fi = float(i);
        float presence = clamp(bands - fi, 0.0, 1.0);
        if (presence <= 0.0) break;
        float x = uv.x * noiseScale * 0.35 + fi * 3.7;
        float base = 0.45 + fi * 0.08 + waveHeight * (noise(x + t * (1.0 + fi * 0.3)) * 1.4 - 0.7
                     + 0.35 * sin(x * 1.7 + t * 2.0 + fi));
        float above = st.y - base;
        // Light hangs above the line: bright at its foot, fading upward, nothing below.
        float curtain = above > 0.0 ? exp(-above * (5.0 + fi * 1.5)) : exp(above * 30.0) * 0.8 + exp(above * 6.0) * 0.12;
        float rays = noise(uv.x * noiseScale * 12.0 + t * 6.0 + fi * 11.0);
        rays = 0.35 + 0.65 * rays * rays;
        vec3 low = vec3(0.1, 1.0, 0.45);
        vec3 high = vec3(0.55, 0.2, 0.9);
        vec3 c = mix(low, high, smoothstep(0.0, 0.25, above) * (0.5 + 0.5 * fi / 3.0));
        c = max(hueRotate(c, colorShift * 6.2831853 + fi * 0.25), 0.0);
        aurora += c * curtain * rays * presence;
    }
    color += aurora * intensity * 0.9;

    // A snowy ridge in silhouette, lit faintly by the aurora.
    float ridge = 0.13 + 0.05 * sin(uv.x * 2.3 + 1.0) + 0.03 * sin(uv.x * 6.1) + 0.015 * noise(uv.x * 20.0);
    float land = smoothstep(ridge + 0.003, ridge - 0.003, st.y);
    vec3 snow = vec3(0.03, 0.04, 0.06) + aurora * intensity * 0.08 + vec3(0.02) * smoothstep(ridge - 0.04, ridge, st.y);
    color = mix(color, snow, land);

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color = 1.0 - exp(-color * 1.5);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
