#version 150

// Strawberry Wine: a warm, faded grade of deep wine shadows and strawberry-cream highlights.
// `colorDesaturation` fades the picture's own colours towards grey, `channelMix` mixes in the
// split tone (0 keeps the picture's colours, 1 is wholly wine and strawberry) and `redIntensity`
// scales the red channel. A soft pink light leak drifts slowly across the picture, and its
// corners darken a little.
uniform sampler2D tex;
uniform float colorDesaturation;
uniform float channelMix;
uniform float redIntensity;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const vec3 Wine = vec3(0.32, 0.02, 0.10);
const vec3 Strawberry = vec3(0.93, 0.30, 0.40);
const vec3 Cream = vec3(1.0, 0.88, 0.84);

void main() {
    vec4 color = texture(tex, coord);
    float luma = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    vec3 faded = mix(color.rgb, vec3(luma), clamp(colorDesaturation, 0.0, 1.0));

    vec3 tone = luma < 0.5 ? mix(Wine, Strawberry, luma * 2.0) : mix(Strawberry, Cream, luma * 2.0 - 1.0);
    vec3 blended = mix(faded, tone * (0.55 + 0.9 * faded), clamp(channelMix, 0.0, 1.0));
    blended.r *= max(redIntensity, 0.0);

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    vec2 p = coord * aspect;
    vec2 leakCentre = vec2(aspect.x * (0.5 + 0.45 * sin(time * 0.21)), 0.15 + 0.2 * sin(time * 0.13 + 1.0));
    float leak = exp(-dot(p - leakCentre, p - leakCentre) * 3.0) * 0.22;
    blended = blended + (1.0 - blended) * leak * vec3(1.0, 0.45, 0.55);

    float corner = length((coord - 0.5) * aspect / aspect.x * 1.4);
    blended *= 1.0 - 0.35 * smoothstep(0.45, 1.0, corner);

    outputColor = vec4(clamp(blended, 0.0, 1.0), color.a);
}
