#version 150

// Rotate: the input turned by "angle" radians about the centre of the picture ("dimensions" in
// pixels); what turns in from outside is transparent. The node draws its turn with the matrix
// stack; this program is what the node's live editing opens.
uniform sampler2D tex;
uniform float angle;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 p = coord * size - 0.5 * size;
    float c = cos(angle), s = sin(angle);
    vec2 q = (vec2(c * p.x + s * p.y, -s * p.x + c * p.y) + 0.5 * size) / size;
    bool inside = all(greaterThanEqual(q, vec2(0.0))) && all(lessThanEqual(q, vec2(1.0)));
    outputColor = inside ? texture(tex, q) : vec4(0.0);
}
