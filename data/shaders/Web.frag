#version 150

// Web: a spider's web strung across the picture. Fourteen slightly uneven spokes run out from the
// middle and a spiral of straight threads joins them, swaying gently with time; dew on the
// threads glints. Threads are light over dark parts of the picture and dark over light parts, and
// the picture bends a little beneath them. `amount` fades the web in (0 leaves the picture as it
// is, 1 is a fine web) and beyond 1 thickens and brightens it. Thread widths are in pixels.
uniform sampler2D tex;
uniform float amount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TwoPi = 6.2831853;
const float Spokes = 14.0;
const float RingSpacing = 0.05;

float hash(float n) {
    n = fract(n * 0.1031);
    n *= n + 33.33;
    n *= n + n;
    return fract(n);
}

float spokeAngle(float k) {
    return (k + 0.35 * (hash(mod(k, Spokes)) - 0.5)) * TwoPi / Spokes;
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float strength = clamp(amount, 0.0, 3.0);
    vec2 p = (coord - 0.5) * vec2(size.x / size.y, 1.0);
    float r = length(p);
    float theta = atan(p.y, p.x) + 0.025 * sin(time * 0.8 + r * 4.0);
    if (theta < 0.0) theta += TwoPi;

    // The nearest spoke on either side.
    float k = floor(theta / TwoPi * Spokes);
    float lower = spokeAngle(k);
    if (theta < lower) {
        k -= 1.0;
        lower = spokeAngle(k);
    }
    float upper = spokeAngle(k + 1.0);
    if (theta > upper) {
        k += 1.0;
        lower = upper;
        upper = spokeAngle(k + 1.0);
    }
    float spokeDistance = r * sin(min(theta - lower, upper - theta));

    // The spiral: a straight thread across each sector, rising one ring per turn.
    float halfSector = 0.5 * (upper - lower);
    float middle = lower + halfSector;
    float chordRadius = r * cos(theta - middle) / cos(halfSector);
    float turn = (k + (theta - lower) / (upper - lower)) / Spokes;
    float ring = chordRadius / RingSpacing - turn;
    float ringDistance = abs(fract(ring) - 0.5) * RingSpacing * cos(halfSector);
    float inWeb = step(0.035, chordRadius) * (1.0 - smoothstep(0.85, 0.95, chordRadius));

    float widthPx = 0.7 + 0.35 * max(strength - 1.0, 0.0);
    float spoke = 1.0 - smoothstep(widthPx - 0.5, widthPx + 0.7, spokeDistance * size.y);
    spoke *= 1.0 - smoothstep(0.95, 1.05, r);
    float spiral = (1.0 - smoothstep(widthPx - 0.5, widthPx + 0.7, ringDistance * size.y)) * inWeb;
    float thread = max(spoke, spiral);

    // Dew: beads along the spiral that glint in turn.
    float bead = fract(chordRadius * theta * 40.0);
    float dew = spiral * smoothstep(0.8, 1.0, bead) * (0.5 + 0.5 * sin(time * 3.0 + k * 1.7 + floor(ring) * 2.3));

    vec2 bend = p / max(r, 1e-4) * thread * 1.5 / size.y;
    vec4 color = texture(tex, coord - bend * min(strength, 1.0));
    float luma = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    vec3 silk = mix(vec3(0.93, 0.95, 1.0), vec3(0.12, 0.12, 0.14), smoothstep(0.55, 0.8, luma));
    float shown = thread * min(strength, 1.0) * (0.8 + 0.1 * max(strength - 1.0, 0.0));
    vec3 rgb = mix(color.rgb, silk, clamp(shown, 0.0, 1.0)) + dew * min(strength, 1.0) * 0.6;
    outputColor = vec4(clamp(rgb, 0.0, 1.0), max(color.a, clamp(shown, 0.0, 1.0)));
}
