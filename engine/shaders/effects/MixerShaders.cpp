/*
 * Combines the pictures plugged into a node's input slots into one canvas: by blending layers in
 * turn, by handing them to one program together, by switching between them over time or on beats,
 * or by placing one over another. Inputs without a drawable picture are skipped or replaced by the
 * main frame. Some results of a pass outlive it, such as the active slots, the blend previews and
 * the list of paused sources. Later passes build on them, and the weight sliders are drawn from
 * the slots found active in the last pass. The records at the end tie each class to its id, its
 * parameters and its settings type.
 */
#include "engine/shaders/effects/MixerShaders.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/nodes/Connection.h"
#include "engine/model/Constants.h"
#include "engine/shaders/KindSupport.h"
#include "engine/model/Parameter.h"
#include "engine/nodes/NodeGraph.h"
#include "engine/nodes/ScratchFrames.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/settings/MixerSettings.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

namespace {

// The opacity byte of a 0..1 strength.
int alphaByte(float strength) { return static_cast<uint8_t>(static_cast<int>(strength * 255.0f)); }

// Layers sit in slots 1 to 8. Slot 0 is the main input and has a strength of its own.
constexpr int BlendLayerSlots = 8;

}  // namespace

// ---- Blend ---------------------------------------------------------------------------------------

BlendShader::BlendShader(ShaderSettings* settings) : Shader(settings), settings(dynamic_cast<BlendSettings*>(settings)) {}

void BlendShader::setup() { shader.load(shaderPath()); }

// Strengths belong to layers by their rank among the plugged slots, not by slot number. With slots
// 2 and 5 plugged there are two layers, so the first two strengths are shown and the third is
// hidden, since 2 < 3.
void BlendShader::updateStrengthVisibility() {
    if (!settings) return;
    settings->mainInputStrength->hiddenFromNode = !inputs.count(0);
    int layers = 0;
    for (int slot = 1; slot <= BlendLayerSlots; ++slot) layers += inputs.count(slot) ? 1 : 0;
    for (size_t j = 0; j < settings->inputStrengths.size(); ++j)
        settings->inputStrengths[j]->hiddenFromNode = layers < static_cast<int>(j) + 1;
}

// Makes one picture for each blend mode plus a shared scratch, all of the frame's size. Every
// earlier preview is dropped.
void BlendShader::allocatePreviews(const ofFbo& frame) {
    ofFboSettings fboSettings;
    fboSettings.width = static_cast<int>(frame.getWidth());
    fboSettings.height = static_cast<int>(frame.getHeight());
    fboSettings.internalformat = GL_RGBA;
    // Fresh framebuffer storage has undefined contents, so each one is cleared to transparent
    // before anybody draws it.
    auto make = [&] {
        auto fbo = std::make_shared<ofFbo>();
        fbo->allocate(fboSettings);
        fbo->begin();
        ofClear(0, 0, 0, 0);
        fbo->end();
        return fbo;
    };
    previewScratchFbo = make();
    previewFbos.clear();
    // Keyed by the mode's name, the same key renderPreviews looks up.
    for (const std::string& name : BlendModeNames) previewFbos[name] = make();
    previewsAllocated = true;
    // Restarts the count, so the first previews are rendered on the 60th pass from here.
    previewFrameCount = 0;
}

void BlendShader::drawMain(const std::shared_ptr<ofFbo>& frame, const std::shared_ptr<ofFbo>& base) {
    base->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255, 255, 255, alphaByte(settings ? settings->mainInputStrength->value.load() : 1.0f));
    frame->draw(0, 0);
    // The draw colour outlives this call, so it goes back to opaque white before anything else is
    // drawn.
    ofSetColor(255);
    base->end();
}

