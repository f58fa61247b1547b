#version 150

// Twister: a tunnel of coloured bands that twists as it rushes towards the viewer. "speed" is
// the rush, "patternDensity" the number of bands round the tunnel, "twistAmount" how far they
// wind with depth, "colorShift" turns the palette and "patternScale" the length of the tiles.
// The input picture tints faintly.
uniform sampler2D tex;
uniform float speed;
uniform float patternDensity;
uniform float twistAmount;
uniform float colorShift;
uniform float patternScale;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time * speed * 0.5;
    uv += 0.06 * vec2(sin(time * 0.4), cos(time * 0.33));

    float r = max(length(uv), 1e-3);
    float depth = 0.4 / r;
    float z = depth + t;
    float a = atan(uv.y, uv.x);
    a += z * twistAmount + sin(z * 0.7) * twistAmount * 0.5;

    float bands = max(floor(patternDensity * 10.0 + 0.5), 1.0);
    float u = a / 6.2831853 * bands;
    float v = z * 3.0 / max(patternScale, 0.1);
    vec2 cell = fract(vec2(u, v)) - 0.5;
    vec2 id = floor(vec2(u, v));
    float checker = mod(id.x + id.y, 2.0);
    float tile = smoothstep(0.5, 0.38, max(abs(cell.x), abs(cell.y)));
    float glow = exp(-abs(sin(u * 3.14159)) * 6.0) * 0.5;

    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (colorShift + vec3(0.0, 0.33, 0.67) + id.y * 0.07 + checker * 0.25));
    float stripes = 0.5 + 0.5 * sin((cell.x + cell.y) * 18.0 + time * 2.0);
    vec3 color = hue * (0.2 + 0.8 * tile) * mix(0.55 + 0.45 * stripes, 1.0, checker) + glow * vec3(1.0, 0.8, 0.9);
    // The far end melts into a glow; the rim darkens.
    color *= smoothstep(0.02, 0.16, r);
    color += vec3(1.0, 0.85, 0.7) * exp(-r * 18.0);
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
