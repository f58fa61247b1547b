#version 150

// Gemfield: a field of cut gems set edge to edge. Each Voronoi cell is a faceted stone of its own
// colour, lit from a turning light, and the seams between the stones glow. "scale" sets how many
// gems fill the picture, "seamGlow" the light in the seams, "ripple" a wave that rolls through the
// setting, "hueShift" turns the palette, "brightness" the overall light. The input picture tints
// the stones faintly.
uniform sampler2D tex;
uniform float scale;
uniform float seamGlow;
uniform float ripple;
uniform float hueShift;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

vec2 hash22(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}

vec3 hue(float h) {
    return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (coord - 0.5) * vec2(aspect, 1.0);
    float t = time;

    // The ripple: rings rolling out from the centre bend the setting.
    float rad = length(uv);
    float wave = sin(rad * 14.0 - t * 2.5);
    vec2 p = uv * max(scale, 0.5) * 2.0;
    p += normalize(uv + 1e-4) * wave * 0.08 * ripple;

    // Voronoi: nearest and second-nearest cell centres.
    vec2 cell = floor(p);
    vec2 f = fract(p);
    float d1 = 8.0;
    float d2 = 8.0;
    vec2 nearestOffset = vec2(0.0);
    vec2 nearestId = vec2(0.0);
    for (int j = -1; j <= 1; j++) {
        for (int i = -1; i <= 1; i++) {
            vec2 g = vec2(float(i), float(j));
            vec2 h = hash22(cell + g);
            vec2 o = g + 0.5 + 0.38 * sin(t * 0.3 + 6.2831 * h) - f;
            float d = dot(o, o);
            if (d < d1) {
                d2 = d1;
                d1 = d;
                nearestOffset = o;
                nearestId = cell + g;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
    float edge = sqrt(d2) - sqrt(d1);  // roughly the distance to the seam

    // Facets: the cell is cut into wedges round its centre, each tilted towards the rim.
    vec2 seed = hash22(nearestId);
    float facets = 6.0 + floor(seed.x * 4.0);
    float ang = atan(-nearestOffset.y, -nearestOffset.x) + seed.y * 6.2831;
    float wedge = floor(ang / 6.2831853 * facets + 0.5) / facets * 6.2831853 - seed.y * 6.2831;
    float slope = smoothstep(0.05, 0.5, sqrt(d1));  // the flat table in the middle
    vec3 n = normalize(vec3(cos(wedge) * slope, sin(wedge) * slope, 1.0));

    vec3 light = normalize(vec3(cos(t * 0.4), sin(t * 0.4), 0.9));
    float diffuse = max(dot(n, light), 0.0);
    float spec = pow(max(dot(reflect(-light, n), vec3(0.0, 0.0, 1.0)), 0.0), 24.0);

    vec3 gemColor = hue(fract(hueShift + seed.x * 0.35 + seed.y * 0.1 + 0.55));
    gemColor = mix(vec3(0.9), gemColor, 0.85);
    float sparkleWave = 0.5 + 0.5 * wave * ripple * 0.5;
    vec3 color = gemColor * (0.12 + 0.55 * diffuse) * (0.8 + 0.4 * sparkleWave);
    color += vec3(1.0) * spec * 0.9;
    // Inner fire: the colour deepens towards the rim.
    color *= 0.6 + 0.6 * (1.0 - slope * 0.6);

    // Seams: dark metal setting with light bleeding out of the cracks.
    float seam = smoothstep(0.0, 0.06, edge);
    vec3 glowColor = hue(fract(hueShift + 0.12 + 0.1 * sin(t * 0.5 + rad * 3.0)));
    color *= mix(0.15, 1.0, seam);
    color += glowColor * seamGlow * (exp(-edge * 30.0) * 0.9 + exp(-edge * 8.0) * 0.15);

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness;
    color = 1.0 - exp(-color * 1.2);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
