/*
 * Blends the input with a delayed picture from a ring that is chosen anew for each drawn frame.
 * shade() first calls selectSource(), which stores the ring in source and registers it under this
 * node's id, then feedbackTexture(), which reads that ring and may render an auxiliary chain, and
 * only then opens the canvas and runs the program. The order matters: the chain renders other
 * nodes and must be finished before this node's canvas is bound. The settings panel works on the
 * same source, so a choice or a clearing made there acts on the ring the next frame starts from.
 */
#include "engine/shaders/effects/FeedbackShader.h"

#include <set>

#include <imgui.h>

#include "engine/model/Constants.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/nodes/NodeGraph.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"

// The position in this list is the value of the "Source" parameter, so the order has to follow
// FeedbackSourceMode: entry 2, "Final Node", is FeedbackSourceMode_FinalNode.
const std::array<std::string, 4> FeedbackShader::sourceNames = {"Origin Source", "Feedback", "Final Node",
                                                                "Original"};

FeedbackShader::FeedbackShader(FeedbackSettings* settings) : Shader(settings), feedbackSettings(settings) {}

// Read from the setting at each call, so the answer changes as soon as the checkbox does; cables
// already attached are removed separately in drawSettings().
bool FeedbackShader::supportsAuxOutput() { return feedbackSettings->allowAuxillary->boolValue; }

void FeedbackShader::setup() {
    shader.load("shaders/Feedback");
    selectSource();
}

// The slider runs backwards: at its maximum the delay is 0 frames, and lower values reach further
// back. The cast drops the fraction, so a maximum of 30 and a value of 22.5 give 7.5 and then 7
// frames.
int FeedbackShader::delay() const {
    const auto& amount = feedbackSettings->delayAmount;
    return static_cast<int>(amount->max - amount->value);
}

// Starts from the default ring and replaces it only when a lookup succeeds, so a node without a
// ring of its own still leaves something to read. A cable in the second input takes precedence
// over the "Source" parameter.
void FeedbackShader::selectSource() {
    auto* rings = FeedbackSourceService::getInstance();
    source = rings->defaultSource;
    auto second = inputs.find(1);
    if (second != inputs.end() && second->second && second->second->start) {
        // If the cabled node has no ring the default one stays; the mode is not consulted as a
        // second choice.
        if (auto ring = rings->getFeedbackSource(second->second->start->id())) source = ring;
    } else {
        // Without inputs the default ring is kept for reading, but the function leaves before the
        // assignment at its end, so the ring registered under this id is not touched.
        if (inputs.empty()) return;
        switch (feedbackSettings->source->intValue.load()) {
            case FeedbackSourceMode_Origin: {
                if (auto origin = findUpstreamOfType(ConnectableType_Source))
                    if (auto ring = rings->getFeedbackSource(origin->id())) source = ring;
                // This also acts on the default ring when no origin, or no ring for it, was found.
                if (source) source->recording = 1;
                break;
            }
            case FeedbackSourceMode_Feedback:
                if (auto ring = rings->getFeedbackSource(shaderId)) source = ring;
                // Original mode looks up its ring under this same id and sets recording to 0, so
                // coming back to Feedback has to set it to 1 again.
                if (source) source->recording = 1;
                break;
            case FeedbackSourceMode_FinalNode: {
                // shared_from_this() needs a node already owned by a shared_ptr, so selectSource()
                // must not be called from the constructor.
                auto self = std::static_pointer_cast<Shader>(shared_from_this());
                auto* graph = NodeGraph::shared();
                if (auto last = graph ? graph->lastNodeBelow(self) : nullptr)
                    if (auto ring = rings->getFeedbackSource(last->id())) source = ring;
                break;
            }
            case FeedbackSourceMode_Original:
                if (auto ring = rings->getFeedbackSource(shaderId)) source = ring;
                if (source) {
                    source->recording = 0;
                    // Assign before capturing: a first assignment rebuilds the ring, which would
                    // throw the capture away.
                    rings->assignFeedbackSource(shaderId, source);
                    // shade() comes through here for every frame; the test on filled keeps a
                    // capture that exists from being overwritten by the current input.
                    if (!source->filled) source->fill(inputFrame());
                }
                break;
            default:
                break;
        }
    }
    if (source) rings->assignFeedbackSource(shaderId, source);
}

// Without a usable auxiliary chain this is the ring's picture as it stands; with one, it is what
// the chain's last node made of it. An empty texture is returned when there is no ring or when
// that last node has no frame.
ofTexture FeedbackShader::feedbackTexture() {
    if (!source) return ofTexture();
    const int frames = delay();
    if (!hasOutputConnections(AuxOutputSlot)) return source->getTexture(frames);

    // Only the first cable of the slot is followed. An empty connection, or one that ends at
    // something other than a Shader, falls back to the plain ring picture.
    const auto& first = outputs[AuxOutputSlot].front();
    auto head = first ? std::dynamic_pointer_cast<Shader>(first->end) : nullptr;
    if (!head) return source->getTexture(frames);
    // The last node of the auxiliary chain (a chain that loops ends before the loop closes).
    bool looped = false;
    std::shared_ptr<Connectable> last = head->lastAlongFirstOutputs(nullptr, looped);
    // The chain has to run before last->frame() is read, since that frame is the result of this
    // run.
    head->traverseFrame(source->getFbo(frames));
    auto lastFrame = last->frame();
    if (!lastFrame) return ofTexture();
    // With recording at 0 the processed picture goes back into the ring, so later frames can read
    // it and send it through the chain again, which lets the chain's effect build up.
    if (source->recording == 0) source->pushFrame(lastFrame);
    return lastFrame->getTexture();
}

void FeedbackShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    // Choosing again for each frame picks up changed cables, settings and rings without any
    // notification from the graph.
    selectSource();
    ofTexture texture = feedbackTexture();
    const auto& s = *feedbackSettings;
    canvas->begin();
    shader.begin();
    ofClear(0, 0, 0, 0);
    shader.setUniform1i("overlayEnabled", 0);
    // The delayed picture and the input use units 3 and 4; on a shared unit the second binding
    // would replace the first.
    shader.setUniformTexture("fbTexture", texture, 3);
    shader.setUniform1i("lumaEnabled", s.lumaKeyEnabled->intValue);
    shader.setUniformTexture("mainTexture", frame->getTexture(), 4);
    shader.setUniform1f("mainAlpha", s.mainAlpha->value);
    // Squeezes the setting into the top twentieth of the range, so small steps of the slider
    // count: 0 is sent as 0.95, 0.5 as 0.975 and 1 as 1.
    shader.setUniform1f("fbAlpha", static_cast<float>(static_cast<double>(s.feedbackAlpha->value) * 0.05 + 0.95));
    shader.setUniform1i("priority", s.mainTakesPriority->intValue);
    shader.setUniform1f("fbMix", s.feedbackMix->value);
    shader.setUniform1i("blendMode", s.blendMode->intValue);
    shader.setUniform1f("rotate", s.rotation->value);
    shader.setUniform1f("lumaKey", s.keyValue->value);
    shader.setUniform1f("lumaThresh", s.keyThreshold->value);
    // Y changes its sign on the way to the program: a setting of 0.25 is sent as -0.25, while X
    // goes through unchanged.
    shader.setUniform2f("translate", s.feedbackX->value, -s.feedbackY->value);
    // Mirrors the setting around 1: 1 stays 1, 1.5 is sent as 0.5 and 0.5 as 1.5, so a larger
    // setting gives the program a smaller number.
    shader.setUniform1f("scale", 2.0f - s.scale->value);
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

// Acts on the shared ring itself, not on a copy. In Origin or Final Node mode that is the ring
// found under another node's id, so whoever else reads it is affected too.
void FeedbackShader::clearFeedbackBuffer() {
    if (source) source->resize();
}

void FeedbackShader::removeAuxConnections() {
    if (!hasOutputConnections(AuxOutputSlot)) return;
    // Iterates over a copy, because removing a connection can change the list in outputs and
    // invalidate an iterator into it.
    const auto cables = outputs[AuxOutputSlot];
    for (const auto& connection : cables)
        if (connection && NodeGraph::shared()) NodeGraph::shared()->removeConnection(connection->id);
}

void FeedbackShader::drawPreview(float scale) {
    if (!output || !output->isAllocated()) return;
    // The size is fixed at 16:9 whatever the shape of the output: a scale of 2 gives 320 by 180.
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(output->getTexture().getId())),
                 ImVec2(640.0f / scale, 360.0f / scale));
}

void FeedbackShader::drawSettings() {
    auto& s = *feedbackSettings;
    CommonViews::Checkbox(s.lumaKeyEnabled);
    CommonViews::Checkbox(s.mainTakesPriority);
    // The cables go only at the moment the box is switched off, so none stays attached to an
    // output the node no longer offers.
    if (CommonViews::Checkbox(s.allowAuxillary) && !s.allowAuxillary->boolValue) removeAuxConnections();
    const std::vector<std::string> sources(sourceNames.begin(), sourceNames.end());
    if (CommonViews::ParameterDropdown(s.source, sources, true)) selectSource();
    if (ImGui::Button("Clear Feedback Buffer")) clearFeedbackBuffer();
    CommonViews::ParameterSlider(s.mainAlpha, s.mainAlphaOscillator);
    CommonViews::ParameterSlider(s.feedbackAlpha, s.feedbackAlphaOscillator);
    CommonViews::ParameterSlider(s.feedbackMix, s.feedbackMixOscillator);
    CommonViews::ParameterSlider(s.delayAmount, s.delayAmountOscillator);
    CommonViews::ParameterSlider(s.keyValue, s.keyValueOscillator);
    CommonViews::ParameterSlider(s.keyThreshold, s.keyThresholdOscillator);
    CommonViews::ParameterSlider(s.scale, s.scaleOscillator);
    CommonViews::ParameterSlider(s.rotation, s.rotationOscillator);
    ImGui::Text("Position");
    // The node's id in the label keeps the ImGui ids of several Feedback nodes apart; with equal
    // ids their controls would react together.
    CommonViews::Position2D("Position", "##FeedbackPosition" + shaderId, s.feedbackX, s.feedbackY,
                            s.feedbackXOscillator, s.feedbackYOscillator, 16.0f / 9.0f);
    const std::vector<std::string> modes(BlendModeNames.begin(), BlendModeNames.end());
    CommonViews::LabeledDropdown(s.blendMode, modes, 200.0f);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> feedbackKinds() {

    // Built on the first call and kept until the program ends, so the returned span stays valid.
    // The id 7 has to agree with FeedbackShader::type().
    static const std::vector<ShaderKind> kinds = {
        {.id = 7, .name = "Feedback", .className = "Feedback", .listings = {{ShaderCategory_Mix, 10}},
         .classes = classesOf<FeedbackShader, FeedbackSettings>()},
    };
    return kinds;
}
