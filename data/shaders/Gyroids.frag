#version 150

// Gyroids: a flight through the endless twisted sponge of a gyroid surface. `gyroidComplexity`
// sets how fine the sponge is, `surfaceDistortion` ripples it, `paletteMorph` slides its colours
// from copper to ice, `aoIntensity` darkens its hollows and `fresnelColor` lights its grazing
// rims. `maxSteps` is the march's budget (capped for speed). The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float paletteMorph;
uniform float gyroidComplexity;
uniform float surfaceDistortion;
uniform int maxSteps;
uniform float aoIntensity;
uniform vec3 fresnelColor;

in vec2 coord;

out vec4 outputColor;

const int STEP_LIMIT = 48;

// sin(x) by a parabola per half wave, bent once more towards the sine: the sponge keeps its smooth
// shape and its slopes at a fraction of the cost.
vec3 wave(vec3 x) {
    vec3 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec3 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

// The camera's path through the sponge.
vec2 path(float z) {
    vec2 u = fract(vec2(z * 0.3, z * 0.25 + 1.5707963) * 0.15915494 + 0.5) - 0.5;
    vec2 y = 8.0 * u - 16.0 * u * abs(u);
    return (0.225 * (y * abs(y) - y) + y) * 0.3;
}

float sceneDistance(vec3 p) {
    float k = clamp(gyroidComplexity, 0.1, 5.0) * 4.0;
    vec3 q = p * k;
    float g = dot(wave(q), wave(q.yzx + 1.5707963));
    vec3 ripple = wave(p * 7.0 + vec3(time, 0.0, -time));
    g += surfaceDistortion * ripple.x * ripple.y * ripple.z;
    // A thin shell of the surface, kept clear round the camera's path.
    float shell = abs(g) / k - 0.03;
    float clearing = 0.3 - length(p.xy - path(p.z));
    return max(shell * 0.7, clearing);
}

vec3 sponge(float h) {
    vec3 warm = 0.5 + 0.5 * cos(6.2831853 * (h + vec3(0.0, 0.12, 0.25)));
    vec3 cool = 0.5 + 0.5 * cos(6.2831853 * (h + vec3(0.5, 0.6, 0.7)));
    return mix(warm * vec3(1.0, 0.7, 0.5), cool * vec3(0.5, 0.8, 1.0), clamp(paletteMorph, 0.0, 1.0));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float z = time * 0.6;
    vec3 ro = vec3(path(z), z);
    vec3 ahead = vec3(path(z + 1.0), z + 1.0);
    vec3 fw = normalize(ahead - ro);
    vec3 rt = normalize(cross(vec3(sin(time * 0.1), cos(time * 0.1), 0.0), fw));
    vec3 up = cross(fw, rt);
    vec3 rd = normalize(fw + uv.x * rt + uv.y * up);

    int steps = clamp(maxSteps / 4, 4, STEP_LIMIT);
    float t = 0.0;
    float hit = 0.0;
    for (int i = 0; i < STEP_LIMIT; i++) {
        if (i >= steps) {
            break;
        }
        float d = sceneDistance(ro + rd * t);
        if (d < 0.002 * (1.0 + t)) {
            hit = 1.0;
            break;
        }
        t += d;
        if (t > 8.0) {
            break;
        }
    }

    vec3 fogColor = vec3(0.02, 0.01, 0.04) + sponge(0.6) * 0.08;
    vec3 color = fogColor;
    vec3 p = ro + rd * t;
    if (hit > 0.5 || t < 8.0) {
        vec2 e = vec2(0.003, -0.003);
        vec3 n = normalize(e.xyy * sceneDistance(p + e.xyy) + e.yyx * sceneDistance(p + e.yyx) +
                           e.yxy * sceneDistance(p + e.yxy) + e.xxx * sceneDistance(p + e.xxx));
        float ao = 0.0;
        for (int i = 1; i <= 2; i++) {
            float h = 0.06 * float(i);
            ao += (h - sceneDistance(p + n * h)) / h;
        }
        ao = clamp(1.0 - ao / 2.0 * aoIntensity, 0.0, 1.0);
        vec3 light = normalize(vec3(0.3, 0.6, -0.4));
        float diffuse = max(dot(n, light), 0.0);
        float specular = max(dot(reflect(rd, n), light), 0.0);
        specular *= specular;
        specular *= specular * specular;
        specular *= specular;  // ^24
        float fresnel = pow(1.0 - abs(dot(n, rd)), 3.0);
        vec3 base = sponge(dot(p, vec3(0.05, 0.08, 0.12)) + dot(n, vec3(0.15)) + time * 0.02);
        color = base * (0.15 + 0.85 * diffuse) * ao + specular * 0.5 * ao + fresnelColor * fresnel;
        // The lamp the camera carries.
        color *= 1.3 * exp(-t * 0.12);
        color = mix(fogColor, color, exp(-t * 0.25));
    }
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
