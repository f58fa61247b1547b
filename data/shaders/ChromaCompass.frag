#version 150

// Chroma Compass: turns the colours of the picture about a point of the chroma plane (YIQ). The
// chroma of every pixel is rotated by `rotationAngle` about (pivotU, pivotV): with the pivot at 0
// it is a hue rotation, off 0 the greys take on colour too. A compass needle sweeping round the
// middle of the picture adds a small turn that follows each pixel's bearing. `saturationGamma`
// bends the chroma's strength (above 1 mutes the weak colours, below 1 lifts them), `lumaShift`
// moves the brightness, and `mixAmount` mixes with the input.
uniform sampler2D tex;
uniform float rotationAngle;
uniform float pivotU;
uniform float pivotV;
uniform float saturationGamma;
uniform float lumaShift;
uniform float mixAmount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float MaxChroma = 0.6;

void main() {
    vec4 color = texture(tex, coord);
    float luma = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    vec2 chroma = vec2(dot(color.rgb, vec3(0.596, -0.274, -0.322)), dot(color.rgb, vec3(0.211, -0.523, 0.312)));

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    vec2 p = (coord - 0.5) * aspect;
    float bearing = atan(p.y, p.x);
    float needle = 0.3 * sin(bearing - time * 0.5) * smoothstep(0.0, 0.5, length(p));

    float angle = rotationAngle + needle;
    vec2 pivot = vec2(pivotU, pivotV);
    vec2 c = chroma - pivot;
    c = mat2(cos(angle), sin(angle), -sin(angle), cos(angle)) * c + pivot;

    float strength = length(c);
    if (strength > 1e-5) {
        float bent = pow(min(strength / MaxChroma, 4.0), max(saturationGamma, 0.01)) * MaxChroma;
        c *= bent / strength;
    }
    luma += lumaShift;

    vec3 turned = vec3(luma + 0.956 * c.x + 0.621 * c.y, luma - 0.272 * c.x - 0.647 * c.y,
                       luma - 1.106 * c.x + 1.703 * c.y);
    outputColor = vec4(mix(color.rgb, clamp(turned, 0.0, 1.0), clamp(mixAmount, 0.0, 1.0)), color.a);
}
