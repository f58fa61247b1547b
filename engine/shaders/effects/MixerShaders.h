#pragma once
// The graph's mixers: Blend lays up to eight layers over its main input by a blend mode each;
// Multi-Mix weighs up to ten inputs; Pie Split shows them as slices; the Switcher shows one input
// at a time, moving on by time or by beat; Stage places a second picture over the first with the
// kit; CircleMix shows the second input through a circle.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/shaders/Shader.h"

class BlendSettings;
class MultiMixSettings;
class Parameter;

// Blend (80): one pass per connected layer (slots 1..8), ping-ponging between the output and a
// scratch frame taken for the pass; small per-mode previews refreshed every 60th shade while the node is selected.
class BlendShader : public Shader {
public:
    explicit BlendShader(ShaderSettings* settings);
    int type() override { return 80; }
    // One free pin after the connected ones.
    int inputCount() override { return inputCountWith(connectedSlots()); }
    int inputCountWith(const std::set<int>& slots) override { return static_cast<int>(slots.size()) + 1; }
    std::string shaderFileName() override { return "Blend"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    // The strengths shown follow the cables as they are made and removed, not only as it draws:
    // a node not drawn for a while (or a cable spliced) keeps its rows.
    void inputConnected() override { updateStrengthVisibility(); }
    void inputDisconnected() override { updateStrengthVisibility(); }
    // Drops the previews; the next shade allocates them again.
    void clear() override;
    void drawSettings() override;

    BlendSettings* settings;
    std::map<std::string, std::shared_ptr<ofFbo>> previewFbos;  // by blend-mode name
    std::shared_ptr<ofFbo> previewScratchFbo;
    int previewFrameCount = 0;
    bool previewsAllocated = false;

private:
    void updateStrengthVisibility();
    void allocatePreviews(const ofFbo& frame);
    void renderPreviews(const std::shared_ptr<ofFbo>& frame);
    // Draws the main input at its strength into `base` (cleared first).
    void drawMain(const std::shared_ptr<ofFbo>& frame, const std::shared_ptr<ofFbo>& base);
    // The layer passes from `source` (holding the main input) through `target` and back; each
    // target is cleared before it is drawn. Leaves the result in `source` and answers the passes.
    int layerPasses(std::shared_ptr<ofFbo> source, std::shared_ptr<ofFbo> target, int mode, bool needTextureId);
};

// The pin count of the multi-input kinds with cables in these slots: one free pin after the
// highest, 2..10.
int multiInputCount(const std::set<int>& slots);

// Multi-Mix (74): every connected input weighed by its slot's "Mix n".
class MultiMixShader : public Shader {
public:
    explicit MultiMixShader(ShaderSettings* settings);
    int type() override { return 74; }
    int inputCount() override { return multiInputCount(connectedSlots()); }
    int inputCountWith(const std::set<int>& slots) override { return multiInputCount(slots); }
    std::string shaderFileName() override { return "MultiMix"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // After slot `slot`'s weight changed: scales the other active weights so that all add to 1.
    void normalizeWeights(int slot);

    MultiMixSettings* settings;
    std::set<int> activeSlots;
    // The connected count the weights were last balanced for; -1 until the first shade, which
    // takes the count as it finds it, so saved weights survive a reload.
    int lastActiveCount = -1;
};

// Pie Split (78): the inputs as slices of a pie turned by "Rotation" and spun by "Auto-Rotate".
class PieSplitShader : public Shader {
public:
    explicit PieSplitShader(ShaderSettings* settings);
    int type() override { return 78; }
    int inputCount() override { return multiInputCount(connectedSlots()); }
    int inputCountWith(const std::set<int>& slots) override { return multiInputCount(slots); }
    std::string shaderFileName() override { return "PieSplit"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;
    // The angle in degrees at the kit's elapsed time `seconds`.
    float rotationAt(double seconds) const;

    std::set<int> activeSlots;

private:
    std::shared_ptr<Parameter> rotation;
    std::shared_ptr<Parameter> autoRotate;
};

// Switcher (76): shows one input at a time and pauses the sources of the others.
class SwitcherShader : public Shader {
public:
    explicit SwitcherShader(ShaderSettings* settings);
    ~SwitcherShader() override;
    int type() override { return 76; }
    bool carriesState() override { return true; }
    int inputCount() override { return multiInputCount(connectedSlots()); }
    int inputCountWith(const std::set<int>& slots) override { return multiInputCount(slots); }
    std::string shaderFileName() override { return "Mix"; }
    bool alwaysShade() override { return true; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    // Switches on the sources feeding `current` (and `other`, when given) and off those feeding
    // the other inputs.
    void activateInputs(const std::shared_ptr<Connectable>& current, const std::shared_ptr<Connectable>& other);
    // Switches back on the sources this node switched off: all of them, or those that no longer
    // feed one of its inputs (an input unplugged, or the node removed with its cables).
    void releaseSources(bool all);
    void inputDisconnected() override;

    // The start nodes of the connected inputs (the node's cables stay in Connectable::inputs).
    std::vector<std::shared_ptr<Connectable>> inputs;
    bool playing = true;
    bool transitioning = false;
    double lastSwitchTime = 0;
    float transitionProgress = 0;
    int beatCount = 0;
    float lastBeatLevel = 0;
    std::shared_ptr<ofFbo> previousFrame;

private:
    void drawCrossfade(const std::shared_ptr<ofFbo>& previous, const std::shared_ptr<ofFbo>& current, float progress);
    // The source feeding an input (itself when it is a source); empty when none.
    static std::shared_ptr<Connectable> feedingSource(const std::shared_ptr<Connectable>& input);
    int output() const;
    void setOutput(int index);

    std::shared_ptr<Parameter> outputParameter, length, transitionDuration, beatMode, beatsPerSwitch;
    // The sources this node switched off, held weakly so that it keeps nothing alive.
    std::vector<std::weak_ptr<Connectable>> pausedSources;
};

// Stage (156): the first input fills the canvas, the second is placed over it by "X", "Y",
// "Scale", "Rotation" and "Alpha". Draws with the kit only.
class StageShader : public Shader {
public:
    explicit StageShader(ShaderSettings* settings);
    int type() override { return 156; }
    int inputCount() override { return 2; }
    bool drawsWithoutProgram() override { return true; }
    void setup() override {}
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

private:
    std::shared_ptr<Parameter> x, y, scale, rotation, alpha;
};

// CircleMix (151): input 0 drawn plainly, then the second input through the program's circle.
class CircleMixShader : public Shader {
public:
    explicit CircleMixShader(ShaderSettings* settings);
    int type() override { return 151; }
    int inputCount() override { return 2; }
    std::string shaderFileName() override { return "CircleMix"; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

private:
    std::shared_ptr<Parameter> radius, warp, feather;
};
