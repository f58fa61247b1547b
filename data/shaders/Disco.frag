#version 150

// Disco: a lit dance floor. Tiles of `scaleX` by `scaleY` flash in saturated colours on a beat
// set by `timeScale`; `border` sets the dark frame round each tile (in percent of the tile).
// Sweeping spotlights cross the floor. The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float scaleX;
uniform float scaleY;
uniform float timeScale;
uniform float border;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = vec2(coord.x, 1.0 - coord.y) * vec2(aspect, 1.0);
    vec2 tileSize = vec2(max(scaleX, 0.02), max(scaleY, 0.02)) * 0.25;
    vec2 p = uv / tileSize;
    vec2 id = floor(p);
    vec2 f = fract(p) - 0.5;

    // The beat: every tile picks a colour and a brightness on each beat, fading in between.
    float beat = time * timeScale * 20.0;
    float step_ = floor(beat);
    float within = fract(beat);
    float pick = hash(id + step_ * 1.37);
    float lit = step(0.45, pick) * (1.0 - within * 0.7);
    // A wave of light runs diagonally across the floor between beats.
    float wave = 0.5 + 0.5 * sin((id.x + id.y) * 0.7 - beat * 1.5);
    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (hash(id + step_ * 2.71) + vec3(0.0, 0.33, 0.67)));
    hue = normalize(hue + 0.05) * 1.2;

    float frame = clamp(border, 0.0, 20.0) / 100.0;
    float inner = 0.5 - frame;
    vec2 fd = abs(f);
    float tile = smoothstep(inner, inner - 0.03, max(fd.x, fd.y));
    float sheen = 1.0 - dot(f, f) * 1.5;

    vec3 color = hue * tile * (0.12 + lit * 0.9 + wave * 0.2) * sheen;
    // Glow bleeding out of the lit tiles into their frames.
    color += hue * lit * (1.0 - tile) * 0.15;

    // Two spotlights sweeping the floor.
    vec2 centre = vec2(aspect * 0.5, 0.5);
    vec2 s1 = centre + vec2(cos(time * 0.7), sin(time * 0.9)) * vec2(aspect * 0.35, 0.3);
    vec2 s2 = centre + vec2(cos(time * 0.5 + 2.0), sin(time * 0.6 + 1.0)) * vec2(aspect * 0.35, 0.3);
    float spot = smoothstep(0.22, 0.12, length(uv - s1)) + smoothstep(0.22, 0.12, length(uv - s2));
    color += vec3(1.0, 0.95, 0.9) * spot * 0.25 * (0.4 + tile);

    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
