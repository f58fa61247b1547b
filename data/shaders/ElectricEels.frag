#version 150

// ElectricEels: glowing filaments that wriggle out of a bright orb, stacked in layers of depth
// that fade into fog. The orb sits at (orbX, orbY) and sways with the camera; flowSpeed moves the
// waves and sparks along the eels, twistSpeed turns the layers, repetition sets how many eels
// ring the orb, layerCount how many layers deep the swarm goes.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float orbX;
uniform float orbY;
uniform float flowSpeed;
uniform float twistSpeed;
uniform float cameraSway;
uniform float zoom;
uniform int layerCount;
uniform int repetition;
uniform float glowIntensity;
uniform float thickness;
uniform float fogDecay;
uniform float hueShift;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

vec3 hue(float h) {
    return 0.5 + 0.5 * cos(TAU * (h + vec3(0.5, 0.25, 0.0)));
}

float hash(float n) {
    return fract(sin(n * 127.1) * 43758.5453);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 p = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0) * 2.0;
    vec2 sway = cameraSway * vec2(sin(time * 0.37), cos(time * 0.29)) * 0.6;
    vec2 q = p - (vec2(orbX, orbY) * 0.5 + sway);
    float r = length(q);
    float angle = atan(q.y, q.x);

    int layers = clamp(layerCount, 1, 8);
    float count = float(clamp(repetition, 1, 64));
    float sector = TAU / count;
    float width = 0.006 * thickness;
    vec3 color = vec3(0.0);

    for (int layer = 0; layer < 8; layer++) {
        if (layer >= layers) break;
        float fl = float(layer);
        float depth = 1.0 + fl * 0.55;
        float rr = r * max(zoom, 0.05) * depth;
        float turn = time * twistSpeed * (mod(fl, 2.0) < 0.5 ? 1.0 : -1.0) + fl * 0.9 + rr * 0.35;
        float a = angle - turn;
        float nearest = floor(a / sector);
        float fog = exp(-fogDecay * fl * 12.0);
        vec3 tint = hue(hueShift + fl * 0.07);
        // The eel of this sector and its two neighbours, since a wave may cross into the next.
        for (int k = -1; k <= 1; k++) {
            float id = nearest + float(k) + fl * 61.0;
            float phase = hash(id) * TAU;
            float wave = sin(rr * 2.6 - time * flowSpeed * 2.0 + phase) * 0.5
                       + sin(rr * 6.0 - time * flowSpeed * 3.1 + phase * 1.7) * 0.12;
            float center = (nearest + float(k) + 0.5 + wave) * sector;
            float d = abs(a - center) * r;
            float grow = smoothstep(0.04, 0.25, r) * exp(-r * 0.9 / depth);
            float spark = 0.55 + 0.45 * sin(rr * 9.0 - time * flowSpeed * 6.0 + phase * 3.0);
            float w = width * (0.6 + r) / depth;
            float glow = w * w / (d * d + w * w * 0.3);
            color += tint * glow * grow * spark * fog * 0.9 * glowIntensity;
        }
    }

    // The orb: a white-hot core inside a tinted halo.
    vec3 orbTint = hue(hueShift + 0.03);
    color += vec3(1.0) * 0.012 / (r * r + 0.004) * glowIntensity * 0.35;
    color += orbTint * 0.06 / (r + 0.05) * glowIntensity * 0.5;

    color = 1.0 - exp(-color);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
