#version 150

// Colored Drops: drops of light falling on dark water, each spreading into rings that fade as
// they grow. The drops take colours between color1 and color2; zoom sets how many fall in view
// and brightness how strongly they glow.
uniform sampler2D tex;
uniform float zoom;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;
uniform vec3 color1;
uniform vec3 color2;

in vec2 coord;

out vec4 outputColor;

vec3 hash3(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yxz + 33.33);
    return fract((q.xxy + q.yzz) * q.zyx);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (coord - 0.5) * vec2(aspect, 1.0);
    vec3 light = vec3(0.0);
    float ripple = 0.0;

    for (int layer = 0; layer < 2; layer++) {
        float fl = float(layer);
        vec2 p = uv * max(zoom, 0.05) * (4.0 + fl * 2.5) + fl * 17.3;
        vec2 cell = floor(p);
        // A drop lands in the middle of its cell and its rings die out within 0.8 of it: only
        // the cell under the pixel and the three nearest to it can reach the pixel.
        vec2 side = step(0.5, p - cell) * 2.0 - 1.0;
        for (int n = 0; n < 4; n++) {
            vec2 id = cell + side * vec2(float(n & 1), float(n >> 1));
            vec3 h = hash3(id + fl * 31.0);
            float cycle = time * (0.25 + 0.2 * h.z) + h.x * 7.0;
            float age = fract(cycle);
            // Each drop lands somewhere new in its cell every cycle.
            vec3 spot = fract(h.yzx + floor(cycle) * vec3(0.7548776, 0.5698403, 0.4142136));
            vec2 center = id + 0.3 + 0.4 * spot.xy;
            float d = length(p - center);
            float radius = age * 0.8;
            float fade = (1.0 - age) * (1.0 - age) * smoothstep(0.8, 0.55, d);
            float off = abs(d - radius);
            float rings = exp2(-off * 40.4) + 0.5 * exp2(-abs(d - radius * 0.6) * 51.9);
            float splash = exp2(-(d * 30.0 + age * 10.0) * 1.442695) * 3.0;
            vec3 tint = mix(color1, color2, spot.z);
            light += tint * (rings * fade + splash) * (1.0 - 0.35 * fl);
            // The ripple's swell: sin by a parabola per half wave, fading out round the ring.
            float u = fract((d - radius) * 6.3661977 + 0.5) - 0.5;
            float swell = 1.0 / (1.0 + off * 8.0);
            ripple += (8.0 * u - 16.0 * u * abs(u)) * swell * swell * fade;
        }
    }

    // Dark water, catching a little colour where the rings pass.
    vec3 water = mix(color2, color1, coord.y) * 0.08 + vec3(0.01, 0.01, 0.03);
    vec3 color = water * (1.0 + 0.5 * ripple) + light * brightness * 1.4;
    color = 1.0 - exp(-max(color, 0.0) * 1.4);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
