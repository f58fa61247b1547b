#version 150

// Crystal kaleidoscope: a room of mirrors shaped as a regular polygon of `sides` sides (3 to 12),
// repeated outwards reflection by reflection like the facets of a crystal; the picture is seen
// inside the polygon, mirrored again across the middle of each wedge. scale is how many polygons
// fit the picture's height (about scale / 2), rotation turns the pattern (radians) and autorotate
// keeps it turning (radians a second). shift slides the picture sideways under the mirrors. Facets
// that lie an odd number of reflections away are a shade darker.
uniform sampler2D tex;
uniform float scale;
uniform float sides;
uniform float rotation;
uniform float autorotate;
uniform float shift;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int MaxReflections = 12;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 aspect = vec2(size.x / size.y, 1.0);
    float angle = rotation + time * autorotate;
    mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    vec2 p = turn * ((coord - 0.5) * aspect * max(scale, 0.1));

    float count = clamp(floor(sides + 0.5), 3.0, 12.0);
    float wedge = 6.2831853 / count;
    float reflections = 0.0;
    for (int i = 0; i < MaxReflections; ++i) {
        // Into the wedge that faces +x; its edge of the polygon is the line x = 1.
        float a = mod(atan(p.y, p.x) + 0.5 * wedge, wedge) - 0.5 * wedge;
        p = length(p) * vec2(cos(a), sin(a));
        if (p.x <= 1.0) break;
        p.x = 2.0 - p.x;
        reflections += 1.0;
    }
    p.y = abs(p.y);

    vec2 uv = vec2(0.5 + 0.5 * shift, 0.5) + p * 0.22 / aspect;
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    vec4 color = texture(tex, uv);
    float facet = 1.0 - 0.08 * mod(reflections, 2.0);
    outputColor = vec4(color.rgb * facet, color.a);
}
