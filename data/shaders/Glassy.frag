#version 150

// Glassy: a flight through an endless lattice of glass shapes. Each cell of the lattice
// (repetitionScale wide) holds one shape of shapeSize that blends from a sphere to a rounded cube
// with shapeBlend; distortion makes the lattice wobble. The glass shows the neon surroundings
// refracted through it, mirrored on its rim by reflectivity, with highlights as sharp as
// specularPower.
uniform sampler2D tex;
uniform float specularPower;
uniform float reflectivity;
uniform float shapeSize;
uniform float distortion;
uniform float repetitionScale;
uniform float shapeBlend;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// sin(x) by a parabola per half wave, bent once more towards the sine: a smooth wobble at a
// fraction of the cost.
vec3 wave(vec3 x) {
    vec3 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec3 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

float map(vec3 p) {
    p += distortion * 0.08 * wave(p.yzx * 1.7 + time * vec3(0.7, 0.9, 0.6));
    float cell = max(repetitionScale, 0.1);
    vec3 q = (fract(p / cell + 0.5) - 0.5) * cell;
    float size = shapeSize * cell * 1.6;
    float sphere = length(q) - size;
    vec3 b = abs(q) - vec3(size * 0.75);
    float cube = length(max(b, 0.0)) + min(max(b.x, max(b.y, b.z)), 0.0) - size * 0.2;
    return mix(sphere, cube, clamp(shapeBlend, 0.0, 1.0));
}

vec3 normalAt(vec3 p) {
    const vec2 e = vec2(0.002, -0.002);
    return normalize(e.xyy * map(p + e.xyy) + e.yyx * map(p + e.yyx) +
                     e.yxy * map(p + e.yxy) + e.xxx * map(p + e.xxx));
}

// The neon surroundings the glass shows: a violet-to-cyan gradient with bands of light.
vec3 environment(vec3 d) {
    vec3 base = mix(vec3(0.05, 0.02, 0.12), vec3(0.1, 0.4, 0.6), 0.5 + 0.5 * d.y);
    vec2 w = 0.5 + 0.5 * wave(vec3(d.x * 6.0 + d.z * 3.0 + time * 0.5, d.y * 9.0 - time * 0.7, 0.0)).xy;
    w *= w;
    w *= w;
    w *= w;
    float bands = w.x * w.x;      // ^16
    float rings = w.y * w.y * w.y;  // ^24
    return base + vec3(1.0, 0.3, 0.7) * bands * 0.8 + vec3(0.3, 0.9, 1.0) * rings * 0.6;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float cell = max(repetitionScale, 0.1);
    vec3 ro = vec3(0.5 * cell, 0.5 * cell + 0.1 * sin(time * 0.3), time * 0.6);
    float a = time * 0.1;
    vec3 rd = normalize(vec3(uv, 1.0));
    rd.xy = mat2(cos(a), sin(a), -sin(a), cos(a)) * rd.xy;

    float t = 0.0;
    float d = 1.0;
    // Far glass melts into the haze: the march stops there, and its surfaces need less care.
    for (int i = 0; i < 30; i++) {
        d = map(ro + rd * t);
        if (d < 0.002 * (1.0 + t) || t > 10.0) break;
        t += d * 0.95;
    }

    vec3 color = environment(rd) * 0.6;
    if (d < 0.01 * (1.0 + t)) {
        vec3 p = ro + rd * t;
        vec3 n = normalAt(p);
        float fresnel = pow(1.0 - max(dot(n, -rd), 0.0), 3.0);
        vec3 reflected = environment(reflect(rd, n));
        vec3 refracted = environment(refract(rd, n, 0.7)) * vec3(0.7, 0.85, 1.0);
        vec3 light = normalize(vec3(0.6, 0.8, -0.4));
        float specular = pow(max(dot(reflect(rd, n), light), 0.0), specularPower);
        vec3 glass = mix(refracted, reflected, clamp(fresnel * reflectivity + 0.1 * reflectivity, 0.0, 1.0));
        glass += vec3(1.0) * specular * (0.4 + reflectivity);
        color = mix(glass, color, 1.0 - exp(-t * 0.12));
    }
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
