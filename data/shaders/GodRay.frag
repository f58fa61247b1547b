#version 150

// God Rays: light shafts streaming from a light that drifts slowly about the upper part of the
// picture. Each pixel gathers the bright parts of the picture on the way towards the light, with
// a falloff, and adds them as warm light; the samples start at a jittered point so that the rays
// come out smooth. The rays are round whatever the picture's shape.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Samples = 24;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec4 color = texture(tex, coord);
    vec2 light = vec2(0.5 + 0.22 * sin(time * 0.23), 0.22 + 0.06 * cos(time * 0.31));
    vec2 stride = (light - coord) * 0.85 / float(Samples);
    vec2 uv = coord + stride * hash(coord * max(dimensions, vec2(1.0)));

    vec3 rays = vec3(0.0);
    float falloff = 1.0;
    for (int i = 0; i < Samples; ++i) {
        vec4 s = texture(tex, uv);
        float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
        float bright = smoothstep(0.45, 0.9, luma);
        rays += s.rgb * bright * s.a * falloff;
        falloff *= 0.95;
        uv += stride;
    }
    rays *= 4.0 / float(Samples);

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    float nearLight = exp(-length((coord - light) * aspect) * 3.0) * 0.5;
    vec3 warm = vec3(1.0, 0.9, 0.7);
    vec3 rgb = 1.0 - (1.0 - color.rgb) * (1.0 - clamp((rays + nearLight) * warm, 0.0, 1.0));
    float alpha = max(color.a, clamp(dot(rays, vec3(0.333)) * 1.5, 0.0, 1.0));
    outputColor = vec4(clamp(rgb, 0.0, 1.0), alpha);
}
