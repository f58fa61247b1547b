#version 150

// DirtyPlasma: a bright plasma ground through a texture. The chosen texture bends the plasma's
// field and dirties its colours like grit on a lens. "speed" sets the flow, and the red, green and
// blue multipliers weigh the three channels.
uniform sampler2D tex;
uniform float time;
uniform float speed;
uniform float redMultiplier;
uniform float greenMultiplier;
uniform float blueMultiplier;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0) * 3.0;
    float t = time * speed;

    // The texture, slowly drifting, pushes the plasma about.
    vec2 gritUv = coord * 1.3 + vec2(t * 0.01, t * 0.007);
    vec3 grit = texture(tex, abs(fract(gritUv * 0.5) * 2.0 - 1.0)).rgb;  // mirrored: no seams
    float g = dot(grit, vec3(0.333));
    vec2 p = uv + (grit.rg - 0.5) * 0.9;

    float v = sin(p.x * 1.7 + t);
    v += sin((p.y * 1.3 + t) * 0.9);
    v += sin((p.x + p.y) * 1.1 + t * 1.3);
    vec2 c = p + vec2(sin(t * 0.33) * 2.0, cos(t * 0.5) * 1.5);
    v += sin(sqrt(dot(c, c) + 1.0) * 2.2 - t);
    v *= 0.5;

    vec3 color = vec3(sin(v * 3.14159), sin(v * 3.14159 + 2.094), sin(v * 3.14159 + 4.188)) * 0.5 + 0.5;
    color *= vec3(redMultiplier, greenMultiplier, blueMultiplier);
    // Dirt: dark speckles where the texture is dark, a warm glaze where it is light.
    color *= 0.6 + 0.5 * g;
    color += grit * 0.12 * smoothstep(0.6, 1.0, abs(v));
    // Grime of its own: smudges, and a fine grain that crawls with the flow.
    float smudge = noise(uv * 2.5 + 11.0) * 0.6 + noise(uv * 6.0 - t * 0.05) * 0.4;
    color *= 0.7 + 0.45 * smoothstep(0.2, 0.8, smudge);
    float grain = hash(floor(coord * dimensions * 0.5) + floor(t * 12.0));
    color *= 0.92 + 0.16 * grain;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
