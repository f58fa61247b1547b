#version 150

// Lava: a lava lamp. Hot wax blobs rise and sink through glowing liquid, stretching and merging
// as they meet. "smoothness" how softly the blobs flow into one another, "blobCount" how many
// there are (fractions fade the last one in). The input picture tints the liquid faintly.
uniform sampler2D tex;
uniform float smoothness;
uniform float blobCount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kMaxBlobs = 16;

float smin(float a, float b, float k) {
    float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float hash11(float p) {
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);
    vec2 p = (st - 0.5) * vec2(aspect, 1.0);

    float count = clamp(blobCount, 1.0, float(kMaxBlobs));
    float k = max(smoothness, 0.02) * 0.25;
    // The pools of wax at the bottom and top of the lamp.
    float d = min(p.y + 0.47 + 0.02 * sin(p.x * 8.0 + time * 0.5), 0.49 - p.y + 0.02 * sin(p.x * 6.0 - time * 0.4));
    for (int i = 0; i < kMaxBlobs; i++) {
        float fi = float(i);
        if (fi >= count) break;
        float presence = clamp(count - fi, 0.0, 1.0);
        float speed = 0.05 + 0.06 * hash11(fi * 3.1);
        float phase = hash11(fi * 7.7) * 6.2831;
        // Each blob rises and sinks on a slow cycle, wobbling sideways.
        float y = 0.42 * sin(time * speed * 2.0 + phase);
        float x = (hash11(fi * 1.3) - 0.5) * aspect * 0.8 + 0.06 * sin(time * 0.3 + fi);
        float r = (0.05 + 0.06 * hash11(fi * 5.9)) * presence;
        vec2 q = p - vec2(x, y);
        // Blobs stretch along their motion.
        float stretch = 1.0 + 0.35 * abs(cos(time * speed * 2.0 + phase));
        q.y /= stretch;
        d = smin(d, length(q) - r, k);
    }

    // Liquid: deep red-violet, brighter at the lamp's heated base.
    vec3 liquid = mix(vec3(0.35, 0.02, 0.12), vec3(0.08, 0.0, 0.12), st.y);
    liquid += vec3(0.3, 0.08, 0.0) * exp(-st.y * 4.0);
    vec3 feed = texture(tex, coord).rgb;
    liquid *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);

    // Wax: hot yellow at the core to deep orange at the edge, with a glowing rim.
    float inside = smoothstep(0.004, -0.004, d);
    float depth = clamp(-d * 8.0, 0.0, 1.0);
    vec3 wax = mix(vec3(1.0, 0.35, 0.05), vec3(1.0, 0.85, 0.3), depth);
    wax *= 0.85 + 0.3 * (1.0 - st.y);
    vec3 color = mix(liquid, wax, inside);
    color += vec3(1.0, 0.4, 0.1) * exp(-abs(d) * 40.0) * 0.35;
    color += vec3(0.6, 0.15, 0.05) * exp(-max(d, 0.0) * 10.0) * 0.25 * (1.0 - inside);

    // The glass: a soft vertical sheen.
    color += vec3(0.08) * exp(-pow((st.x - 0.25) * 10.0, 2.0));
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
