#version 150

// Perplexion: a knot of folded light that never settles. The plane is folded into itself again
// and again (absolute value, inversion, offset), and the orbit of each point paints filigree
// shells, spirals and bright seams. "speed" drives the drift, "alpha" and "beta" steer the
// folds' offsets (and so the shapes), "gamma" sets the contrast and colour cycling. The input
// picture tints the seams faintly.
uniform sampler2D tex;
uniform float time;
uniform float speed;
uniform float alpha;
uniform float beta;
uniform float gamma;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kFolds = 9;

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time * speed * 0.1;

    vec2 z = rot(t * 0.7) * uv * (1.4 + 0.3 * sin(t * 0.5));
    vec2 c = vec2(-0.52 - 0.08 * alpha + 0.05 * sin(t * 1.3), -0.32 - 0.06 * beta + 0.05 * cos(t * 1.1));

    float trap = 1e3;
    float seam = 0.0;
    float acc = 0.0;
    for (int i = 0; i < kFolds; i++) {
        z = abs(z) / clamp(dot(z, z), 0.05, 4.0) + c;
        z = rot(0.25 * alpha + t * 0.2) * z;
        float r = length(z);
        trap = min(trap, abs(z.y * beta * 0.5 + z.x * 0.3));
        seam += exp(-abs(r - 1.0) * 10.0);
        acc += r;
    }
    acc /= float(kFolds);

    float g = max(gamma, 0.05);
    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (acc * 0.35 * g + t * 0.3 + vec3(0.0, 0.25, 0.5)));
    vec3 hue2 = 0.5 + 0.5 * cos(6.2831853 * (acc * 0.6 * g + trap * 3.0 + t * 0.2 + vec3(0.55, 0.35, 0.1)));
    float lines = exp(-trap * 30.0);
    vec3 col = hue * hue * (0.05 * seam) + hue2 * lines * 0.9;
    col = pow(max(col, 0.0), vec3(mix(1.8, 0.9, clamp(g / 3.0, 0.0, 1.0))));
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);
    col *= smoothstep(1.3, 0.3, length(uv));
    col = 1.0 - exp(-col * 1.6);
    outputColor = vec4(col, 1.0);
}
