#version 150

// Flicker Audio: a row of neon tubes that stutter and flicker like failing lights. With
// enableAudio on each tube lights with its band of the spectrum (lows on the left) and the bass
// strobes the whole row; with it off the tubes flicker on their own, in random bursts.
uniform float audio[256];
uniform sampler2D tex;
uniform int enableAudio;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x * aspect, 0.5 - coord.y);
    float useAudio = enableAudio != 0 ? 1.0 : 0.0;
    const float tubes = 14.0;
    float spacing = aspect / tubes;

    float bass = (audio[0] + audio[1] + audio[2] + audio[3]) * 0.25;
    float strobe = useAudio * smoothstep(0.6, 0.9, bass) * step(0.5, fract(time * 7.5));

    vec3 color = vec3(0.0);
    float id = floor(uv.x / spacing);
    for (int k = -1; k <= 1; k++) {
        float tube = id + float(k);
        if (tube < 0.0 || tube >= tubes) continue;
        float x = (tube + 0.5) * spacing;
        // On its own: mostly on, with stuttering bursts of flicker now and then.
        float burst = step(0.7, hash(vec2(tube, floor(time * 1.5))));
        float stutter = step(0.45, hash(vec2(tube * 3.1, floor(time * 24.0))));
        float own = mix(0.9, stutter, burst) * (0.85 + 0.15 * sin(time * 50.0 + tube));
        // With audio: the tube's band, spread over the lower spectrum.
        int band = int(clamp(pow((tube + 0.5) / tubes, 1.8) * 120.0, 0.0, 255.0));
        float heard = clamp(audio[band] * 1.6, 0.0, 1.0);
        heard *= mix(1.0, stutter, step(0.8, heard) * 0.5);
        float level = mix(own, heard, useAudio);

        float length2 = 0.34 - 0.02 * mod(tube, 3.0);
        float dy = max(abs(uv.y) - length2, 0.0);
        float d = length(vec2(uv.x - x, dy));
        vec3 tint = mod(tube, 2.0) < 0.5 ? vec3(1.0, 0.2, 0.6) : vec3(0.2, 0.7, 1.0);
        color += mix(tint, vec3(1.0), 0.6) * smoothstep(0.009, 0.004, d) * level;
        color += tint * 0.0025 / (d * d + 0.0025) * 0.35 * level;
        // The tube's reflection on a glossy floor below.
        color += tint * 0.05 * level * exp(-abs(uv.x - x) * 40.0) * smoothstep(-0.38, -0.5, uv.y);
    }
    color += vec3(0.9, 0.85, 1.0) * strobe * 0.12;
    color += vec3(0.02, 0.015, 0.03);
    color = 1.0 - exp(-color * 1.3);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
