#version 150

// Autotangent: strokes the picture along its own contours. At every pixel the direction along
// the edge (the tangent, across the brightness gradient) is found, and the picture is smeared
// along it into brush strokes that follow the shapes; `amount` mixes the smear with the input.
// Streaks of light in `color`, made by combing noise along the same tangents, flow along the
// strokes at `speed` and shine brightest on the edges; `brightness` sets their strength.
uniform sampler2D tex;
uniform float amount;
uniform float brightness;
uniform float speed;
uniform vec3 color;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Reach = 6;
const vec3 Luma = vec3(0.299, 0.587, 0.114);

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 pixel = 1.0 / size;
    vec4 centre = texture(tex, coord);

    float gx = dot(texture(tex, coord + vec2(2.0 * pixel.x, 0.0)).rgb - texture(tex, coord - vec2(2.0 * pixel.x, 0.0)).rgb, Luma);
    float gy = dot(texture(tex, coord + vec2(0.0, 2.0 * pixel.y)).rgb - texture(tex, coord - vec2(0.0, 2.0 * pixel.y)).rgb, Luma);
    float slope = length(vec2(gx, gy));
    float drift = dot(centre.rgb, Luma) * 6.2831853 + time * 0.1;
    vec2 tangent = slope > 0.004 ? vec2(-gy, gx) / slope : vec2(cos(drift), sin(drift));
    float edge = smoothstep(0.02, 0.25, slope);

    vec4 smear = vec4(0.0);
    float streak = 0.0;
    float weights = 0.0;
    float flow = time * speed * 6.0;
    for (int i = -Reach; i <= Reach; ++i) {
        vec2 offset = tangent * float(i) * 1.5 * pixel;
        float w = 0.5 + 0.5 * cos(3.14159265 * float(i) / float(Reach + 1));
        vec4 s = texture(tex, coord + offset);
        smear += s * w;
        float ripple = 0.5 + 0.5 * sin(float(i) * 0.9 - flow);
        streak += hash(floor((coord + offset) * size / 1.5)) * w * ripple;
        weights += w;
    }
    smear /= weights;
    streak /= weights;

    float a = clamp(amount, 0.0, 1.0);
    vec3 rgb = mix(centre.rgb, smear.rgb, a);
    vec3 light = color * max(brightness, 0.0) * (0.25 + 0.75 * edge) * smoothstep(0.15, 0.45, streak) * 2.0;
    rgb = rgb + light * a;
    float alpha = mix(centre.a, smear.a, a);
    outputColor = vec4(clamp(rgb, 0.0, 1.0), max(alpha, clamp(dot(light, Luma) * a, 0.0, 1.0)));
}
