#version 150

// Synthfly: a flight low over a neon ridge landscape built from slices. Every slice is a
// translucent plane planeDistance apart whose top edge is a ridge of a few octaves of noise
// (amplitude falling by octaveScale, frequency rising by freqScale) with a flat channel down the
// middle; the flight passes through them towards a striped sun. Slices are summed front to back
// until the picture is covered to alphaCutoff; those past fadeStart fade into the haze and no more
// than maxPlanes are drawn. channelHeight is the height of each ridge's glowing rim.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float planeDistance;
uniform float maxPlanes;
uniform float fadeStart;
uniform float alphaCutoff;
uniform float octaveScale;
uniform float freqScale;
uniform float channelHeight;
uniform float sunScale;

in vec2 coord;

out vec4 outputColor;

// A hash of arithmetic only, of a lattice point folded to one number: the slices need many, and
// sines are dear.
float hash(vec2 p) {
    float n = fract((p.x + p.y * 57.0) * 0.1031);
    n *= n + 33.33;
    n *= n + n;
    return fract(n);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

float ridge(float x, float z) {
    float h = 0.0;
    float amp = 0.5;
    float freq = 1.2;
    for (int i = 0; i < 3; i++) {
        h += amp * noise(vec2(x * freq, z * 0.7 * freq + float(i) * 17.0));
        amp *= octaveScale;
        freq *= freqScale;
    }
    // A flat channel down the middle for the flight path.
    return h * smoothstep(0.15, 1.2, abs(x));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float horizon = 0.05;
    float camHeight = 0.32;
    float focal = 0.5;
    float spacing = max(planeDistance, 0.05);
    float travel = time * 0.8;

    // Sky and sun.
    float sky = clamp((uv.y - horizon) * 2.0, 0.0, 1.0);
    vec3 color = mix(vec3(0.85, 0.25, 0.55), vec3(0.05, 0.02, 0.15), pow(sky, 0.6));
    vec2 sunPos = vec2(0.0, horizon + 0.1);
    float sunRadius = sunScale * 0.008;
    float sd = length(uv - sunPos);
    float stripe = fract((uv.y - sunPos.y) * 28.0 + time * 0.4);
    float cut = uv.y < sunPos.y ? step(stripe, 0.2 + 0.5 * (sunPos.y - uv.y) / max(sunRadius, 0.01)) : 0.0;
    vec3 sunColor = mix(vec3(1.0, 0.25, 0.45), vec3(1.0, 0.9, 0.3), clamp((uv.y - sunPos.y) / max(sunRadius, 0.01) * 0.5 + 0.5, 0.0, 1.0));
    color = mix(color, sunColor, (1.0 - smoothstep(sunRadius - 0.004, sunRadius, sd)) * (1.0 - cut));
    color += vec3(1.0, 0.4, 0.5) * 0.25 * exp(-max(sd - sunRadius, 0.0) * 8.0);

    // Slices, front to back.
    vec3 sum = vec3(0.0);
    float alpha = 0.0;
    float firstIndex = floor(travel / spacing) + 1.0;
    for (int i = 0; i < 48; i++) {
        float fi = float(i);
        if (fi >= maxPlanes || alpha >= alphaCutoff) break;
        float worldZ = (firstIndex + fi) * spacing;
        float z = worldZ - travel;
        float x = uv.x * z / focal;
        float h = ridge(x, worldZ);
        float ys = horizon + (h - camHeight) * focal / z;
        float fade = 1.0 - smoothstep(fadeStart, max(maxPlanes, fadeStart + 0.01), fi);
        float rimWidth = max(channelHeight, 0.0005) * inversesqrt(z);
        float rim = exp2(-abs(uv.y - ys) / rimWidth * 1.442695);
        vec3 rimColor = mix(vec3(0.1, 0.9, 1.0), vec3(1.0, 0.2, 0.8), clamp(z * 0.12, 0.0, 1.0));
        float cover = uv.y < ys ? 0.55 : 0.0;
        vec3 fill = vec3(0.06, 0.0, 0.12) + rimColor * 0.08 * exp2(-(ys - uv.y) * 43.28085);
        vec3 layer = fill * cover + rimColor * rim * 0.9;
        float a = max(cover, rim * 0.5) * fade;
        sum += (1.0 - alpha) * layer * fade;
        alpha += (1.0 - alpha) * a;
    }
    color = sum + (1.0 - alpha) * color;
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