// Blends the plugged layers over `source` one at a time, each pass reading the result of the one
// before. Since a picture can't be read while it is drawn into, the two framebuffers change roles
// after every pass, and both must have the same size. The final picture always ends up in the
// framebuffer passed as `source`, and the number of layers drawn is returned.
int BlendShader::layerPasses(std::shared_ptr<ofFbo> source, std::shared_ptr<ofFbo> target, int mode, bool needTextureId) {
    // Remember which framebuffer is which, as `source` and `target` are exchanged in the loop.
    const std::shared_ptr<ofFbo> base = source, work = target;
    const bool swap = settings && settings->swapInputs->boolValue.load();
    // The program composes base and layer itself, and each target starts empty: its picture is
    // stored as it is. Blended, a translucent result would lose alpha and colour on every pass.
    ofPushStyle();
    ofDisableAlphaBlending();
    int passes = 0;
    for (int slot = 1; slot <= BlendLayerSlots; ++slot) {
        // Gaps between plugged slots are allowed, and a layer without an allocated picture is
        // passed over without using up a pass.
        if (!inputs.count(slot)) continue;
        auto start = inputSource(slot);
        auto layer = start ? start->frame() : nullptr;
        if (!layer || !layer->isAllocated() || (needTextureId && layer->getTexture().getId() == 0)) continue;
        // Indexed by the passes already done: with layers in slots 2 and 5 both drawable, slot 2
        // takes strength 0 and slot 5 strength 1. Beyond the list the strength is 1.
        const float strength = settings && passes < static_cast<int>(settings->inputStrengths.size())
                                   ? settings->inputStrengths[static_cast<size_t>(passes)]->value.load()
                                   : 1.0f;
        target->begin();
        // Each target starts empty: a translucent result must not land on an earlier picture.
        ofClear(0, 0, 0, 0);
        shader.begin();
        shader.setUniform1i("mode", mode);
        shader.setUniform1f("strength", strength);
        shader.setUniform2f("dimensions", target->getWidth(), target->getHeight());
        // Pointers, so that swapping the inputs exchanges the two bindings without touching the
        // pictures.
        const ofTexture* baseTexture = &source->getTexture();
        const ofTexture* layerTexture = &layer->getTexture();
        if (swap) std::swap(baseTexture, layerTexture);
        shader.setUniformTexture("tex", *baseTexture, 4);
        shader.setUniformTexture("tex2", *layerTexture, 5);
        // Only gives the program its area. The colours come from the two samplers bound above.
        source->draw(0, 0);
        shader.end();
        target->end();
        // What was just drawn becomes the base of the next layer.
        std::swap(source, target);
        ++passes;
    }
    // After an odd number of passes the newest picture lies in the work framebuffer. Three layers
    // go base to work, work to base, base to work, and are then copied back. After an even number,
    // or none, it is in `base` already.
    if (passes % 2 == 1) {
        base->begin();
        ofClear(0, 0, 0, 0);
        work->draw(0, 0);
        base->end();
    }
    // Also restores the blending switched off above, which is why the copy back has to come before
    // it.
    ofPopStyle();
    return passes;
}

// Runs the full layer stack once for each blend mode. The preview is passed as the source of
// layerPasses, so the result stays in it, while all modes share one scratch.
void BlendShader::renderPreviews(const std::shared_ptr<ofFbo>& frame) {
    if (previewFbos.empty()) return;
    for (size_t i = 0; i < BlendModeNames.size(); ++i) {
        auto it = previewFbos.find(BlendModeNames[i]);
        if (it == previewFbos.end()) continue;
        const auto& preview = it->second;
        if (!preview || !frame || !previewScratchFbo || !previewScratchFbo->isAllocated()) continue;
        // The passes alternate between these two, so a pair of different sizes is skipped with a
        // warning.
        if (previewScratchFbo->getWidth() != preview->getWidth() ||
            previewScratchFbo->getHeight() != preview->getHeight()) {
            ofLogWarning("BlendShader") << "Preview optional frame size mismatch.";
            continue;
        }
        previewScratchFbo->begin();
        ofClear(0, 0, 0, 0);
        previewScratchFbo->end();
        drawMain(frame, preview);
        // The mode sent is the position in BlendModeNames, so that table has to follow the
        // program's numbering.
        layerPasses(preview, previewScratchFbo, static_cast<int>(i), false);
    }
}

void BlendShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    // Done before the early returns, so the strengths on the node follow the plugs even while
    // there is no picture to draw.
    updateStrengthVisibility();
    if (!drawableFrame(frame) || !drawableFrame(canvas)) return;
    // The second framebuffer for the alternating passes, taken at the canvas size to match it.
    const auto scratch = ScratchFrames::shared().take(static_cast<int>(canvas->getWidth()), static_cast<int>(canvas->getHeight()));
    if (!scratch) return;
    const int width = static_cast<int>(frame->getWidth());
    // True on the first pass, after clear(), and when the frame's width differs from that of the
    // previews.
    if (!previewsAllocated || (!previewFbos.empty() && static_cast<int>(previewFbos.begin()->second->getWidth()) != width) ||
        !previewScratchFbo || static_cast<int>(previewScratchFbo->getWidth()) != width)
        allocatePreviews(*frame);
    ++previewFrameCount;
    // Each refresh costs a whole layer stack per mode, so it happens on every 60th pass only, and
    // only while this node is the selected one.
    if (previewFrameCount % 60 == 0 && previewsAllocated) {
        auto* graph = NodeGraph::shared();
        auto selected = graph ? graph->getSelectedConnectable() : nullptr;
        if (selected && selected->id() == shaderId) renderPreviews(frame);
    }
    scratch->begin();
    ofClear(0, 0, 0, 0);
    scratch->end();
    // The main picture has to be on the canvas before the layers. With the canvas as the source,
    // layerPasses leaves the finished picture there.
    drawMain(frame, canvas);
    layerPasses(canvas, scratch, settings ? integerReading(*settings->mode) : 0, true);
}

// Frees the preview framebuffers. Resetting the flag makes the next shade that has a picture
// allocate them again.
void BlendShader::clear() {
    previewFbos.clear();
    previewScratchFbo.reset();
    previewsAllocated = false;
}

void BlendShader::drawSettings() {
    if (!settings) return;
    CommonViews::Checkbox(settings->swapInputs);
    if (inputs.count(0)) CommonViews::ParameterSlider(settings->mainInputStrength, settings->mainInputStrengthOscillator);
    // Counts the plugged slots passed so far, so each slider edits the strength of the same rank
    // that updateStrengthVisibility shows.
    size_t shown = 0;
    for (int slot = 1; slot <= BlendLayerSlots && shown < settings->inputStrengths.size(); ++slot) {
        if (!inputs.count(slot)) continue;
        CommonViews::ParameterSlider(settings->inputStrengths[shown], settings->inputStrengthOscillators[shown]);
        ++shown;
    }
}

// ---- Multi-input kinds ---------------------------------------------------------------------------

int multiInputCount(const std::set<int>& slots) {
    // The set is ordered, so its last element is the highest plugged slot. Adding 2 turns that
    // index into a count with one free slot after it: {0, 3} gives 5, and {9} would give 11 but is
    // held at 10. Nothing plugged gives 2.
    if (slots.empty()) return 2;
    return std::clamp(*slots.rbegin() + 2, 2, 10);
}

namespace {

// Slots 0 to 9. They appear as "mix_0" to "mix_9" in one program and as "tex1" to "tex10" in the
// other.
constexpr int MultiInputSlots = 10;

// The unit of the k-th bound input (k from 1).
int multiInputUnit(size_t k) { return 8 + 4 * static_cast<int>(k); }

}  // namespace

// Settings of another type leave the member null. Every weight is then sent as 0 and no slider is
// drawn.
MultiMixShader::MultiMixShader(ShaderSettings* settings)
    : Shader(settings), settings(dynamic_cast<MultiMixSettings*>(settings)) {}

void MultiMixShader::setup() { shader.load(shaderPath()); }

