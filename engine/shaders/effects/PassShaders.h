#pragma once
// The kinds that run their program more than once or keep a frame buffer of their own: Blur in two
// passes through a scratch frame of the input's size, VHS in two programs through a scratch frame,
// and Paint, which keeps its painting from frame to frame.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"

class Parameter;

// Blur (101): "direction" 0 renders the input into a buffer of its own, 1 that buffer into the
// canvas; both passes get the same "amount", "brightness" and "time".
class DoubleBlurShader : public Shader {
public:
    explicit DoubleBlurShader(ShaderSettings* settings);
    int type() override { return 101; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "DoubleBlur"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

private:
    std::shared_ptr<Parameter> amount, brightness;
};

// VHS (60): the first program renders the input into the canvas, the second the canvas into a
// scratch frame of the input's size, which is copied back.
class VHSShader : public Shader {
public:
    explicit VHSShader(ShaderSettings* settings);
    ~VHSShader() override;
    int type() override { return 60; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "VHS"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    void releaseResources() override;

    ofShader secondPassShader;

private:
    std::shared_ptr<Parameter> amount, hsyncJitter, chromaEmphasis, noiseIntensity, noiseFrequency,
        crossColorIntensity, blurIntensity, jitterIntensity, jitterFrequency, kernelBias;
};

// Paint (55): the program mixes each input frame into the painting, which two buffers hold in
// turn (one is read as "baseTex" while the other is drawn), so no pass samples its own target.
// Both are cleared when they are (re)allocated, at the input's size.
class PaintShader : public Shader {
public:
    explicit PaintShader(ShaderSettings* settings);
    ~PaintShader() override;
    int type() override { return 55; }
    bool carriesState() override { return true; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "Paint"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    // The painting as it stands (the buffer drawn last).
    ofFbo& paintFbo() { return *paintFbos[current]; }

    bool clearRequested = false;

private:
    std::shared_ptr<ofFbo> paintFbos[2];
    int current = 0;
};
