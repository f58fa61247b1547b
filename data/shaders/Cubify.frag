#version 150

// Cubify: rebuilds the picture out of little cubes seen from above at an angle, like an
// isometric mosaic. Each cube takes the colour of the picture at its place and shows it on
// three faces: a bright top, a mid left and a dark right face, with fine dark seams. cubeSize
// sets the size of the cubes (0 shows the picture as it is); the light moves slowly around the
// cubes over time.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float cubeSize;

in vec2 coord;

out vec4 outputColor;

void main() {
    float size = cubeSize * max(dimensions.y, 1.0) / 20.0;
    if (size < 1.5) {
        outputColor = texture(tex, coord);
        return;
    }

    // Pixel position with y pointing up, in units of the hexagon's size.
    vec2 p = vec2(coord.x, 1.0 - coord.y) * dimensions / size;

    // Nearest centre of a pointy-topped hexagonal grid (two offset rectangular lattices).
    vec2 s = vec2(1.0, 1.7320508);
    vec2 h = s * 0.5;
    vec2 a = mod(p, s) - h;
    vec2 b = mod(p - h, s) - h;
    vec2 local = dot(a, a) < dot(b, b) ? a : b;
    vec2 centre = p - local;

    // Colour of the cube: the picture at its centre.
    vec2 uv = centre * size / dimensions;
    uv.y = 1.0 - uv.y;
    vec4 color = texture(tex, clamp(uv, 0.0, 1.0));

    // Which face: the top rhombus spans 30 to 150 degrees, left 150 to 270, right the rest.
    float angle = degrees(atan(local.y, local.x));
    if (angle < -90.0) angle += 360.0;
    float face = angle > 30.0 && angle < 150.0 ? 0.0 : (angle >= 150.0 ? 1.0 : 2.0);

    // Light circling slowly: each face's shade swings a little around its base.
    float swing = 0.08;
    vec3 shades = vec3(1.2, 0.85, 0.6)
                + swing * vec3(sin(time * 0.4), sin(time * 0.4 + 2.094), sin(time * 0.4 + 4.189));
    float shade = face < 0.5 ? shades.x : (face < 1.5 ? shades.y : shades.z);

    // Seams along the cube's edges: the hexagon's rim and the three inner edges.
    vec2 dirs[3] = vec2[3](vec2(0.0, -1.0), vec2(0.8660254, 0.5), vec2(-0.8660254, 0.5));
    float inner = 1.0;
    for (int i = 0; i < 3; ++i) {
        vec2 d = dirs[i];
        float along = dot(local, d);
        float across = abs(local.x * d.y - local.y * d.x);
        if (along > 0.0) inner = min(inner, across);
    }
    vec2 q = abs(local);
    float rim = 0.5 - max(q.x, dot(q, vec2(0.5, 0.8660254)));
    float seamWidth = 1.2 / size;
    float seam = smoothstep(0.0, seamWidth, min(inner, rim));

    vec3 rgb = color.rgb * shade * mix(0.55, 1.0, seam);
    outputColor = vec4(clamp(rgb, 0.0, 1.0), color.a);
}
