#version 150

// Static Frame: a straight line splits the picture between input 0 ("tex") and input 1 ("tex2").
//   p = the pixel's centre in pixels (coord x dimensions, row 0 on top);
//   n = (cos angle, sin angle): angle 0 gives an upright line with input 0 on its left and input 1
//       on its right; angle pi/2 a level line with input 0 above and input 1 below;
//   extent = |W cos angle| + |H sin angle|, the picture's size across the line (its width at 0);
//   the line crosses the picture's centre c at d = (dividerPosition - 0.5) x extent along n, so
//   "dividerPosition" is the fraction of the width (angle 0) left of the line;
//   s = dot(p - c, n) - d:  s < -lineWidth / 2  input 0;  s >= lineWidth / 2  input 1;
//   in between the line itself, opaque black, "lineWidth" pixels thick (none at 0).
// "time" does not move this line (Sliding Frame's does); a clock that is not a number draws none.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform float lineWidth;
uniform float dividerPosition;
uniform float angle;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 p = coord * size;
    vec2 n = vec2(cos(angle), sin(angle));
    float extent = abs(size.x * n.x) + abs(size.y * n.y);
    float s = dot(p - 0.5 * size, n) - (dividerPosition - 0.5) * extent;
    float halfWidth = time == time ? 0.5 * max(lineWidth, 0.0) : 0.0;
    if (s < -halfWidth)
        outputColor = texture(tex, coord);
    else if (s >= halfWidth)
        outputColor = texture(tex2, coord);
    else
        outputColor = vec4(0.0, 0.0, 0.0, 1.0);
}
