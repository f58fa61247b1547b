#version 150

// Disco Audio: a mirror ball turning under coloured lights, throwing spots and beams around the
// room. The music makes the facets flash and the spots pulse: audioDisplacementScale sets how
// strongly, patternComplexity how fine the facets and how many beams, colorPaletteSeed picks the
// light colours, glowTintColor tints the glow around the ball, objectSaturation sets how colourful
// the ball and spots are. Without audio the ball keeps turning and sparkling on its own.
uniform float audio[256];
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audioDisplacementScale;
uniform int patternComplexity;
uniform float colorPaletteSeed;
uniform vec3 glowTintColor;
uniform float objectSaturation;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec3 palette(float t) {
    vec3 phase = fract(vec3(0.0, 0.33, 0.67) + colorPaletteSeed * vec3(0.137, 0.071, 0.113));
    return 0.5 + 0.5 * cos(TAU * (t + phase));
}

vec3 saturate(vec3 c) {
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    return max(mix(vec3(grey), c, objectSaturation), 0.0);
}

float level(float x) {
    return clamp(audio[int(clamp(x, 0.0, 1.0) * 127.0)] * audioDisplacementScale * 0.08, 0.0, 2.0);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float complexity = float(clamp(patternComplexity, 1, 10));
    float bass = (audio[1] + audio[2] + audio[3] + audio[4]) * 0.25 * audioDisplacementScale * 0.06;
    vec2 center = vec2(0.0, 0.08);
    float radius = 0.24 * (1.0 + 0.04 * clamp(bass, 0.0, 2.0));
    vec2 q = uv - center;
    float r = length(q);
    float a = atan(q.y, q.x);

    // The room: spots thrown by the ball sweep across the walls.
    vec3 color = vec3(0.02, 0.01, 0.04);
    vec2 spotGrid = vec2(a / TAU * (10.0 + complexity * 3.0) - time * 0.25, log(max(r, 0.001)) * 5.0 - time * 0.1);
    vec2 cell = floor(spotGrid);
    vec2 local = fract(spotGrid) - 0.5;
    float h = hash(cell);
    float spot = smoothstep(0.3, 0.1, length(local * vec2(1.0, 1.4))) * step(0.45, h);
    float spotLevel = 0.5 + level(h);
    color += saturate(palette(h + time * 0.05)) * spot * spotLevel * 0.6 * smoothstep(radius, radius * 1.6, r);

    // Beams from the ball, as many as the complexity.
    float beams = pow(max(cos(a * complexity + time * 0.7), 0.0), 30.0) + pow(max(cos(a * (complexity + 1.0) - time * 0.5), 0.0), 40.0);
    color += saturate(palette(a / TAU + time * 0.03)) * beams * 0.25 * exp(-r * 1.5) * (0.6 + bass);

    // The string it hangs from.
    color += vec3(0.35) * smoothstep(0.003, 0.0, abs(uv.x)) * step(center.y + radius, uv.y);

    if (r < radius) {
        // A point on the ball: its normal, turned with the ball around the vertical axis.
        vec3 n = vec3(q / radius, 0.0);
        n.z = sqrt(max(1.0 - dot(n.xy, n.xy), 0.0));
        float lat = asin(clamp(n.y, -1.0, 1.0));
        float lon = atan(n.x, n.z) + time * 0.6;
        float rows = 6.0 + complexity * 2.0;
        vec2 facet = vec2(lon / TAU * rows * 2.0, lat / 3.14159 * rows);
        vec2 id = floor(facet);
        vec2 f = fract(facet) - 0.5;
        // Each facet is a small flat mirror: its own normal is that of its centre.
        float cLat = (id.y + 0.5) / rows * 3.14159;
        float cLon = (id.x + 0.5) / (rows * 2.0) * TAU - time * 0.6;
        vec3 fn = vec3(cos(cLat) * sin(cLon), sin(cLat), cos(cLat) * cos(cLon));
        vec3 refl = reflect(vec3(0.0, 0.0, -1.0), fn);
        vec3 lightA = normalize(vec3(sin(time * 0.7), 0.6, -1.0));
        vec3 lightB = normalize(vec3(-0.8, cos(time * 0.5) * 0.5, -1.0));
        float fh = hash(id + 3.1);
        float flash = level(fh) * step(0.7, hash(id + floor(time * 8.0)));
        vec3 mirror = saturate(palette(0.1)) * pow(max(dot(refl, lightA), 0.0), 24.0) * 1.5
                    + saturate(palette(0.6)) * pow(max(dot(refl, lightB), 0.0), 24.0) * 1.5;
        mirror += vec3(0.2, 0.2, 0.25) * (0.4 + 0.6 * fh) * n.z;
        mirror += saturate(palette(refl.x * 0.4 + refl.y * 0.3 + time * 0.05)) * 0.35 * (0.3 + 0.7 * fh);
        mirror += saturate(palette(fh)) * flash;
        mirror += vec3(1.0) * step(0.985, hash(id + floor(time * 6.0))) * 0.8;
        float grout = smoothstep(0.5, 0.4, max(abs(f.x), abs(f.y)));
        color = mirror * grout * (0.3 + 0.7 * n.z);
    }

    // Glow around the ball, tinted.
    float halo = exp(-max(r - radius, 0.0) * 10.0) * step(radius, r);
    color += (glowTintColor + vec3(0.08, 0.06, 0.12)) * halo * (0.5 + bass * 0.5);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
