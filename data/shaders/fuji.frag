#version 150

// Fuji: a synthwave Mount Fuji. A striped sun sets behind the snow-capped cone, two stylised clouds
// drift across the dusk sky, and a neon grid runs to the horizon. "cloud1" and "cloud2" place the
// clouds (x along the sky, y up or down), "sunSize" the sun, "snowLevel" how far the snow reaches
// down, "gridDensity" the grid lines' width, "fujiSteepness" the mountain's slopes, "gridAngle"
// turns the grid on the ground, "gridSquareSize" the size of its squares.
uniform vec2 dimensions;
uniform float time;
uniform vec2 cloud1;
uniform vec2 cloud2;
uniform float sunSize;
uniform float snowLevel;
uniform float gridDensity;
uniform float fujiSteepness;
uniform float gridAngle;
uniform float gridSquareSize;

in vec2 coord;

out vec4 outputColor;

const float kHorizon = 0.36;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// Coverage of a stylised cloud centred at c: a few flattened puffs with the lower edge cut in
// stripes.
float cloud(vec2 p, vec2 c) {
    vec2 q = (p - c) * vec2(1.0, 2.2);
    float d = length(q) - 0.07;
    d = min(d, length(q - vec2(0.08, -0.03)) - 0.055);
    d = min(d, length(q - vec2(-0.09, -0.04)) - 0.05);
    d = min(d, length(q - vec2(0.15, -0.06)) - 0.035);
    d = max(d, -(q.y + 0.085));
    float body = smoothstep(0.004, -0.004, d);
    float stripes = step(0.45, fract((p.y - c.y) * 90.0));
    return body * mix(1.0, stripes, step(p.y, c.y - 0.012));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);
    vec2 p = vec2((st.x - 0.5) * aspect, st.y);
    vec3 color;

    if (st.y > kHorizon) {
        // Dusk sky with a few stars high up.
        float h = (st.y - kHorizon) / (1.0 - kHorizon);
        color = mix(vec3(1.0, 0.45, 0.35), vec3(0.35, 0.1, 0.45), smoothstep(0.0, 0.6, h));
        color = mix(color, vec3(0.05, 0.02, 0.15), smoothstep(0.5, 1.0, h));
        vec2 sc = floor(p * 180.0);
        color += vec3(0.8) * step(0.992, hash12(sc)) * smoothstep(0.5, 0.9, h) * (0.6 + 0.4 * sin(time * 2.0 + hash12(sc + 3.0) * 30.0));

        // The sun, striped in its lower half.
        vec2 sunCentre = vec2(0.0, kHorizon + 0.2);
        float r = max(sunSize, 0.01) * 0.55;
        float ds = length(p - sunCentre);
        float sy = (p.y - sunCentre.y) / r;
        float gap = sy < 0.1 ? step(0.25 + 0.55 * clamp(-sy, 0.0, 1.0), fract(sy * 5.0 + time * 0.3)) : 0.0;
        vec3 sunColor = mix(vec3(1.0, 0.2, 0.55), vec3(1.0, 0.9, 0.3), smoothstep(-r, r, p.y - sunCentre.y));
        color += vec3(1.0, 0.35, 0.4) * exp(-max(ds - r, 0.0) * 9.0) * 0.35;
        color = mix(color, sunColor, smoothstep(r, r - 0.004, ds) * (1.0 - gap));

        // The clouds drift slowly along the sky.
        float span = aspect + 0.6;
        vec2 c1 = vec2(fract(cloud1.x + time * 0.01) * span - span * 0.5, kHorizon + 0.34 + cloud1.y * 0.4);
        vec2 c2 = vec2(fract(cloud2.x + 0.55 + time * 0.007) * span - span * 0.5, kHorizon + 0.22 + cloud2.y * 0.4);
        color = mix(color, vec3(1.0, 0.75, 0.85), cloud(p, c1) * 0.9);
        color = mix(color, vec3(0.95, 0.55, 0.75), cloud(p, c2) * 0.9);

        // Mount Fuji: concave slopes up to a flat crater.
        float steep = max(fujiSteepness, 0.05);
        float height = 0.34 / (1.0 + pow(abs(p.x) * steep * 10.0, 1.5));
        height = min(height, 0.26);
        float top = kHorizon + height;
        if (p.y < top) {
            float snowLine = kHorizon + 0.26 * (0.72 - snowLevel * 0.55) + 0.012 * sin(p.x * 70.0) + 0.008 * sin(p.x * 160.0);
            vec3 rock = mix(vec3(0.12, 0.05, 0.25), vec3(0.3, 0.1, 0.4), (p.y - kHorizon) / 0.26);
            rock *= 0.8 + 0.2 * step(0.0, p.x);  // the shaded side
            vec3 snow = mix(vec3(0.95, 0.9, 1.0), vec3(0.7, 0.65, 0.9), step(0.0, p.x));
            color = mix(rock, snow, step(snowLine, p.y));
            color += vec3(1.0, 0.4, 0.6) * smoothstep(0.004, 0.0, top - p.y) * 0.4;
        }
    } else {
        // The grid: a ground plane in perspective, scrolling toward the viewer.
        float depth = 0.3 / max(kHorizon - st.y, 1e-3);
        vec2 ground = vec2(p.x * depth, depth + time * 0.5) * 3.0;
        float a = (gridAngle - 1.0) * 0.785;
        ground = mat2(cos(a), sin(a), -sin(a), cos(a)) * ground;
        ground /= max(gridSquareSize, 0.05);
        vec2 g = 0.5 - abs(fract(ground) - 0.5);
        // Lines of a steady width in pixels; "gridDensity" widens them, the distance thins them out.
        vec2 pixel = max(fwidth(ground), vec2(1e-4));
        vec2 dpx = g / pixel;
        float widthPx = 0.6 + max(gridDensity, 0.0) * 150.0;
        float line = 1.0 - smoothstep(widthPx, widthPx + 1.2, min(dpx.x, dpx.y));
        line *= 1.0 - smoothstep(0.15, 0.45, max(pixel.x, pixel.y));
        color = mix(vec3(0.06, 0.0, 0.12), vec3(0.25, 0.05, 0.3), st.y / kHorizon);
        color += vec3(1.0, 0.2, 0.8) * line * exp(-depth * 0.03);
        color += vec3(1.0, 0.35, 0.5) * exp(-(kHorizon - st.y) * 30.0) * 0.4;
    }
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
