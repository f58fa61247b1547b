#version 150

// Glitch RGB: the red, green and blue channels drift apart and tear sideways. The library
// picture tex2 scrolls behind the scenes as the glitch's source of noise: its brightness picks
// the rows that tear and its colours push each channel its own way. amplitude sets how far the
// channels and rows move, speed how fast the glitch pattern runs.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform float amplitude;
uniform float speed;

in vec2 coord;

out vec4 outputColor;

float hash(float n) {
    return fract(sin(n * 12.9898) * 43758.5453);
}

void main() {
    float t = time * speed;
    float step8 = floor(t * 8.0);

    // Noise from the library picture, read along the rows in jumps so that the glitch flickers.
    float rows = max(dimensions.y, 1.0) / 6.0;
    float row = floor(coord.y * rows);
    vec2 rowUv = vec2(hash(step8 + 0.31) + t * 0.5, row / rows * 0.37 + step8 * 0.113);
    vec4 rowNoise = texture(tex2, fract(rowUv));
    vec4 bandNoise = texture(tex2, fract(vec2(t * 0.7, floor(coord.y * rows / 5.0) * 0.029 + step8 * 0.071)));

    // The picture's values are spread over 0..1 whatever its own brightness, so that any
    // library picture tears about as often.
    float rowValue = fract(dot(rowNoise.rgb, vec3(3.1, 5.7, 2.3)) * 1.7);
    float tearing = step(0.88, rowValue);
    float tear = (fract(rowValue * 13.0) - 0.5) * 2.0 * tearing;
    vec2 base = coord + vec2(tear * amplitude * 0.8, 0.0);

    // Each channel is pushed its own way: red and blue apart, by the noise's colours.
    vec3 push = fract(bandNoise.rgb * vec3(4.3, 5.1, 3.7)) * 2.0 - 1.0;
    float split = amplitude * (0.1 + 0.15 * tearing);
    vec2 offR = vec2(split * (0.6 + 0.4 * push.r), 0.02 * amplitude * push.g);
    vec2 offG = vec2(split * 0.25 * push.g, 0.0);
    vec2 offB = vec2(-split * (0.6 + 0.4 * push.b), -0.02 * amplitude * push.r);

    vec4 r = texture(tex, fract(base + offR));
    vec4 g = texture(tex, fract(base + offG));
    vec4 b = texture(tex, fract(base + offB));
    vec3 color = vec3(r.r, g.g, b.b);

    // Torn rows flash a little brighter, like a signal that lost its sync.
    color += tearing * amplitude * 0.6 * vec3(0.15, 0.05, 0.2);
    outputColor = vec4(clamp(color, 0.0, 1.0), max(max(r.a, g.a), b.a));
}
