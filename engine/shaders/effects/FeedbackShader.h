#pragma once
// The Feedback effect: mixes its input with a picture from a feedback ring a chosen number of
// frames back: the ring of the source feeding the chain, its own output, the chain's final node,
// a frozen capture of its input, or the ring of whatever is cabled into its second input. The
// delayed picture can first run through an auxiliary chain cabled to output slot 10.
#include <array>
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/FeedbackSettings.h"

class FeedbackSource;
class ofTexture;

// Values of the "Source" parameter.
enum FeedbackSourceMode : int {
    FeedbackSourceMode_Origin = 0,
    FeedbackSourceMode_Feedback = 1,
    FeedbackSourceMode_FinalNode = 2,
    FeedbackSourceMode_Original = 3,
};

class FeedbackShader : public Shader {
public:
    explicit FeedbackShader(FeedbackSettings* settings);

    int type() override { return 7; }
    bool carriesState() override { return true; }
    int inputCount() override { return 1; }
    bool supportsAuxOutput() override;
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawPreview(float scale) override;
    void drawSettings() override;

    // Chooses the ring to read and assigns it under this node's id.
    void selectSource();
    // The delayed picture to mix in (through the auxiliary chain when one is cabled).
    ofTexture feedbackTexture();
    void clearFeedbackBuffer();
    void removeAuxConnections();
    // (int)(maximum - value) of "Delay Amount".
    int delay() const;

    FeedbackSettings* feedbackSettings;
    std::shared_ptr<FeedbackSource> source;
    static const std::array<std::string, 4> sourceNames;
};
