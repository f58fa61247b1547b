#version 150

// OldTV: the picture on a worn-out cathode-ray television. The glass bulges (barrel
// distortion with rounded dark corners), the colours bleed and fade towards sepia-tinted grey,
// fine scanlines and a shadow mask sit over the image, a darker bar rolls slowly down the
// screen, and the whole set flickers, shows snow and sometimes loses its line sync for a moment.
uniform sampler2D tex;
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
    // Curved glass.
    vec2 p = coord * 2.0 - 1.0;
    vec2 bulge = p * (1.0 + 0.08 * dot(p, p));
    vec2 uv = bulge * 0.5 + 0.5;

    // Line sync: now and then a few rows jump sideways, and every row wobbles a hair.
    float jolt = step(0.93, hash(vec2(floor(time * 6.0), 3.0)));
    float band = smoothstep(0.0, 0.05, abs(uv.y - fract(time * 0.37)));
    uv.x += jolt * (1.0 - band) * 0.04 * (hash(vec2(floor(time * 30.0), 5.0)) - 0.3);
    uv.x += 0.0015 * sin(uv.y * 180.0 + time * 9.0);

    // Colour bleeding: red and blue a little apart, as on a poorly tuned set.
    float px = 1.0 / max(dimensions.x, 1.0);
    vec4 centre = texture(tex, uv);
    float r = texture(tex, uv + vec2(1.5 * px, 0.0)).r;
    float b = texture(tex, uv - vec2(1.5 * px, 0.0)).b;
    vec3 color = vec3(r, centre.g, b);

    // Faded colours with a warm cast.
    float grey = dot(color, vec3(0.299, 0.587, 0.114));
    color = mix(vec3(grey) * vec3(1.05, 0.98, 0.85), color, 0.45);
    color = (color - 0.5) * 1.1 + 0.52;

    // Scanlines and the shadow mask, in screen pixels.
    vec2 screen = coord * dimensions;
    float scan = 0.78 + 0.22 * sin(screen.y * 3.14159 * 0.9);
    vec3 mask = vec3(1.0);
    float column = mod(floor(screen.x), 3.0);
    mask = column < 1.0 ? vec3(1.06, 0.94, 0.94) : (column < 2.0 ? vec3(0.94, 1.06, 0.94) : vec3(0.94, 0.94, 1.06));
    color *= scan * mask;

    // Rolling bar, flicker and snow.
    float roll = 1.0 - 0.12 * smoothstep(0.0, 0.15, 0.15 - abs(fract(coord.y - time * 0.12) - 0.5 + 0.35));
    float flicker = 0.96 + 0.04 * hash(vec2(floor(time * 24.0), 1.0));
    float snow = hash(screen + fract(time * 7.13) * 311.0);
    color = color * roll * flicker * 1.12 + (snow - 0.5) * 0.12;

    // Vignette and the dark rim where the glass curves away.
    float vignette = clamp(1.0 - 0.45 * dot(p * vec2(0.9, 1.0), p * vec2(0.9, 1.0)) * 0.5, 0.0, 1.0);
    vec2 edge = smoothstep(vec2(0.0), vec2(0.02), uv) * smoothstep(vec2(0.0), vec2(0.02), 1.0 - uv);
    color *= vignette * edge.x * edge.y;

    outputColor = vec4(clamp(color, 0.0, 1.0), mix(1.0, centre.a, edge.x * edge.y));
}
