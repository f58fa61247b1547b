#version 150

// Flaming: a wall of fire licking up from the bottom of the picture, with embers rising out of it.
// The flames are layers of noise flowing upwards; zOffset is how far away the fire stands (further
// means more, smaller tongues) and turbulence how wildly the flames are torn about.
uniform sampler2D tex;
uniform float zOffset;
uniform float turbulence;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

float noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x),
                   mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x),
                   mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

float fbm(vec3 p) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 4; i++) {
        sum += amp * noise(p);
        p = p * 2.03 + vec3(1.7, -3.1, 0.9);
        amp *= 0.5;
    }
    return sum;
}

vec3 firePalette(float f) {
    f = clamp(f, 0.0, 1.5);
    vec3 c = vec3(1.6, 0.55, 0.12) * smoothstep(0.0, 0.5, f);
    c += vec3(0.4, 0.6, 0.2) * smoothstep(0.45, 0.9, f);
    c += vec3(0.4, 0.5, 0.7) * smoothstep(0.9, 1.4, f);
    return c * smoothstep(0.0, 0.25, f);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: y here is 0 at the bottom and 1 at the top.
    vec2 uv = vec2((coord.x - 0.5) * aspect, 1.0 - coord.y);
    float scale = 0.6 + max(zOffset, 0.1) * 0.35;
    vec2 p = uv * scale * 2.0;
    float rise = time * 1.6;

    // Torn flames: the noise is pushed sideways by a slower noise of its own.
    float warp = fbm(vec3(p.x * 0.7, p.y * 0.7 - rise * 0.5, time * 0.2 + zOffset));
    vec3 q = vec3(p.x + (warp - 0.5) * turbulence * 2.5, p.y - rise, time * 0.3 + zOffset * 0.5);
    float n = fbm(q * vec3(1.4, 0.9, 1.0));
    float tongues = fbm(vec3(p.x * 0.8, time * 0.4, zOffset));
    float height = 0.45 + 0.35 * tongues;
    float f = (height - uv.y) * 1.6 + (n - 0.5) * (1.0 + turbulence * 2.5);
    f *= n * 1.2 + 0.3;
    vec3 color = firePalette(f);

    // Embers drifting up and sideways.
    vec2 ep = vec2(uv.x * 12.0 + sin(uv.y * 4.0 + time) * turbulence, uv.y * 12.0 - time * 3.0);
    vec2 cell = floor(ep);
    vec2 local = fract(ep) - 0.5;
    float h = hash(vec3(cell, 7.0));
    vec2 offset = vec2(hash(vec3(cell, 1.0)), hash(vec3(cell, 2.0))) - 0.5;
    float ember = step(0.8, h) * smoothstep(0.12, 0.0, length(local - offset * 0.6));
    color += vec3(1.0, 0.5, 0.15) * ember * smoothstep(1.0, 0.2, uv.y) * (0.5 + 0.5 * sin(time * 9.0 + h * 50.0));

    // The heat's glow over the dark.
    color += vec3(0.25, 0.05, 0.0) * smoothstep(0.9, 0.0, uv.y);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