// Sends the stored weights first and rebalances them after, so a new balance shows from the next
// pass on.
void MultiMixShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    // Rebuilt on each pass. The sliders and normalizeWeights work from it between passes.
    activeSlots.clear();
    ofEnableAlphaBlending();
    canvas->begin();
    shader.begin();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    // Every slot's weight is sent each pass: an unplugged slot weighs nothing from this frame on.
    for (int i = 0; i < MultiInputSlots; ++i) shader.setUniform1f("mix_" + std::to_string(i), 0.0f);
    for (const auto& [slot, connection] : inputs) {
        if (slot < 0 || slot >= MultiInputSlots) continue;
        auto input = drawableInputFrame(slot);
        if (!input) continue;  // a start node without a picture is no input
        activeSlots.insert(slot);
        // Texture units go by the order of binding, not by slot: the first bound input gets 8 + 4
        // = 12, the second 16, whatever their slots.
        shader.setUniformTexture("tex_" + std::to_string(slot), input->getTexture(), multiInputUnit(activeSlots.size()));
        const auto weight = settings ? settings->mixParameters[slot] : nullptr;
        shader.setUniform1f("mix_" + std::to_string(slot), weight ? weight->value.load() : 0.0f);
    }
    const int n = static_cast<int>(activeSlots.size());
    // A negative count means that no pass has settled the weights yet.
    if (lastActiveCount < 0 && settings) {
        // The first pass keeps weights that were saved with the node; a new node starts balanced.
        float saved = 0;
        for (int slot : activeSlots) saved += settings->mixParameters[slot]->value.load();
        // Taking over the count makes the rebalancing below skip this pass, which is what keeps
        // the saved weights.
        if (saved > 0) lastActiveCount = n;
    }
    // Weights are evened out only when the number of active inputs changes, so values set by
    // slider last as long as it stays the same. Going from two to three inputs sets each to 1/3
    // and all the others to 0.
    if (n != lastActiveCount && settings) {
        for (auto& [slot, weight] : settings->mixParameters)
            if (weight) weight->value = activeSlots.count(slot) && n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
        lastActiveCount = n;
    }
    shader.setUniform1f("time", globalTimeValue());
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

// Scales the other active weights so that the sum is 1 again while the edited one stays as set.
// With 0.6 set beside 0.3 and 0.2, the rest is 0.4 and the others sum to 0.5, which turns them
// into 0.24 and 0.16. If the others are all 0, there is no proportion to keep and they share the
// rest evenly.
void MultiMixShader::normalizeWeights(int slot) {
    // With a single active input there is nothing to scale, and the even share below would divide
    // by zero.
    if (!settings || activeSlots.size() < 2 || !activeSlots.count(slot)) return;
    float sum = 0;
    for (int other : activeSlots)
        if (other != slot) sum += settings->mixParameters[other]->value.load();
    const float rest = 1.0f - settings->mixParameters[slot]->value.load();
    for (int other : activeSlots) {
        if (other == slot) continue;
        auto& weight = settings->mixParameters[other];
        weight->value = sum > 0 ? weight->value.load() * rest / sum : rest / static_cast<float>(activeSlots.size() - 1);
    }
}

void MultiMixShader::drawSettings() {
    if (!settings) return;
    // Draws only the slots that had a picture in the last pass. A slider reports a change, and the
    // others are then adjusted at once.
    for (int slot : activeSlots)
        if (CommonViews::ParameterSlider(settings->mixParameters[slot], nullptr)) normalizeWeights(slot);
}

PieSplitShader::PieSplitShader(ShaderSettings* settings)
    : Shader(settings), rotation(requiredParameter(settings, "Rotation")), autoRotate(requiredParameter(settings, "Auto-Rotate")) {}

void PieSplitShader::setup() { shader.load(shaderPath()); }

// A spin within 0.0001 of zero counts as off and gives the plain rotation. Otherwise the angle
// grows by 50 times the spin each second: Rotation 10 and spin 0.5 after 4 seconds give 4 * 0.5 *
// 50 + 10 = 110. The angle isn't wrapped.
float PieSplitShader::rotationAt(double seconds) const {
    const double spin = autoRotate->value.load();
    if (std::fabs(spin) <= 0.0001) return rotation->value.load();
    return static_cast<float>(seconds * spin * 50.0 + static_cast<double>(rotation->value.load()));
}

void PieSplitShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    activeSlots.clear();
    canvas->begin();
    shader.begin();
    // Visits all ten slots rather than just the plugged ones. The uniform names count from 1, so
    // slot 0 is "tex1" with the flag "tex1_active".
    for (int slot = 0; slot < MultiInputSlots; ++slot) {
        const std::string name = "tex" + std::to_string(slot + 1);
        auto input = inputs.count(slot) ? drawableInputFrame(slot) : nullptr;
        // Every slot's flag is sent each pass, so an unplugged slot gives its slice back.
        if (input) {
            activeSlots.insert(slot);
            // The slot is entered in the set first, so the unit number starts from 1 bound input,
            // as multiInputUnit expects.
            shader.setUniformTexture(name, input->getTexture(), multiInputUnit(activeSlots.size()));
        }
        shader.setUniform1i(name + "_active", input ? 1 : 0);
    }
    shader.setUniform1f("time", globalTimeValue());
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    shader.setUniform1f("rotation", rotationAt(ofGetElapsedTimef()));
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void PieSplitShader::drawSettings() {
    CommonViews::ParameterSlider(rotation, tableOscillatorOf(shaderSettings.get(), rotation));
    CommonViews::ParameterSlider(autoRotate, tableOscillatorOf(shaderSettings.get(), autoRotate));
}

// ---- Switcher ------------------------------------------------------------------------------------

SwitcherShader::SwitcherShader(ShaderSettings* settings)
    : Shader(settings),
      outputParameter(requiredParameter(settings, "Output")),
      length(requiredParameter(settings, "Length")),
      transitionDuration(requiredParameter(settings, "Transition Duration")),
      beatMode(requiredParameter(settings, "Beat Mode")),
      beatsPerSwitch(requiredParameter(settings, "Beats Per Switch")) {}

// Sources the switcher turned off would otherwise stay off after it is gone.
SwitcherShader::~SwitcherShader() { releaseSources(true); }

void SwitcherShader::setup() {
    shader.load(shaderPath());
    // The first timed switch comes one full "Length" after this moment.
    lastSwitchTime = ofGetElapsedTimef();
    playing = true;
    transitioning = false;
}

int SwitcherShader::output() const { return outputParameter->intValue.load(); }

// Writes the integer reading only, which is the one output() returns.
void SwitcherShader::setOutput(int index) { outputParameter->intValue = index; }

// The source behind an input: the input itself if it is one, otherwise the one found upstream. The
// result is null if there is no input or no source.
std::shared_ptr<Connectable> SwitcherShader::feedingSource(const std::shared_ptr<Connectable>& input) {
    if (!input) return nullptr;
    if (input->connectableType() == ConnectableType_Source) return input;
    return input->findUpstreamOfType(ConnectableType_Source);
}

// Lets the sources of the shown inputs run and turns the rest off. `other` is the second input
// kept running during a fade and may be null.
void SwitcherShader::activateInputs(const std::shared_ptr<Connectable>& current,
                                    const std::shared_ptr<Connectable>& other) {
    // The base's slot map is named in full because plain `inputs` in this class is the packed list
    // that shade fills.
    for (const auto& [slot, connection] : Connectable::inputs) {
        if (!connection || !connection->start) continue;
        const auto& start = connection->start;
        const bool shown = start == current || (other && start == other);
        auto source = feedingSource(start);
        if (!source) continue;
        source->active = shown;
        if (shown) continue;
        // Each source is noted once, although this runs on every pass. The entries are weak, so
        // the list doesn't keep a removed source alive.
        const bool known = std::any_of(pausedSources.begin(), pausedSources.end(),
                                       [&](const std::weak_ptr<Connectable>& p) { return p.lock() == source; });
        if (!known) pausedSources.push_back(source);
    }
}

// Switches paused sources on again: every one when `all` is set, otherwise only those that no
// longer feed an input.
void SwitcherShader::releaseSources(bool all) {
    // Sources still feeding one of the inputs stay as the switcher set them; the others run again.
    std::vector<std::shared_ptr<Connectable>> fed;
    if (!all)
        for (const auto& [slot, connection] : Connectable::inputs)
            if (connection) fed.push_back(feedingSource(connection->start));
    std::vector<std::weak_ptr<Connectable>> still;
    for (const auto& weak : pausedSources) {
        auto source = weak.lock();
        // A source that has been destroyed simply drops out of the list.
        if (!source) continue;
        if (std::find(fed.begin(), fed.end(), source) != fed.end()) {
            still.push_back(source);
            continue;
        }
        source->active = true;
    }
    // Only the sources still in use remain noted. With `all` the list ends up empty.
    pausedSources = std::move(still);
}

