#pragma once
// Shared pieces of the effect tests: the table of effect kinds as the catalogue names them, a GL
// fixture with a test picture (colour gradients, a white grid and a transparent band), rendering
// one pass, and reading pixels and uniforms back.
#include "tests/engine/shaders/generators/GeneratorTestSupport.h"

#include <set>

#include "engine/model/Parameter.h"
#include "engine/nodes/Connection.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "platform/kit/ofTexture.h"

namespace fxtest {

using gentest::largestDifference;
using gentest::rgba;

constexpr int Width = 320;
constexpr int Height = 180;

// What a kind's output shows on the test picture at the row's settings.
enum class Look {
    changed,      // differs from the input
    blocks,       // rows break into runs of one colour
    edges,        // flat areas of different colours look alike, the grid stands out
    mirroredX,    // the right half mirrors the left
    twoColours,   // every opaque pixel is one of two colours
    hueTurned,    // the red corner turns towards cyan
    darker,       // darker over the picture
    lighter,      // lighter over the picture
    bandFilled,   // the transparent band becomes opaque
    transparent,  // nothing drawn
};

struct Effect {
    int type;
    const char* name;  // display name
    const char* stem;  // program under shaders/
    int inputs;
    Look look;
    std::vector<std::pair<const char*, float>> settings;  // parameter values set before the look is judged
};

// clang-format off
inline const std::vector<Effect> Effects = {
    {1, "HSB", "hsb", 1, Look::hueTurned, {{"Hue", 0.5f}}},
    {11, "Mix", "Mix", 2, Look::changed, {}},
    {38, "Half Tone", "Half Tone", 1, Look::changed, {}},
    {35, "Fish Eye", "FishEye", 1, Look::changed, {}},
    {34, "Color Pass", "ColorPass", 1, Look::changed, {}},
    {33, "Sobel", "Sobel", 1, Look::edges, {}},
    {31, "Liquid", "Liquid", 1, Look::changed, {}},
    {22, "Color Spin", "RainbowRotator", 1, Look::changed, {}},
    {21, "Dither", "Dither", 1, Look::changed, {}},
    {14, "Slider", "Slider", 1, Look::changed, {}},
    {13, "Wobble", "Wobble", 1, Look::changed, {}},
    {12, "RGBShift", "RGBShift", 1, Look::changed, {}},
    {2, "Retro Blur", "blur", 1, Look::changed, {}},  // at its default "Amount"
    {3, "Pixelate", "Pixel", 1, Look::blocks, {}},
    {4, "Glitch", "Glitch", 1, Look::changed, {}},
    {8, "ASCII", "Ascii", 1, Look::changed, {}},
    {9, "Kaleidoscope", "kaleidoscope", 1, Look::changed, {}},
    {166, "Crystal Kaleidoscope", "CrystalKaleidoscope", 1, Look::changed, {}},
    {10, "Tile", "Tile", 1, Look::changed, {{"repeat", 2.0f}}},
    {5, "Mirror", "mirror", 1, Look::mirroredX, {}},
    {173, "Darken", "Darken", 1, Look::darker, {{"Amount", 1.0f}}},
    {172, "Lighten", "Lighten", 1, Look::lighter, {{"Amount", 1.0f}}},
    {171, "Solar Wave", "SolarWave", 1, Look::changed, {}},
    {170, "Chroma Compass", "ChromaCompass", 1, Look::changed, {}},
    {161, "Neon", "Neon", 1, Look::changed, {}},
    {160, "RuttEtra", "RuttEtra", 1, Look::changed, {}},
    {158, "CircleBlur", "CircleBlur", 1, Look::changed, {}},
    {157, "RetroPC", "RetroPC", 1, Look::blocks, {{"Pixel Size", 16.0f}, {"Dither Amount", 0.0f}}},
    {149, "Diffusion", "Diffusion", 1, Look::transparent, {}},
    {143, "StrawberryWine", "StrawberryWine", 1, Look::changed, {}},
    {142, "SpectrumClash", "SpectrumClash", 1, Look::changed, {}},
    {137, "GodRay", "GodRay", 1, Look::changed, {}},
    {133, "Wavy", "Wavy", 1, Look::changed, {}},
    {131, "StrangeScreen", "StrangeScreen", 1, Look::changed, {}},
    {129, "Stellar", "Stellar", 1, Look::changed, {}},
    {128, "Web", "Web", 1, Look::changed, {}},
    {125, "Comicbook", "Comicbook", 1, Look::changed, {}},
    {124, "Background", "Background", 1, Look::bandFilled, {}},
    {120, "Autotangent", "Autotangent", 1, Look::changed, {}},
    {118, "Scratchy", "Scratchy", 1, Look::changed, {}},
    {102, "Outline", "Stroke", 1, Look::bandFilled, {}},
    {100, "Glitch Audio", "Glitch Audio", 1, Look::changed, {}},
    {95, "Glitch RGB", "Glitch RGB", 1, Look::changed, {}},
    {94, "Digital", "GlitchDigital", 1, Look::changed, {}},
    {90, "Swirl", "Swirl", 1, Look::changed, {}},
    {89, "PixelPlay", "PixelPlay", 1, Look::changed, {}},
    {87, "1b-Dither", "OneBitDither", 1, Look::twoColours, {}},
    {86, "OldTV", "OldTV", 1, Look::changed, {}},
    {73, "Color Steps", "ColorStepper", 1, Look::changed, {}},
    {71, "ColorSwap", "ColorSwap", 2, Look::changed, {}},
    {68, "Cubify", "Cubify", 1, Look::changed, {}},
    {61, "Canny", "Canny", 1, Look::edges, {}},
    {56, "Triple", "Triple", 1, Look::changed, {}},
    {54, "Gameboy", "Gameboy", 1, Look::changed, {}},
    {49, "16bit", "16bit", 1, Look::changed, {}},
    {53, "Static Frame", "StaticFrame", 2, Look::changed, {}},
    {52, "Sliding Frame", "SlidingFrame", 2, Look::changed, {{"Position", 100.0f}}},
    {39, "Crosshatch", "Crosshatch", 1, Look::changed, {}},
};

// The effect kinds written as classes of their own: the program's stem ("" for kinds drawn with
// the kit alone) and every uniform the kind sets, which its program must use; a program loaded
// only for live editing lists what it declares itself.
struct ClassKind {
    int type;
    const char* name;
    const char* stem;
    int inputs;
    std::set<std::string> uniforms;
    std::set<std::string> secondProgramUniforms = {};  // VHS's second pass
    std::vector<std::pair<const char*, float>> sheetSettings = {};  // for the contact sheet
};

inline const std::vector<ClassKind> ClassKinds = {
    {181, "Match Blend", "MatchBlend", 2,
     {"tex", "tex2", "metric", "threshold", "smoothness", "strength", "invert", "showMask", "time", "dimensions"}},
    {182, "Mask", "MaskEngine", 2,
     {"tex", "tex2", "sourceMode", "outputMode", "metric", "lower", "upper", "tolerance", "threshold", "softness",
      "strength", "invert", "swapInputs", "showMask", "matchedSource", "unmatchedSource", "keyColor", "time",
      "dimensions"}},
    {6, "Transform", "", 1, {}, {}, {{"Mode", 2}, {"Min X", 0.25f}, {"Max Y", 0.6f}, {"Horizontal Flip", 1}}},
    {101, "Blur", "DoubleBlur", 1, {"tex", "amount", "brightness", "time", "dimensions", "direction"}},
    {60, "VHS", "VHS", 1,
     {"tex", "time", "dimensions", "chromaEmphasis", "noiseIntensity", "noiseFrequency", "crossColorIntensity",
      "amount"},
     {"tex", "time", "hsyncJitter", "dimensions", "blurIntensity", "jitterIntensity", "jitterFrequency", "kernelBias",
      "amount"}},
    {55, "Paint", "Paint", 1, {"newTex", "baseTex"}},
    {77, "Overlay", "", 2, {}, {}, {{"Alpha", 0.5f}}},
    {92, "On Off", "", 1, {}},
    {75, "Rotate", "Rotate", 1, {"tex", "angle", "dimensions"}, {}, {{"Rotate", 30}, {"Scale", 0.6f}, {"Center", 1}}},
    {59, "Circle Path", "", 1, {}, {}, {{"Scale", 0.3f}}},
    {58, "Bounce", "", 1, {}, {}, {{"Speed", 6}, {"Scale", 0.3f}}},
    {62, "Snowfall", "Snowfall", 1, {"tex", "time", "dimensions"}},
    {159, "Windows", "", 1, {}, {}, {{"Scale", 0.8f}}},
    {162, "Scrapbook", "", 1, {}},
};
// clang-format on

// The test picture: red grows to the right, green downwards, blue is constant; a white grid line
// every 40 pixels; a transparent band over the rows from 2/3 of the height, 1/9 of it high.
inline int bandTop(int height) { return height * 2 / 3; }
inline int bandBottom(int height) { return bandTop(height) + height / 9; }
inline bool onGrid(int x, int y) { return x % 40 == 0 || y % 40 == 0; }

inline ofPixels testPicture(int width, int height) {
    ofPixels pixels;
    pixels.allocate(static_cast<size_t>(width), static_cast<size_t>(height), 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ofColor c(static_cast<unsigned char>(x * 255 / std::max(1, width - 1)),
                      static_cast<unsigned char>(y * 255 / std::max(1, height - 1)), 90, 255);
            if (onGrid(x, y)) c = ofColor(255, 255, 255, 255);
            if (y >= bandTop(height) && y < bandBottom(height)) c = ofColor(0, 0, 0, 0);
            pixels.setColor(static_cast<size_t>(x), static_cast<size_t>(y), c);
        }
    }
    return pixels;
}

