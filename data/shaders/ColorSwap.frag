#version 150

// ColorSwap: trades colour channels between two pictures. The output's channel mainRGB
// (0 red, 1 green, 2 blue) is taken from channel auxRGB of the second picture tex2 and its
// channel auxRGB from channel mainRGB of tex2; the third channel stays the main picture's. With
// nothing on the second input tex2 reads the main picture itself, so two different channels of
// the picture swap places, and equal channels leave it as it is. blend mixes from the main
// picture (0) to the swapped colours (1). Where the mix is partial, a faint moving grain of
// less than one colour step keeps soft gradients from banding.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform int mainRGB;
uniform int auxRGB;
uniform float time;
uniform float blend;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec4 a = texture(tex, coord);
    vec4 b = texture(tex2, coord);
    int mainChannel = clamp(mainRGB, 0, 2);
    int auxChannel = clamp(auxRGB, 0, 2);

    vec3 swapped = a.rgb;
    swapped[mainChannel] = b[auxChannel];
    swapped[auxChannel] = b[mainChannel];

    vec3 difference = swapped - a.rgb;
    vec3 color = a.rgb + difference * blend;
    float partial = step(0.0001, dot(abs(difference), vec3(1.0))) * step(0.0001, blend) * step(blend, 0.9999);
    float grain = (hash(coord * dimensions + fract(time * 7.31) * 97.0) - 0.5) / 255.0;
    color += grain * partial;

    outputColor = vec4(clamp(color, 0.0, 1.0), a.a);
}