// Expects the canvas to be bound by the caller. "tex2_mix" falls from 1 at the start of a fade to
// 0 at its end, so a progress of 0.25 sends 0.75.
void SwitcherShader::drawCrossfade(const std::shared_ptr<ofFbo>& previous, const std::shared_ptr<ofFbo>& current,
                                   float progress) {
    shader.begin();
    shader.setUniformTexture("tex", previous->getTexture(), 4);
    shader.setUniformTexture("tex2", current->getTexture(), 8);
    shader.setUniform1f("tex2_mix", 1.0f - progress);
    shader.setUniform2f("dimensions", current->getWidth(), current->getHeight());
    current->draw(0, 0, current->getWidth(), current->getHeight());
    shader.end();
}

void SwitcherShader::shade(std::shared_ptr<ofFbo> /*frame*/, std::shared_ptr<ofFbo> canvas) {
    if (!canvas) return;
    canvas->begin();
    // Packs the connected inputs into a list without gaps: with slots 0 and 3 plugged, outputs 0
    // and 1 stand for them.
    inputs.clear();
    for (const auto& [slot, connection] : Connectable::inputs)
        if (connection && connection->start) inputs.push_back(connection->start);
    if (inputs.empty()) {
        // With nothing plugged the canvas turns opaque black, and the sources paused earlier run
        // again.
        ofClear(0, 0, 0, 255);
        canvas->end();
        releaseSources(false);
        return;
    }
    const int n = static_cast<int>(inputs.size());
    // Wraps the output into 0..n-1, also for negative values: with three inputs, 5 becomes 2, and
    // -1 becomes (-1 + 3) % 3 = 2. It also brings the output back into range after inputs were
    // unplugged.
    setOutput(((output() % n) + n) % n);
    const double now = ofGetElapsedTimef();
    const double len = length->value.load();
    const double elapsed = now - lastSwitchTime;
    const double fade = std::max(0.0, static_cast<double>(transitionDuration->value.load()));
    auto at = [&](int index) { return inputs[static_cast<size_t>(((index % n) + n) % n)]; };
    auto outputOf = [&](int index) { return at(index)->frame(); };

    // Beat mode needs a beat: without an audio source the switcher keeps switching by time.
    auto audio = beatMode->boolValue.load() ? AudioSourceService::getInstance()->currentSource() : nullptr;
    if (audio) {
        const float level = audio->snapshot()->beatPulse;
        // A pass whose pulse is higher than the one before counts as a beat. A falling or level
        // pulse doesn't.
        if (level > lastBeatLevel) {
            ++beatCount;
            // At least one beat is required, so a parameter of 0 switches on every beat.
            if (beatCount >= std::max(1, beatsPerSwitch->intValue.load())) {
                beatCount = 0;
                previousFrame = outputOf(output());
                // A switch on a beat starts no fade of its own. The time-based state is left
                // untouched here.
                setOutput((output() + 1) % n);
                activateInputs(at(output()), nullptr);
            }
        }
        lastBeatLevel = level;
    } else if (playing && !transitioning && elapsed >= len) {
        // Stored before the output advances, as the fade needs the picture of the input being
        // left.
        previousFrame = outputOf(output());
        setOutput((output() + 1) % n);
        // `lastSwitchTime` stays as it is while a fade runs, so the elapsed time also measures the
        // fade. With Length 4 and a fade of 1, the output changes at 4 seconds, the fade lasts
        // until 5, and the clock restarts there. Below 0.01 there is no fade and the clock
        // restarts at once.
        transitioning = fade >= 0.01;
        if (!transitioning) {
            lastSwitchTime = now;
            activateInputs(at(output()), nullptr);
        }
    } else if (transitioning && elapsed >= len + fade) {
        transitioning = false;
        lastSwitchTime = now;
        activateInputs(at(output()), nullptr);
    }

    auto current = outputOf(output());
    // During a fade the input before the current one keeps running too, so both pictures stay
    // live. For output 0 of three inputs that is index 2. Repeating this on each pass also covers
    // an output changed from outside.
    activateInputs(at(output()), transitioning ? at(output() + n - 1) : nullptr);
    // If either picture is missing, the fade is skipped and the current one is drawn alone.
    if (transitioning && fade >= 0.01 && drawableFrame(previousFrame) && drawableFrame(current)) {
        // The share of the fade that has passed: 4.25 seconds with Length 4 and a fade of 1 give
        // 0.25.
        transitionProgress = static_cast<float>(std::clamp((elapsed - len) / fade, 0.0, 1.0));
        drawCrossfade(previousFrame, current, transitionProgress);
    } else if (drawableFrame(current)) {
        current->draw(0, 0);
    }
    canvas->end();
}

