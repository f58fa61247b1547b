#pragma once
// Kinds that compose their output with the kit's drawing calls instead of a GLSL pass: Transform
// (crop and placement), Overlay, On/Off and Rotate; and the moving copies Circle Path, Bounce and
// Snowfall, which keep their places from frame to frame.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/shaders/Shader.h"

class Parameter;
class TransformSettings;

// Transform (6): the settings' transform block crops, places, mirrors and backs the input.
class TransformShader : public Shader {
public:
    explicit TransformShader(ShaderSettings* settings);
    // Whole: the placement clears the canvas to its background first.
    Coverage canvasCoverage(const ofFbo& frame, const ofFbo& canvas) override;
    int type() override { return 6; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // Also gives back the cropped picture's buffer.
    void releaseResources() override;

    TransformSettings* settings;
};

// Overlay (77): the second input over the first at "Alpha" (or, with "Flip", the first over the
// second). A second input whose node has no picture yet counts as none.
class OverlayShader : public Shader {
public:
    explicit OverlayShader(ShaderSettings* settings);
    int type() override { return 77; }
    int inputCount() override { return 2; }
    bool drawsWithoutProgram() override { return true; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // The opacity byte of the "Alpha" value: truncated, inside 0..255.
    static int opacityByte(float alpha);

private:
    std::shared_ptr<Parameter> flip, alpha;
};

// On Off (92): the input while "Enabled" is on, transparent black otherwise.
class OnOffShader : public Shader {
public:
    explicit OnOffShader(ShaderSettings* settings);
    int type() override { return 92; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

private:
    std::shared_ptr<Parameter> enabled;
};

// Rotate (75): turns, scales and mirrors the input with the matrix stack; "Auto-Rotate" adds 50
// degrees per second of the kit's clock per unit. Its program is loaded for live editing only.
class RotateShader : public Shader {
public:
    explicit RotateShader(ShaderSettings* settings);
    int type() override { return 75; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "Rotate"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // The angle in degrees at the kit's elapsed time `seconds`.
    float angleAt(double seconds) const;

private:
    std::shared_ptr<Parameter> rotate, autoRotate, center, scale, verticalFlip, horizontalFlip;
};

// Circle Path (59): one copy of the input runs round the canvas centre, "Speed" radians a frame;
// the angle stays within one turn.
class CirclePathShader : public Shader {
public:
    explicit CirclePathShader(ShaderSettings* settings);
    int type() override { return 59; }
    bool carriesState() override { return true; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    float angle = 0;
    glm::vec2 centre{0, 0};

private:
    std::shared_ptr<Parameter> radius, scale, speed;
};

// Bounce (58): one copy moving in straight lines that turn back at the canvas's edges.
class BounceShader : public Shader {
public:
    explicit BounceShader(ShaderSettings* settings);
    int type() override { return 58; }
    bool carriesState() override { return true; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // Back to the start: position (0, 0), direction (1, 1), no reset pending.
    void resetPosition();

    glm::vec2 position{0, 0};
    glm::vec2 direction{1, 1};
    bool resetRequested = false;

private:
    std::shared_ptr<Parameter> speed, scale;
};

// Snowfall (62): "Flake Count" small copies of the input fall and sway; a flake that leaves the
// bottom of the canvas comes back above its top. The canvas is never cleared by the kind.
class SnowfallShader : public Shader {
public:
    struct Flake {
        float x, y, wobble, speed;
    };

    explicit SnowfallShader(ShaderSettings* settings);
    int type() override { return 62; }
    bool carriesState() override { return true; }
    int inputCount() override { return 1; }
    std::string shaderFileName() override { return "Snowfall"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void clear() override { flakes.clear(); }
    void drawSettings() override;
    // Moves the flakes one frame; spawns them anew (across `width`) when the count changed or none
    // are left, and recycles those below `bottom` somewhere across `recycleWidth`.
    void updateFlakes(float width, float bottom, float recycleWidth);
    void spawnFlakes(float width);

    std::vector<Flake> flakes;
    int flakeCount = 0;

private:
    std::shared_ptr<Parameter> count, descentSpeed, size;
};
