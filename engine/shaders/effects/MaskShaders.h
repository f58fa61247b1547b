#pragma once
// The mask kinds: the Masker cuts its main input by a second one (or the other way round), the
// Texture Masker fills its input's shape with a picture of the shader texture library, and the
// Color Mask keys its input against a colour, showing an auxiliary picture where it matches; that
// picture can come from the node's auxiliary strand. (The Luma Mask is a row of the kinds table.)
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"

class Parameter;
struct Texture;
class ofTexture;

// Masker (40): "tex" the masked picture, "maskTex" the mask; "Swap" exchanges the two inputs.
class MaskShader : public Shader {
public:
    explicit MaskShader(ShaderSettings* settings);
    int type() override { return 40; }
    int inputCount() override { return 2; }
    std::string shaderFileName() override { return "Mask"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

private:
    std::shared_ptr<Parameter> blend, swap;
};

// Texture Masker (63): the library picture chosen by "texture" takes the input's shape.
class TextureMaskShader : public Shader {
public:
    explicit TextureMaskShader(ShaderSettings* settings);
    ~TextureMaskShader() override;
    int type() override { return 63; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "Mask"; }
    // Loads the program, offers "No Texture" and the library's names, and resolves the choice.
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // Resolves `selectedTexture` from "texture": 0 (or a position outside the names) is none.
    void selectTexture();

    std::shared_ptr<Texture> selectedTexture;

private:
    std::shared_ptr<Parameter> texture, blend;
    std::vector<std::string>* textureNames;
    std::vector<std::string> ownNames;  // when the settings hold no list
    float selectedFor = 0;
};

// Color Mask (45): keys "tex" against "Color"; "auxTex" is the auxiliary strand's picture, or the
// input itself while the node has no auxiliary strand.
class ColorKeyMaskMakerShader : public Shader {
public:
    explicit ColorKeyMaskMakerShader(ShaderSettings* settings);
    int type() override { return 45; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "ColorKeyMaskMaker"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // Renders the auxiliary strand from `frame` and answers its last node's picture; the input's
    // own texture when the strand is empty, loops straight back, or is being rendered already.
    ofTexture auxiliaryTexture(const std::shared_ptr<ofFbo>& frame);

private:
    std::shared_ptr<Parameter> invert, drawMiss, tolerance, color, drawMatch;
    bool renderingStrand = false;
};
