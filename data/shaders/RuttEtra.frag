#version 150

// Rutt-Etra: the picture as a raster of horizontal scan lines, each lifted by the brightness
// under it as if the picture were a relief seen from the front and a little below. `lines` is the
// number of scan lines, `lineWidth` their thickness in pixels, `extrusion` how far the brightest
// parts rise (a fraction of the height), `yScale` squeezes or stretches the raster about the
// middle and `brightness` scales the lines' colour, taken from the picture. The strip under each
// line hides what lies behind it with `fillOpacity` (0 shows every line, see-through); the lines
// ripple gently with time. Outside the raster the picture is transparent.
uniform sampler2D tex;
uniform float lines;
uniform float lineWidth;
uniform float extrusion;
uniform float yScale;
uniform float brightness;
uniform float fillOpacity;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int MaxCandidates = 40;

float lineCount;
float squeeze;

// Where scan line `i` crosses column `x` on screen (0 at the top), and the colour it carries.
float lineY(int i, float x, out vec4 carried) {
    float base = (float(i) + 0.5) / lineCount;
    carried = texture(tex, vec2(x, base));
    float lift = dot(carried.rgb, vec3(0.299, 0.587, 0.114)) * carried.a * extrusion;
    float ripple = 0.12 / lineCount * sin(x * 11.0 + time * 1.7 + float(i) * 0.7);
    return 0.5 + (base - 0.5) * squeeze - lift + ripple;
}

void main() {
    lineCount = clamp(floor(lines + 0.5), 1.0, 1000.0);
    squeeze = max(yScale, 0.05);
    float height = max(dimensions.y, 1.0);
    float halfWidth = max(lineWidth, 0.05) * 0.5 / height;
    float rise = max(extrusion, 0.0);
    float y = coord.y;

    // Lines that can reach this pixel: from the nearest (lowest, drawn in front) to the farthest.
    float slack = halfWidth + 0.12 / lineCount + 1.0 / height;
    int nearest = int(floor(((y + slack + rise - 0.5) / squeeze + 0.5) * lineCount - 0.5)) + 1;
    int farthest = int(floor(((y - slack - 0.5) / squeeze + 0.5) * lineCount - 0.5)) - 1;
    nearest = min(nearest, int(lineCount) - 1);
    farthest = max(farthest, 0);

    vec4 carried;
    float belowY = nearest + 1 < int(lineCount) ? lineY(nearest + 1, coord.x, carried)
                                                : 0.5 + 0.5 * squeeze + 1.0 / lineCount;
    vec3 sum = vec3(0.0);
    float cover = 0.0;
    for (int n = 0; n < MaxCandidates; ++n) {
        int i = nearest - n;
        if (i < farthest || cover > 0.995) break;
        float lineTop = lineY(i, coord.x, carried);

        float distance = abs(y - lineTop) * height;
        float px = halfWidth * height;
        float line = 1.0 - smoothstep(px - 0.6, px + 0.6, distance);
        line = clamp(line, 0.0, 1.0) * carried.a;
        vec3 lineColor = clamp(carried.rgb * max(brightness, 0.0), 0.0, 1.0);
        sum += (1.0 - cover) * line * lineColor;
        cover += (1.0 - cover) * line;

        float inside = step(lineTop, y) * step(y, belowY);
        float fill = inside * clamp(fillOpacity, 0.0, 1.0) * carried.a;
        sum += (1.0 - cover) * fill * carried.rgb * 0.06;
        cover += (1.0 - cover) * fill;

        belowY = lineTop;
    }

    outputColor = cover > 0.0001 ? vec4(sum / cover, cover) : vec4(0.0);
}
