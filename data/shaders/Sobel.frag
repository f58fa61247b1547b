#version 150

// Sobel edges: bright lines where the picture's brightness changes, black elsewhere. The 3 x 3
// Sobel kernel is spread over `width` pixels (1 to 10), so larger widths find broader, thicker
// edges; `tolerance` is the gain on the gradient (0 shows no edges, 5 shows faint ones too). The
// lines glow white with a faint, slowly turning tint. Transparent parts count as black, so the
// rim of a transparent area is an edge; away from edges the input's alpha is kept.
uniform sampler2D tex;
uniform float tolerance;
uniform float width;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float luma(vec2 uv) {
    vec4 c = texture(tex, clamp(uv, vec2(0.0), vec2(1.0)));
    return dot(c.rgb * c.a, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec2 step = clamp(width, 1.0, 10.0) / max(dimensions, vec2(1.0));
    float tl = luma(coord + vec2(-step.x, -step.y));
    float t = luma(coord + vec2(0.0, -step.y));
    float tr = luma(coord + vec2(step.x, -step.y));
    float l = luma(coord + vec2(-step.x, 0.0));
    float r = luma(coord + vec2(step.x, 0.0));
    float bl = luma(coord + vec2(-step.x, step.y));
    float b = luma(coord + vec2(0.0, step.y));
    float br = luma(coord + vec2(step.x, step.y));

    float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    float gy = (bl + 2.0 * b + br) - (tl + 2.0 * t + tr);
    float edge = clamp(length(vec2(gx, gy)) * max(tolerance, 0.0), 0.0, 1.0);

    vec3 tint = 1.0 - 0.12 * (0.5 + 0.5 * cos(time * 0.5 + vec3(0.0, 2.094, 4.189)));
    float alpha = max(texture(tex, coord).a, edge);
    outputColor = vec4(tint * edge, alpha);
}
