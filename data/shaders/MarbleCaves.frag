#version 150

// MarbleCaves: a flight through winding caves of glowing, translucent marble. The ray gathers light
// from the veined walls as it passes them, so the stone seems lit from within; a still pool on the
// cave floor mirrors the vaults. The bass of the audio spectrum swells the glow and breathes the
// walls ("audioAmount" sets how much); "speed" the flight, "twist" how the cave turns, "offset"
// where along the cave the flight is, "steps" the march's quality, "detailA" and "detailB" the two
// scales of carving, "density" how closely the light hugs the walls, "translucency" how much light
// the stone lets through, "reflection" and "poolHeight" the pool, "colorSpeed" and "hueShift" the
// colours, "wisp" drifting haze, "brightness" the exposure. The input picture tints the light
// faintly.
uniform sampler2D tex;
uniform float audio[256];
uniform float audioAmount;
uniform float speed;
uniform float twist;
uniform float offset;
uniform float steps;
uniform float detailA;
uniform float detailB;
uniform float density;
uniform float translucency;
uniform float reflection;
uniform float poolHeight;
uniform float colorSpeed;
uniform float hueShift;
uniform float wisp;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kMaxSteps = 64;

// sin(x) by a parabola per half wave, bent once more towards the sine: smooth enough for winding
// caves and carving, and far cheaper than the true sine in the march.
vec2 wave(vec2 x) {
    vec2 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec2 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

vec3 wave(vec3 x) {
    vec3 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec3 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

vec2 cavePath(float z) {
    vec3 w = wave(vec3(z * 0.23, z * 0.11, z * 0.17 + 1.5707963));
    return vec2(w.x * 1.4 + w.y * 0.8, w.z * 0.5);
}

mat2 rotation(float a) {
    float c = cos(a);
    float s = sin(a);
    return mat2(c, s, -s, c);
}

float gyroid(vec3 p) {
    return dot(wave(p), wave(p.yzx + 1.5707963));
}

// Distance to the cave walls (positive in the open cave). The march leaves out the fine carving
// (fine 0): it is too shallow to move the walls, and the shading puts it back.
float cave(vec3 p, float breath, float fine) {
    vec2 c = p.xy - cavePath(p.z);
    vec2 turn = wave(p.z * 0.15 * twist + vec2(1.5707963, 0.0));  // cos, sin
    c = mat2(turn.x, turn.y, -turn.y, turn.x) * c;
    float tunnel = 1.5 + breath - length(c * vec2(0.8, 1.1));
    float carveA = gyroid(p * detailA * 0.1) * 0.35;
    float carveB = fine > 0.0 ? gyroid(p.zxy * detailB * 0.1) * 0.07 : 0.0;
    return tunnel + carveA + carveB;
}

vec3 palette(float x) {
    return 0.5 + 0.5 * cos(6.2831853 * (x + vec3(0.0, 0.33, 0.67)) + hueShift);
}

float audioBand(int from, int count) {
    float sum = 0.0;
    for (int i = 0; i < 12; i++) {
        if (i >= count) break;
        sum += audio[from + i];
    }
    return sum / float(count);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);  // y up

    float bass = clamp(audioBand(1, 6), 0.0, 1.0) * audioAmount;
    float mids = clamp(audioBand(12, 12), 0.0, 1.0) * audioAmount;
    // Treble sparkle: each column of the picture listens to its own high bin.
    float sparkle = audio[40 + int(clamp(coord.x, 0.0, 1.0) * 200.0)] * audioAmount * 0.5;

    float z = time * speed * 1.2 + offset * 3.0;
    vec3 ro = vec3(cavePath(z), z);
    vec3 ahead = vec3(cavePath(z + 1.5), z + 1.5);
    vec3 forward = normalize(ahead - ro);
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), forward));
    vec3 up = cross(forward, right);
    vec3 rd = normalize(forward + uv.x * right + uv.y * up);
    rd.xy = rotation(sin(time * 0.2) * 0.15) * rd.xy;

    int count = int(clamp(steps * 0.3, 8.0, float(kMaxSteps)));

    float pool = -0.6 + poolHeight;
    float breath = 0.12 * bass;
    float gain = translucency * 2000.0 * (1.0 + bass * 1.5);
    vec3 p = ro;
    vec3 dir = rd;
    float travelled = 0.0;
    float mirror = 1.0;
    float glow = 0.0;
    bool hit = false;
    for (int i = 0; i < kMaxSteps; i++) {
        if (i >= count) break;
        float d = cave(p, breath, 0.0);
        // Light seeping out of the stone gathers as the ray grazes the walls.
        glow += exp2(-max(d, 0.0) * density * 4.3280851) * mirror;
        if (d < 0.002 * (1.0 + travelled)) {
            hit = true;
            break;
        }
        float stepLength = d * 0.85;
        vec3 next = p + dir * stepLength;
        // The pool: a ray that reaches the water continues as its mirror image.
        if (next.y < pool && dir.y < 0.0) {
            float toWater = (pool - p.y) / dir.y;
            p += dir * toWater;
            dir.y = -dir.y;
            mirror *= reflection;
            travelled += toWater;
            continue;
        }
        p = next;
        travelled += stepLength;
        if (travelled > 18.0) break;
    }

    float colorPhase = time * 0.01 * colorSpeed;
    vec3 fogColor = palette(0.55 + colorPhase) * 0.12;
    vec3 color = fogColor;
    if (hit) {
        const vec2 k = vec2(1.0, -1.0);
        float e = 0.01;
        vec3 n = normalize(k.xyy * cave(p + k.xyy * e, breath, 1.0) + k.yyx * cave(p + k.yyx * e, breath, 1.0) +
                           k.yxy * cave(p + k.yxy * e, breath, 1.0) +
                           k.xxx * cave(p + k.xxx * e, breath, 1.0));
        float vein = 0.5 + 0.5 * sin(gyroid(p * detailB * 0.06) * 5.0 + p.z * 0.4);
        float fineVein = pow(abs(sin(gyroid(p * detailA * 0.3) * 3.0)), 12.0);
        vec3 tint = palette(p.z * 0.015 * colorSpeed + colorPhase);
        vec3 marble = mix(vec3(0.92, 0.9, 0.86), tint, 0.55 * vein);
        marble = mix(marble, tint * 0.35, fineVein * 0.6);

        // A lamp travels with the viewer; coloured light glows far down the cave.
        vec3 toLamp = normalize(ro + up * 0.3 - p);
        float lamp = max(dot(n, toLamp), 0.0) / (1.0 + travelled * travelled * 0.08);
        float rim = pow(1.0 - max(dot(n, -dir), 0.0), 3.0);
        // Translucency: light passing through thin stone shows its colour from inside.
        float thin = clamp(1.0 + cave(p - n * 0.25, breath, 1.0) * 3.0, 0.0, 1.0);
        color = marble * lamp * 1.6 + tint * rim * 0.35 + tint * thin * gain * 0.15;
        float specular = pow(max(dot(reflect(dir, n), toLamp), 0.0), 30.0);
        color += vec3(specular) * 0.6 / (1.0 + travelled * 0.2);
        color = mix(color, fogColor, 1.0 - exp(-travelled * 0.07));
    }
    color *= mirror < 0.999 ? mix(0.35, 1.0, mirror) : 1.0;
    color += palette(0.3 + colorPhase) * glow * gain * 0.002;

    // Drifting haze, lit more by the mids.
    float haze = 0.5 + 0.5 * sin(uv.x * 3.0 + time * 0.4 + sin(uv.y * 4.0 - time * 0.3));
    color += fogColor * haze * wisp * 0.3 * (1.0 + mids + sparkle);
    // The far end of the cave glows.
    color += palette(0.1 + colorPhase) * pow(max(dot(rd, forward), 0.0), 24.0) * 0.5 * (1.0 + bass);
    color *= brightness;

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color = 1.0 - exp(-color * 1.2);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
