#version 150

// DiscoSun: a seventies sun over a glittering dance floor sky. Rays wheel round a striped sun disc
// and bend into a spiral, and mirror-ball sparkles flicker across them. "speed" the wheel and the
// glitter, "twist" how far the rays spiral, "shimmer" the sparkle, "brightness" the light. The
// input picture tints the sky faintly.
uniform sampler2D tex;
uniform float speed;
uniform float twist;
uniform float shimmer;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - vec2(0.5, 0.42)) * vec2(aspect, 1.0);
    float t = time * speed;
    float r = length(uv);
    float a = atan(uv.y, uv.x);

    // Sky: warm violet above, hot orange at the horizon of the sun.
    vec3 sky = mix(vec3(1.0, 0.45, 0.15), vec3(0.35, 0.05, 0.35), smoothstep(0.0, 0.9, r));

    // Rays: alternating wedges that spiral with the radius.
    float rays = 14.0;
    float spiral = a + twist * log(r + 0.05) * 0.9 - t * 0.25;
    float wedge = sin(spiral * rays);
    float rayMask = smoothstep(-0.15, 0.15, wedge);
    vec3 rayColor = mix(vec3(1.0, 0.75, 0.2), vec3(1.0, 0.25, 0.5), 0.5 + 0.5 * sin(a * 2.0 + t * 0.4));
    vec3 color = mix(sky, rayColor, rayMask * 0.55 * smoothstep(0.15, 0.3, r) * exp(-r * 0.8));

    // Mirror-ball glitter: a grid of facets turning in polar space, each flashing in its turn.
    vec2 polar = vec2(spiral * 6.0, r * 28.0 - t * 0.8);
    vec2 cell = floor(polar);
    vec2 f = fract(polar) - 0.5;
    float seed = hash12(cell);
    float flash = pow(max(0.0, sin(t * 3.0 + seed * 40.0)), 24.0);
    float star = max(0.0, 1.0 - length(f) * 2.5) + 0.5 * max(0.0, 1.0 - abs(f.x) * 12.0) * max(0.0, 1.0 - abs(f.y) * 2.0)
               + 0.5 * max(0.0, 1.0 - abs(f.y) * 12.0) * max(0.0, 1.0 - abs(f.x) * 2.0);
    color += vec3(1.0, 0.95, 0.85) * flash * star * shimmer * 1.5 * smoothstep(0.2, 0.35, r);

    // The sun: a glowing disc with the classic cut stripes in its lower half.
    float sunRadius = 0.22;
    float disc = smoothstep(sunRadius + 0.005, sunRadius - 0.005, r);
    vec3 sunColor = mix(vec3(1.0, 0.2, 0.45), vec3(1.0, 0.9, 0.3), smoothstep(-sunRadius, sunRadius, uv.y));
    float stripeY = (uv.y + sunRadius) / sunRadius;
    float stripes = step(0.5, fract(stripeY * 4.0 * (1.0 + 0.3 * (1.0 - stripeY)) + t * 0.3));
    float cut = uv.y < 0.0 ? stripes : 1.0;
    color = mix(color, sunColor * (1.0 + 0.15 * sin(t * 2.0)), disc * cut);
    color += vec3(1.0, 0.5, 0.2) * exp(-max(r - sunRadius, 0.0) * 7.0) * 0.35;

    // Shimmer also sets a heat haze that ripples the glow.
    color *= 1.0 + 0.06 * shimmer * sin(r * 60.0 - t * 5.0) * smoothstep(sunRadius, 0.5, r);

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness;
    color = color / (1.0 + max(color - 1.0, 0.0));
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