// The source just unplugged may be paused, and activateInputs no longer reaches it, so it is set
// running here.
void SwitcherShader::inputDisconnected() { releaseSources(false); }

void SwitcherShader::drawSettings() {
    CommonViews::Checkbox(beatMode);
    // Only the controls of the chosen way of switching are offered.
    if (beatMode->boolValue.load()) {
        CommonViews::IntParameterSlider(beatsPerSwitch);
    } else {
        CommonViews::ParameterSlider(length, nullptr);
        CommonViews::ParameterSlider(transitionDuration, nullptr);
    }
}

// ---- Stage and CircleMix -------------------------------------------------------------------------

StageShader::StageShader(ShaderSettings* settings)
    : Shader(settings),
      x(requiredParameter(settings, "X")),
      y(requiredParameter(settings, "Y")),
      scale(requiredParameter(settings, "Scale")),
      rotation(requiredParameter(settings, "Rotation")),
      alpha(requiredParameter(settings, "Alpha")) {}

// Stretches the main picture over the canvas, then lays the second one on top with its own
// position, scale, rotation and alpha. No program is involved, so the transform and the draw
// colour do all the work.
void StageShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    ofClear(0, 0, 0, 0);
    const float cw = canvas->getWidth(), ch = canvas->getHeight();
    frame->draw(0, 0, cw, ch);
    auto start = inputSource(1);
    auto second = start ? start->frame() : nullptr;
    if (second && second->isAllocated()) {
        // Saved and restored around the overlay, so its transform and alpha don't reach later
        // drawing.
        ofPushMatrix();
        ofPushStyle();
        const float sw = second->getWidth() * scale->value.load();
        const float sh = second->getHeight() * scale->value.load();
        // Moves the origin to the point where the overlay's centre goes. "Y" counts upwards while
        // the canvas counts downwards, so 0.25 on a height of 1080 lands at 810.
        ofTranslate(cw * x->value.load(), (1.0f - y->value.load()) * ch, 0);
        // The parameter is in radians and the call takes degrees: 1.5707963 becomes about 90.
        if (const float radians = rotation->value.load(); radians != 0.0f)
            ofRotateZDeg(static_cast<float>(static_cast<double>(radians) * 180.0 / 3.14159265358979323846));
        ofSetColor(255, 255, 255, static_cast<int>(alpha->value.load() * 255.0f));
        // Drawn from minus half its size, so it is centred on the moved origin and both scale and
        // turn about its own middle.
        second->draw(-sw / 2, -sh / 2, sw, sh);
        ofPopStyle();
        ofPopMatrix();
    }
    canvas->end();
}

void StageShader::drawSettings() {
    ShaderSettings* s = shaderSettings.get();
    CommonViews::Title("Stage", true);
    // The shader id in the widget's label keeps the controls of several such nodes apart.
    CommonViews::Position2D("Position", "Position##" + shaderId, x, y, tableOscillatorOf(s, x), tableOscillatorOf(s, y), 0.5625f);
    for (const auto& p : {scale, rotation, alpha}) CommonViews::ParameterSlider(p, tableOscillatorOf(s, p));
}

