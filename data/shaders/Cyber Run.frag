#version 150

// Cyber Run: racing down a neon grid road towards a setting sun. The floor and ceiling grids run
// at the viewer in `color`; `zoom` sets the cell size, `perspective` the camera's height (its sign
// turns the run round), `gridSkew` how far the road bends, `lineWobble` a shimmer of the lines and
// `fogPosition` where the haze swallows the grid. The input picture tints faintly.
uniform sampler2D tex;
uniform float zoom;
uniform vec3 color;
uniform float perspective;
uniform float gridSkew;
uniform float lineWobble;
uniform float fogPosition;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// Glowing grid lines of the plane point p (in cells), antialiased by the pixel footprint w.
float gridLines(vec2 p, vec2 w) {
    vec2 g = abs(fract(p) - 0.5);
    vec2 line = smoothstep(0.5 - w * 1.5, vec2(0.5), g) + 0.25 * smoothstep(0.5 - w * 6.0, vec2(0.5), g);
    return clamp(max(line.x, line.y), 0.0, 1.5);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float horizon = 0.06;
    float height = 0.12 + 0.12 * min(abs(perspective), 2.0) + 0.03 * max(abs(perspective) - 2.0, 0.0);
    float direction = perspective < 0.0 ? -1.0 : 1.0;
    float cells = exp2(zoom * 2.5) * 1.6;
    vec3 neon = max(color, vec3(0.05));

    // Sky: a dusk gradient with the sun, cut by bands, sitting on the horizon.
    float sky = uv.y - horizon;
    vec3 background = mix(vec3(0.08, 0.02, 0.12), vec3(0.01, 0.0, 0.04), clamp(sky * 2.0, 0.0, 1.0));
    vec2 sunP = uv - vec2(0.0, horizon + 0.12);
    float sun = smoothstep(0.2, 0.195, length(sunP));
    float bands = step(0.5, fract((sunP.y + 0.2) * 14.0 - time * 0.3)) + step(0.05, sunP.y);
    sun *= clamp(bands, 0.0, 1.0) * step(0.0, sky);
    vec3 sunColor = mix(vec3(1.0, 0.2, 0.5), vec3(1.0, 0.85, 0.3), clamp(sunP.y * 3.0 + 0.5, 0.0, 1.0));
    background += sunColor * sun + neon * 0.15 * exp(-abs(sky) * 18.0);

    // Floor below the horizon, a fainter ceiling above it.
    float dy = abs(sky);
    float onFloor = step(sky, 0.0);
    float camHeight = onFloor > 0.5 ? height : height * 2.4;
    float nearness = 1.0 / max(dy, 1e-3);  // depth seen from a fixed height: the haze follows it
    float depth = camHeight * nearness;
    vec2 plane = vec2(uv.x * depth, depth);
    // The road bends to the side with distance, swaying over time.
    plane.x += gridSkew * 0.04 * depth * depth * sin(time * 0.25);
    plane.x += lineWobble * 3.0 * sin(depth * 2.0 + time * 6.0);
    plane.y += time * 2.0 * direction;
    vec2 cellP = plane * cells;
    vec2 footprint = fwidth(cellP);
    float grid = gridLines(cellP, min(footprint, vec2(0.5)));
    // Fade lines whose cells shrink below a pixel.
    grid *= 1.0 - smoothstep(0.2, 0.5, max(footprint.x, footprint.y));

    float fogStart = 2.0 + (fogPosition + 1.0) * 6.0;
    float fog = exp(-max(nearness * 0.21 - 0.5, 0.0) / fogStart * 2.0);
    vec3 lines = neon * grid * fog * (onFloor > 0.5 ? 1.3 : 0.45);
    vec3 haze = neon * 0.25 * (1.0 - fog) * exp(-dy * 6.0);
    vec3 outColor = (onFloor > 0.5 ? vec3(0.02, 0.0, 0.04) : background) + lines + haze;
    // Reflection of the sun on the floor.
    outColor += onFloor * sunColor * 0.2 * exp(-abs(uv.x) * 8.0) * exp(-dy * 10.0);
    outColor *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(outColor, 0.0, 1.0), 1.0);
}