// Draws pixels into a frame buffer exactly (no blending).
inline void fill(ofFbo& fbo, const ofPixels& pixels) {
    ofTexture texture;
    texture.allocate(pixels);
    texture.loadData(pixels);
    fbo.begin();
    ofClear(0, 0, 0, 0);
    ofDisableAlphaBlending();
    ofSetColor(255, 255, 255, 255);
    texture.draw(0, 0);
    ofEnableAlphaBlending();
    fbo.end();
}

inline void fillColor(ofFbo& fbo, int r, int g, int b, int a) {
    fbo.begin();
    ofClear(r, g, b, a);
    fbo.end();
}

inline std::shared_ptr<Parameter> parameterOf(Shader& shader, const std::string& name) {
    // Listed or not (Gameboy's "Texture" is in no list).
    std::shared_ptr<Parameter> p;
    if (auto* catalogue = dynamic_cast<CatalogueSettings*>(shader.shaderSettings.get()))
        for (const auto& made : catalogue->madeParameters())
            if (made->name == name) p = made;
    if (!p && shader.shaderSettings) p = shader.shaderSettings->findParameter(name);
    if (!p) {
        ADD_FAILURE() << shader.name() << " has no parameter " << name;
        return std::make_shared<Parameter>(name, 0.0f, 0.0f, 1.0f);
    }
    return p;
}

// Connects the output of `start` into an input slot of `end` (slot 1 unless given).
inline void connectSecond(const std::shared_ptr<Connectable>& start, const std::shared_ptr<Shader>& end, int slot = 1) {
    end->inputs[slot] = std::make_shared<Connection>(start, end, 0, 0, slot);
}

// Every channel of the two colours within the tolerance.
inline bool near(const std::array<int, 4>& a, const std::array<int, 4>& b, int tolerance) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

inline int luminance(const std::array<int, 4>& c) { return (c[0] * 3 + c[1] * 6 + c[2]) / 10; }

class EffectTest : public gentest::GeneratorTest {
protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        picture = testPicture(Width, Height);
        fill(*input, picture);
    }

    static std::shared_ptr<Shader> makeEffect(int type) {
        return ShaderChainerService::getInstance()->makeShader(type, "fx-" + std::to_string(type), nlohmann::json(0));
    }

    ofPixels picture;
};

}  // namespace fxtest
