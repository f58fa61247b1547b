#version 150

// PixelAudioParty: a chunky LED wall. Coloured pixel columns dance to the spectrum (lows on the
// left, highs on the right) over a blinking disco-floor background, and the bass flashes the
// whole wall. amount sets how strongly the wall answers the audio; without audio it plays an
// idle dance of its own.
uniform sampler2D tex;
uniform float amount;
uniform float audio[256];
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

vec3 hue(float h) {
    return 0.5 + 0.5 * cos(TAU * (h + vec3(0.0, 0.33, 0.67)));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    float rows = 18.0;
    float columns = floor(rows * aspect);
    // coord's y grows downwards: y here is 0 at the bottom and 1 at the top.
    vec2 grid = vec2(coord.x * columns, (1.0 - coord.y) * rows);
    vec2 cell = floor(grid);
    vec2 local = fract(grid) - 0.5;

    float bass = 0.0;
    for (int i = 0; i < 8; i++) bass += audio[i];
    bass = clamp(bass / 8.0, 0.0, 1.0);

    // The band of each column, spread logarithmically over the spectrum.
    float x = (cell.x + 0.5) / columns;
    int band = int(clamp(pow(x, 2.0) * 180.0 + 1.0, 0.0, 255.0));
    float level = clamp(audio[band] * (0.3 + amount * 1.4), 0.0, 1.0);
    float idle = 0.2 + 0.15 * sin(time * 3.0 + cell.x * 0.55) + 0.1 * sin(time * 5.3 - cell.x * 1.3);
    float height = max(level, idle * (1.0 - amount * 0.5)) * rows;

    float y = cell.y + 0.5;
    float lit = step(y, height);
    vec3 barColor = mix(vec3(0.1, 1.0, 0.4), vec3(1.0, 0.9, 0.1), smoothstep(0.2, 0.6, y / rows));
    barColor = mix(barColor, vec3(1.0, 0.15, 0.3), smoothstep(0.6, 0.9, y / rows));
    float peak = step(abs(y - floor(height) - 0.5), 0.5) * 0.5;

    // The disco floor behind the bars.
    float h = hash(cell);
    float blink = pow(0.5 + 0.5 * sin(time * (2.0 + h * 3.0) + h * TAU), 4.0);
    vec3 floorColor = hue(h + time * 0.1) * (0.08 + 0.25 * blink) * (1.0 + bass * amount * 3.0);

    vec3 color = mix(floorColor, barColor * (1.0 + bass * amount), lit) + barColor * peak * lit;
    // Each pixel is a rounded square with a dark gap around it.
    vec2 edge = abs(local);
    float pixel = smoothstep(0.47, 0.38, max(edge.x, edge.y));
    color *= pixel * (1.0 - 0.35 * dot(local, local));
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