CircleMixShader::CircleMixShader(ShaderSettings* settings)
    : Shader(settings),
      radius(requiredParameter(settings, "radius")),
      warp(requiredParameter(settings, "warp")),
      feather(requiredParameter(settings, "feather")) {}

void CircleMixShader::setup() { shader.load(shaderPath()); }

void CircleMixShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    // The plain input goes down first, before the program is bound, so it lies beneath what the
    // program draws.
    frame->draw(0, 0);
    shader.begin();
    shader.setUniformTexture("tex", frame->getTexture(), 4);
    auto second = drawableInputFrame(1);
    // Without a usable second input the frame is mixed with itself.
    shader.setUniformTexture("tex2", second ? second->getTexture() : frame->getTexture(), 5);
    shader.setUniform1f("radius", radius->value.load());
    shader.setUniform1f("warp", warp->value.load());
    shader.setUniform1f("feather", feather->value.load());
    shader.setUniform1f("time", globalTimeValue());
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void CircleMixShader::drawSettings() {
    ShaderSettings* s = shaderSettings.get();
    CommonViews::Title("CircleMix", true);
    for (const auto& p : {radius, warp, feather}) CommonViews::ParameterSlider(p, tableOscillatorOf(s, p));
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> mixerKinds() {
    using enum ParameterType;
    // Built once and kept, so the returned span stays valid. A kind that names a second class in
    // classesOf gets the settings type its constructor casts to. The other kinds list their
    // parameters here, under exactly the names their constructors ask for. Stage's "Rotation"
    // spans one full turn each way in radians, while Pie Split's runs from -360 to 360.
    static const std::vector<ShaderKind> kinds = {
        {.id = 80, .name = "Blend", .className = "Blend", .ownName = "Blend", .listings = {{ShaderCategory_Mix, 1}},
         .classes = classesOf<BlendShader, BlendSettings>(), .reducible = true},
        {.id = 74, .name = "Multi-Mix", .className = "MultiMix", .ownName = "MultiMix",
         .listings = {{ShaderCategory_Mix, 7}}, .classes = classesOf<MultiMixShader, MultiMixSettings>()},
        {.id = 78, .name = "Pie Split", .className = "PieSplit", .ownName = "PieSplit",
         .listings = {{ShaderCategory_Mix, 2}},
         .parameters = {P("Rotation", 0, -360, 360).osc(), P("Auto-Rotate", 0, -2, 2).osc()},
         .classes = classesOf<PieSplitShader>(), .reducible = true},
        // "Beat Mode" is a standard parameter, not a bool one.
        {.id = 76, .name = "Switcher", .className = "Switcher", .ownName = "Switcher",
         .listings = {{ShaderCategory_Mix, 4}},
         .parameters = {P("Output", 0, 0, 100), P("Length", 4, 0, 10), P("Transition Duration", 1, 0, 5),
                        P("Beat Mode", 0, 0, 1), P("Beats Per Switch", 1, 1, 8)},
         .classes = classesOf<SwitcherShader>()},
        // "X" and "Y" are named apart from the base's canvas position `x` and `y`.
        {.id = 156, .name = "Stage", .className = "Stage", .ownName = "Stage", .listings = {{ShaderCategory_Mix, 12}},
         .parameters = {P("X", 0.5, 0, 1).osc(), P("Y", 0.5, 0, 1).osc(), P("Scale", 1, 0, 5).osc(),
                        P("Rotation", 0, -6.2831855, 6.2831855).osc(), P("Alpha", 1, 0, 1).osc()},
         .classes = classesOf<StageShader>()},
        {.id = 151, .name = "CircleMix", .className = "CircleMix", .ownName = "CircleMix",
         .listings = {{ShaderCategory_Mix, 11}},
         .parameters = {P("radius", 0.5, 0, 1).osc(), P("warp", 1, 0, 2).osc(), P("feather", 0.1, 0, 1).osc()},
         .classes = classesOf<CircleMixShader>(), .reducible = true},
    };
    return kinds;
}
