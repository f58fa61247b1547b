#version 150

// Background: lays the picture over a solid `color`, so that its transparent parts show the
// colour. The picture is read texel by texel (no filtering) and composited with the usual "over"
// rule on straight colours: alpha = a + c.a (1 - a), and the colour is the alpha-weighted mix
// of the two, divided by that alpha. With an opaque colour the result is mix(colour, picture, a)
// and opaque. The background is still; should the clock ever be non-finite, the picture is
// passed through unchanged.
uniform sampler2D tex;
uniform vec4 color;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    ivec2 last = max(ivec2(dimensions) - 1, ivec2(0));
    vec4 picture = texelFetch(tex, clamp(ivec2(floor(coord * dimensions)), ivec2(0), last), 0);
    if (isnan(time) || isinf(time)) {
        outputColor = picture;
        return;
    }
    float alpha = picture.a + color.a * (1.0 - picture.a);
    vec3 rgb = alpha > 0.0 ? (picture.rgb * picture.a + color.rgb * color.a * (1.0 - picture.a)) / alpha : vec3(0.0);
    outputColor = vec4(rgb, alpha);
}
