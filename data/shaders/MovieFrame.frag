#version 150
// One decoded movie frame as RGBA. A Y'CbCr frame arrives as three one-channel textures (luma and
// the two chroma planes, 8-bit or 10 to 12 bits in 16-bit samples) and is converted with the frame's
// own matrix and range; an RGBA frame arrives whole in yTex and passes through.

uniform sampler2D yTex;
uniform sampler2D uTex;
uniform sampler2D vTex;
uniform int packedRgba;     // 1: yTex holds the RGBA picture
uniform int matrix;         // 0 BT.601, 1 BT.709, 2 BT.2020
uniform int fullRange;      // 1: samples use the whole range; 0: studio range (16-235, 16-240)
uniform float sampleScale;  // brings the stored samples to 0..1 (65535 / 1023 for 10-bit samples)

in vec2 coord;
out vec4 outputColor;

void main()
{
  if (packedRgba == 1) {
    outputColor = vec4(texture(yTex, coord).rgb, 1.0);
    return;
  }
  float y = texture(yTex, coord).r * sampleScale;
  float cb = texture(uTex, coord).r * sampleScale - 128.0 / 255.0;
  float cr = texture(vTex, coord).r * sampleScale - 128.0 / 255.0;
  if (fullRange == 0) {
    y = (y - 16.0 / 255.0) * (255.0 / 219.0);
    cb *= 255.0 / 224.0;
    cr *= 255.0 / 224.0;
  }
  vec2 k = matrix == 1 ? vec2(0.2126, 0.0722) : (matrix == 2 ? vec2(0.2627, 0.0593) : vec2(0.299, 0.114));
  float r = y + 2.0 * (1.0 - k.x) * cr;
  float b = y + 2.0 * (1.0 - k.y) * cb;
  float g = (y - k.x * r - k.y * b) / (1.0 - k.x - k.y);
  outputColor = vec4(clamp(vec3(r, g, b), 0.0, 1.0), 1.0);
}
