#version 150

// Fractal: a Julia set whose constant wanders slowly round the edge of the Mandelbrot set, so the
// filaments curl, split and rejoin. Smooth escape-time colouring with a glow inside. "zoom" closes
// in on the centre.
uniform vec2 dimensions;
uniform float time;
uniform float zoom;

in vec2 coord;

out vec4 outputColor;

const int kIterations = 96;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time * 0.1;
    float a = t * 0.5;
    uv = mat2(cos(a), sin(a), -sin(a), cos(a)) * uv;
    vec2 z = uv * 3.0 / max(zoom, 0.1);
    // The constant runs along the edge of the main cardioid, breathing a little inside and out,
    // where the Julia sets are richest.
    float th = t * 1.3 + 1.2;
    float k = 1.0 + 0.03 * sin(t * 2.7);
    vec2 c = k * (0.5 * vec2(cos(th), sin(th)) - 0.25 * vec2(cos(2.0 * th), sin(2.0 * th)));

    float trap = 1e5;
    float n = 0.0;
    bool escaped = false;
    for (int i = 0; i < kIterations; i++) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        trap = min(trap, abs(length(z) - 0.5));
        if (dot(z, z) > 256.0) {
            escaped = true;
            break;
        }
        n += 1.0;
    }

    vec3 color;
    if (escaped) {
        float smoothN = n - log2(log2(dot(z, z))) + 4.0;
        float x = smoothN / float(kIterations);
        color = 0.5 + 0.5 * cos(6.2831853 * (sqrt(x) * 2.5 + t * 0.5 + vec3(0.0, 0.15, 0.3)));
        color *= smoothstep(0.0, 0.08, x) * 1.1;
    } else {
        color = vec3(0.05, 0.02, 0.1) + vec3(0.9, 0.5, 0.2) * exp(-trap * 12.0);
    }
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
