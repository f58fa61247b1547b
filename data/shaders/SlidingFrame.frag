#version 150

// Sliding Frame: the line of Static Frame, moving. Its place along n, in pixels from the picture's
// start edge (the left edge at angle 0, the top at pi/2), is
//   L = mod(position + speed x time, extent)
// so "position" is in pixels, "speed" in pixels per second of "time", and the line wraps round to
// the start edge after crossing the picture.
//   p = the pixel's centre in pixels (coord x dimensions, row 0 on top);
//   n = (cos angle, sin angle), extent = |W cos angle| + |H sin angle|;
//   s = dot(p - c, n) - (L - extent / 2), c the picture's centre:
//   s < -lineWidth / 2  input 0 ("tex");  s >= lineWidth / 2  input 1 ("tex2");  between: the
//   line, opaque black, "lineWidth" pixels thick.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform float lineWidth;
uniform float speed;
uniform float angle;
uniform float position;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 p = coord * size;
    vec2 n = vec2(cos(angle), sin(angle));
    float extent = max(abs(size.x * n.x) + abs(size.y * n.y), 1.0);
    float travelled = position + speed * time;
    float along = travelled - extent * floor(travelled / extent);
    float s = dot(p - 0.5 * size, n) - (along - 0.5 * extent);
    float halfWidth = 0.5 * max(lineWidth, 0.0);
    if (s < -halfWidth)
        outputColor = texture(tex, coord);
    else if (s >= halfWidth)
        outputColor = texture(tex2, coord);
    else
        outputColor = vec4(0.0, 0.0, 0.0, 1.0);
}
