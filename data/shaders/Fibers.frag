#version 150

// Fibers: a loom of glowing threads. Several layers of fine strands flow across the picture in
// slow waves, the far layers soft and dim, the near ones sharp and bright, each strand with its
// own colour and a pulse of light running along it. The input picture tints the threads faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kLayers = 4;

float hash11(float n) {
    return fract(sin(n * 127.1) * 43758.5453);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float px = 1.0 / max(dimensions.y, 1.0);
    float t = time;

    vec3 col = mix(vec3(0.01, 0.008, 0.025), vec3(0.03, 0.015, 0.05), 1.0 - coord.y);
    for (int l = 0; l < kLayers; l++) {
        float fl = float(l);
        float near = (fl + 1.0) / float(kLayers);      // 0.25 far .. 1 near
        float density = mix(38.0, 13.0, near);          // strands per picture height
        // The layer's flow: strands follow a family of smooth waves that drift in time.
        float wave = 0.09 * sin(uv.x * (1.6 + fl * 0.4) + t * (0.35 + fl * 0.1) + fl * 2.0)
                   + 0.04 * sin(uv.x * (3.7 - fl * 0.3) - t * (0.5 + fl * 0.07) + fl)
                   + 0.02 * sin(uv.x * 7.1 + t * 0.9 + uv.y * 3.0);
        float bundle = 0.25 * sin(uv.y * 2.5 + fl * 1.3 + t * 0.1);  // strands bunch and spread
        float v = (uv.y + wave) * density * (1.0 + bundle);
        float id = floor(v);
        float f = fract(v) - 0.5;
        float seed = hash11(id + fl * 31.0);
        // Each strand sits off the middle of its lane and has its own width.
        float offset = (seed - 0.5) * 0.6;
        float dist = abs(f - offset) / (density * (1.0 + bundle));   // picture units
        float width = mix(2.2, 0.9, near) * px * (0.6 + 0.8 * hash11(id * 1.7 + fl));
        float blur = mix(5.0, 1.0, near) * px;
        float line = smoothstep(width + blur, width * 0.3, dist);
        float halo = exp(-dist / (blur * 2.0 + px * 2.0)) * 0.12;
        // A pulse of light runs along each strand.
        float pulse = pow(0.5 + 0.5 * sin(uv.x * 4.0 - t * (1.0 + seed * 2.0) + seed * 30.0), 6.0);
        vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (seed * 0.5 + fl * 0.15 + t * 0.02 + vec3(0.0, 0.33, 0.67)));
        float bright = mix(0.3, 0.9, near) * (0.35 + 1.5 * pulse) * step(0.35, seed);
        col += hue * (line + halo) * bright;
    }
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1);
    col = 1.0 - exp(-col * 1.4);
    outputColor = vec4(col, 1.0);
}
