#version 150

// ColorStepper: the picture's brightness is painted with bands of colour that step through a
// rainbow, one band at a time. speed is the time each step lasts in tenths of a second (0 steps
// every frame), smoothness softens the edges between the bands and the jump from one step to
// the next, amount blends from the untouched picture (0) to the stepped colours (1). Each band
// keeps some of the picture's own shading, and the bands ripple out from the centre.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float smoothness;
uniform float amount;

in vec2 coord;

out vec4 outputColor;

const float BANDS = 6.0;

vec3 bandColor(float index) {
    float h = fract(index / BANDS);
    return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
    vec4 color = texture(tex, coord);
    float lum = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    float soft = clamp(smoothness, 0.0, 1.0);

    // The step counter: whole steps, with the last part of each step easing into the next.
    float period = max(speed * 0.1, 1.0 / 60.0);
    float t = time / period;
    float ease = smoothstep(1.0 - soft * 0.9 - 0.0001, 1.0, fract(t));
    float stepIndex = floor(t) + ease;

    // The band of this brightness, with softened edges.
    // The bands also ripple out from the centre a little (round on any picture shape).
    vec2 centred = (coord - 0.5) * vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    float pos = lum * BANDS + stepIndex + length(centred) * 1.5;
    float band = floor(pos);
    float f = fract(pos);
    float edge = soft * 0.5;
    float blendNext = smoothstep(1.0 - edge - 0.0001, 1.0 + edge, f);
    vec3 stepped = mix(bandColor(band), bandColor(band + 1.0), blendNext);

    // Keep a little of the picture's shading inside each band so that detail survives.
    stepped *= 0.75 + 0.5 * lum;

    outputColor = vec4(mix(color.rgb, clamp(stepped, 0.0, 1.0), clamp(amount, 0.0, 1.0)), color.a);
}
