#version 150

// Spiral: the hypnotic two-armed spiral, in mainColor on secondaryColor, turning forever from the
// centre outwards. size is how tightly the arms wind.
uniform sampler2D tex;
uniform float time;
uniform float size;
uniform float speed;
uniform vec2 dimensions;
uniform vec3 mainColor;
uniform vec3 secondaryColor;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float t = time * speed;

    float phase = a / TAU * 2.0 + r * size * 2.0 - t * 0.37;
    float wave = sin(phase * TAU);
    // The phase's change over one pixel, worked out directly so that the seam of atan stays sharp.
    float pixel = 1.0 / max(dimensions.y, 1.0);
    float w = length(vec2(2.0 / (TAU * max(r, 0.001)), size * 2.0)) * pixel * TAU * 1.5;
    float band = smoothstep(-w, w, wave);

    vec3 color = mix(secondaryColor, mainColor, band);
    // A soft breathing glow at the heart of the spiral and a gentle fade at the rim.
    vec3 glow = mix(mainColor, vec3(1.0), 0.3) * 0.25 * (0.7 + 0.3 * sin(t * 2.0));
    color += glow * exp(-r * 10.0);
    color *= 1.0 - 0.35 * smoothstep(0.4, 1.0, r);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
