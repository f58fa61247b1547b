#pragma once
// The kinds that build a mask from a comparison: Match Blend compares its two inputs under a metric
// and blends by the result; the Mask unites the luma key, the colour key and the match in one node
// and keeps the node's parameter presentation in step with its mode.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"

class Parameter;

// Match Blend (181): "tex" input A, "tex2" input B (A again without a usable second input); "Swap"
// exchanges the two bindings.
class MatchBlendShader : public Shader {
public:
    explicit MatchBlendShader(ShaderSettings* settings);
    int type() override { return 181; }
    int inputCount() override { return 2; }
    std::string shaderFileName() override { return "MatchBlend"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

private:
    std::shared_ptr<Parameter> metric, threshold, smoothness, strength, invert, swap, showMask;
};

// Mask (182): "Source Mode" chooses how the mask is made, "Output Mode" whether it is shown or
// used; every shade sets the "Metric" choices of the mode and the parameters hidden from the node.
class MaskEngineShader : public Shader {
public:
    explicit MaskEngineShader(ShaderSettings* settings);
    int type() override { return 182; }
    int inputCount() override { return 2; }
    std::string shaderFileName() override { return "MaskEngine"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // The "Metric" choices and the hidden flags for the current modes.
    void updatePresentation(int sourceMode, int outputMode);

private:
    std::shared_ptr<Parameter> sourceMode, outputMode, metric, upper, lower, color, tolerance, threshold, softness,
        strength, invert, swap, showMask, matchedSource, unmatchedSource;
};
