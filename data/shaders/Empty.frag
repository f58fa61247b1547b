#version 150

// Hilbert: a Hilbert curve drawn in neon, a light running along it. The curve's order steps
// from 2 to 6 and back over time, each order fading into the next; the input picture tints the
// glow faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int MAX_ORDER = 6;

// Index along the Hilbert curve of order `order` of the cell (x, y).
float hilbertIndex(vec2 cell, int order) {
    float d = 0.0;
    vec2 p = cell;
    for (int level = MAX_ORDER - 1; level >= 0; level--) {
        if (level >= order) {
            continue;
        }
        float s = exp2(float(level));
        vec2 r = step(vec2(s), p);
        p -= r * s;
        d += s * s * mod(3.0 * r.x + r.y * (1.0 - 2.0 * r.x) + 4.0, 4.0);
        // Turn the quadrant so the sub-curve runs the right way.
        if (r.y < 0.5) {
            if (r.x > 0.5) {
                p = s - 1.0 - p;
            }
            p = p.yx;
        }
    }
    return d;
}

// The cell of the Hilbert curve of order `order` at index d.
vec2 hilbertCell(float d, int order) {
    vec2 p = vec2(0.0);
    float t = d;
    for (int level = 0; level < MAX_ORDER; level++) {
        if (level >= order) {
            break;
        }
        float s = exp2(float(level));
        float rx = mod(floor(t / 2.0), 2.0);
        float ry = mod(t + rx, 2.0);
        if (ry < 0.5) {
            if (rx > 0.5) {
                p = s - 1.0 - p;
            }
            p = p.yx;
        }
        p += s * vec2(rx, ry);
        t = floor(t / 4.0);
    }
    return p;
}

float segmentDistance(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a;
    vec2 ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-6), 0.0, 1.0);
    return length(pa - ba * h);
}

// Distance (in cells) from the point q to the curve of the given order, and the index there.
vec2 curve(vec2 q, int order) {
    float n = exp2(float(order));
    vec2 cell = clamp(floor(q), vec2(0.0), vec2(n - 1.0));
    float d = hilbertIndex(cell, order);
    vec2 here = cell + 0.5;
    float best = 1e9;
    if (d > 0.0) {
        best = min(best, segmentDistance(q, here, hilbertCell(d - 1.0, order) + 0.5));
    }
    if (d < n * n - 1.0) {
        best = min(best, segmentDistance(q, here, hilbertCell(d + 1.0, order) + 0.5));
    }
    return vec2(best, d / (n * n));
}

vec3 drawCurve(vec2 unit, int order, float pixel) {
    float n = exp2(float(order));
    vec2 c = curve(unit * n, order);
    float dist = c.x / n;
    float line = smoothstep(pixel * 1.5, 0.0, dist - 0.002);
    float glow = exp(-dist / (0.12 / n)) * 0.4;
    // A light runs along the curve.
    float run = fract(c.y - time * 0.08);
    float head = exp(-run * 12.0) * 1.5 + 0.35;
    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (c.y + time * 0.03 + vec3(0.0, 0.33, 0.67)));
    return hue * (line + glow) * head;
}

void main() {
    float side = min(dimensions.x, dimensions.y) * 0.92;
    vec2 px = vec2(coord.x, 1.0 - coord.y) * dimensions;
    vec2 unit = (px - (dimensions - side) * 0.5) / max(side, 1.0);
    float pixel = 1.0 / max(side, 1.0);

    // The order steps up and down over time, fading between neighbouring orders.
    float phase = mod(time * 0.12, 8.0);
    float level = phase < 4.0 ? phase : 8.0 - phase;
    int lower = int(floor(level)) + 2;
    float blend = smoothstep(0.75, 1.0, fract(level));
    vec3 color = vec3(0.0);
    if (all(greaterThanEqual(unit, vec2(-0.02))) && all(lessThanEqual(unit, vec2(1.02)))) {
        vec2 inside = clamp(unit, 0.0, 1.0);
        color = drawCurve(inside, lower, pixel) * (1.0 - blend);
        if (blend > 0.0) {
            color += drawCurve(inside, min(lower + 1, MAX_ORDER), pixel) * blend;
        }
    }
    // A soft frame light behind the square.
    vec2 fromCentre = abs(unit - 0.5);
    color += vec3(0.05, 0.08, 0.15) * exp(-max(fromCentre.x, fromCentre.y) * 4.0);
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
