#version 150

// Pie Split: the connected inputs as equal slices of a pie about the centre, in slot order,
// the first slice starting at "rotation" degrees from the right, slices and rotation going
// clockwise as the picture is seen (its rows run downwards); the pie is round: the angle is
// measured in pixels of "dimensions". An input whose "texN_active" is 0 takes
// no slice. Each slice shows its own input at that place; with no input the picture is
// transparent.
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform sampler2D tex4;
uniform sampler2D tex5;
uniform sampler2D tex6;
uniform sampler2D tex7;
uniform sampler2D tex8;
uniform sampler2D tex9;
uniform sampler2D tex10;
uniform int tex1_active;
uniform int tex2_active;
uniform int tex3_active;
uniform int tex4_active;
uniform int tex5_active;
uniform int tex6_active;
uniform int tex7_active;
uniform int tex8_active;
uniform int tex9_active;
uniform int tex10_active;
uniform float rotation;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

vec4 sampleSlot(int slot) {
    if (slot == 0) return texture(tex1, coord);
    if (slot == 1) return texture(tex2, coord);
    if (slot == 2) return texture(tex3, coord);
    if (slot == 3) return texture(tex4, coord);
    if (slot == 4) return texture(tex5, coord);
    if (slot == 5) return texture(tex6, coord);
    if (slot == 6) return texture(tex7, coord);
    if (slot == 7) return texture(tex8, coord);
    if (slot == 8) return texture(tex9, coord);
    return texture(tex10, coord);
}

void main() {
    int isOn[10] = int[10](tex1_active, tex2_active, tex3_active, tex4_active, tex5_active, tex6_active,
                             tex7_active, tex8_active, tex9_active, tex10_active);
    int count = 0;
    for (int i = 0; i < 10; ++i) count += isOn[i] != 0 ? 1 : 0;
    if (count == 0) {
        outputColor = vec4(0.0);
        return;
    }
    vec2 p = (coord - 0.5) * max(dimensions, vec2(1.0));
    float angle = degrees(atan(p.y, p.x)) - rotation;
    angle = mod(angle, 360.0);
    int slice = min(int(floor(angle / (360.0 / float(count)))), count - 1);
    int seen = 0;
    int slot = 0;
    for (int i = 0; i < 10; ++i) {
        if (isOn[i] == 0) continue;
        if (seen == slice) {
            slot = i;
            break;
        }
        ++seen;
    }
    outputColor = sampleSlot(slot);
}
