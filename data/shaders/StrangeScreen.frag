#version 150

// Strange Screen: the picture on an odd display of `cellCount` cells across. Each cell shows one
// lamp in the colour of the picture at its middle; the lamp grows with the brightness under it,
// turns slowly, and breathes between a round dot and a four-pointed star in a wave that rolls
// across the screen. Between the lamps the screen shows `backgroundColor` (its alpha is kept, so
// a see-through background lets what lies below show). Cells are square whatever the picture's
// shape.
uniform sampler2D tex;
uniform float cellCount;
uniform vec4 backgroundColor;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float cellPixels = size.x / clamp(floor(cellCount + 0.5), 1.0, 400.0);
    vec2 cellCoord = coord * size / cellPixels;
    vec2 cell = floor(cellCoord);
    vec2 local = fract(cellCoord) - 0.5;

    vec2 centre = min((cell + 0.5) * cellPixels / size, vec2(1.0) - 0.5 / size);
    vec4 lamp = texture(tex, centre);
    float luma = dot(lamp.rgb, vec3(0.299, 0.587, 0.114));

    float wave = sin(time * 1.7 - (cell.x + cell.y) * 0.35);
    float spin = time * (0.4 + 0.6 * hash(cell)) + hash(cell + 9.0) * 6.2831853;
    vec2 turned = mat2(cos(spin), sin(spin), -sin(spin), cos(spin)) * local;

    // Round when the wave is high, a four-pointed star (an astroid) when it is low.
    float exponent = mix(0.55, 2.0, 0.5 + 0.5 * wave);
    vec2 a = abs(turned) * 2.0;
    float shape = pow(pow(a.x, exponent) + pow(a.y, exponent), 1.0 / exponent);
    float radius = 0.25 + 0.7 * sqrt(clamp(luma, 0.0, 1.0));
    float soft = 2.0 / cellPixels;
    float cover = (1.0 - smoothstep(radius - soft, radius + soft, shape)) * lamp.a;

    vec3 lit = lamp.rgb * (1.15 - 0.3 * length(local));
    vec3 rgb = mix(backgroundColor.rgb, lit, cover);
    float alpha = mix(backgroundColor.a, 1.0, cover);
    outputColor = vec4(clamp(rgb, 0.0, 1.0), alpha);
}
