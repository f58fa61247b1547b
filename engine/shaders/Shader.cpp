#include "engine/shaders/Shader.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/ScratchFrames.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/ProgramFacts.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/tilebrowser/UiLayoutState.h"
#include "platform/kit/GlTurn.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"
#include "platform/surface/SharedSurface.h"

int nodeColorIndex(const std::string& settingsName) {
    int32_t sum = 0;
    for (char c : settingsName) sum += static_cast<int8_t>(c);
    int index = sum % 8;
    return index < 0 ? index + 8 : index;
}

Shader::Shader(ShaderSettings* settings)
    : shaderSettings(settings),
      shaderId(settings ? settings->shaderId : std::string()),
      output(std::make_shared<ofFbo>()),
      creationTime(static_cast<uint32_t>(std::time(nullptr))) {
    color = NodeColorPalette[static_cast<size_t>(nodeColorIndex(settings ? settings->name : std::string()))];
}

Shader::~Shader() = default;

std::string Shader::name() { return shaderTypeName(type()); }

std::shared_ptr<Settings> Shader::settings() { return shaderSettings; }

std::shared_ptr<ofFbo> Shader::inputFrame() {
    if (inputs.empty()) return nullptr;
    const auto& connection = inputs.begin()->second;
    if (!connection || !connection->start) return nullptr;
    return connection->start->frame();
}

std::shared_ptr<VideoSourceSettings> Shader::sourceSettings() {
    if (auto source = findUpstreamOfType(ConnectableType_Source)) return source->sourceSettings();
    return VideoSourceSettings::makeDefault();
}

bool Shader::supportsAuxOutput() {
    const int t = type();
    return t == ShaderTypeFeedback || t == ShaderTypeColorMask || t == ShaderTypeLumaMask;
}

std::string Shader::imguiLabel() { return formatString("%s##%s", name().c_str(), shaderId.c_str()); }

void Shader::drawOptionalSettings() { drawOptionalShaders(optionalShaders); }

void Shader::drawOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list) {
    if (!ImGui::CollapsingHeader("Extra Settings")) return;
    for (const auto& optional : list) {
        if (!optional) continue;
        const bool open = ImGui::CollapsingHeader(optional->imguiLabel().c_str());
        optional->setOptionalEnabled(open);
        if (open) optional->drawSettings();
    }
}

void Shader::drawPreview(float scale) {
    if (!output || !output->isAllocated()) return;
    const float width = 2000.0f / scale;
    const float height = 1125.0f / scale;
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(output->getTexture().getId())),
                 ImVec2(width, height), ImVec2(0, 0), ImVec2(1, 1));
}

void Shader::drawPreviewSized(float boxWidth, float boxHeight) {
    if (!output || !output->isAllocated()) return;
    const float w = output->getWidth();
    const float h = output->getHeight();
    if (w <= 0 || h <= 0) return;
    const float aspect = w / h;
    ImVec2 size = aspect > boxWidth / boxHeight ? ImVec2(boxWidth, boxWidth / aspect) : ImVec2(boxHeight * aspect, boxHeight);
    ImVec2 cursor = ImGui::GetCursorScreenPos();
    ImVec2 topLeft(cursor.x + (boxWidth - size.x) / 2, cursor.y + (boxHeight - size.y) / 2);
    ImGui::GetWindowDrawList()->AddImage(
        reinterpret_cast<ImTextureID>(static_cast<intptr_t>(output->getTexture().getId())), topLeft,
        ImVec2(topLeft.x + size.x, topLeft.y + size.y));
}

void Shader::allocateFbos(int width, int height) { output->allocate(width, height, GL_RGBA); }

void Shader::clearOutput() {
    // Transparent black: one clear sets every pixel, whatever was drawn before.
    output->begin();
    ofClear(0, 0, 0, 0);
    output->end();
    // Pictures drawn later are tinted by the drawing colour: leave it white.
    ofSetColor(255, 255, 255, 255);
    ++frameCounter;
}

bool Shader::programWritesOnlyOpaque() {
    if (!shader.isLoaded()) return false;  // the kit's own program draws the input as it is
    if (!opaqueProgramKnown || opaqueProgramSource != customFragmentSource) {
        opaqueProgramKnown = true;
        opaqueProgramSource = customFragmentSource;
        // A vertex stage of the kind's own may place the picture anywhere.
        std::error_code error;
        const bool ownVertex = std::filesystem::exists(ofToDataPath(shaderPath() + ".vert"), error);
        opaqueProgram = !ownVertex && writesOnlyOpaque(fragmentSource());
    }
    return opaqueProgram;
}

void Shader::releaseFbos() {
    if (output) output->clear();
    for (const auto& optional : optionalShaders)
        if (optional) optional->releaseFbos();
}

void Shader::rebuild() {
    // The next pass makes the output again at the new size.
    if (output) output->clear();
    outputReduced = false;
    setup();
    if (customFragmentSource.empty()) return;
    // setup reloaded the program from its files: apply the user's edited source again.
    const std::string edited = customFragmentSource;
    if (!setFragmentSource(edited)) {
        logFormatted("Edited source of %s no longer compiles; using the program from its files", imguiLabel().c_str());
        customFragmentSource.clear();
    }
}

void Shader::setAudioUniform(const float* values, size_t count) {
    if (!values || count == 0) return;
    shader.setUniform1fv("audio", values, static_cast<int>(std::min<size_t>(count, 256)));
}

nlohmann::json Shader::serialize() {
    nlohmann::json j = shaderSettings ? shaderSettings->serialize() : nlohmann::json::object();
    j["shaderType"] = type();
    j["shaderId"] = shaderSettings ? shaderSettings->shaderId : shaderId;
    if (shaderSettings) {
        if (auto layout = UiLayoutState::getInstance()->nodeLayoutForId(shaderId)) {
            shaderSettings->x->setValue(layout->x);
            shaderSettings->y->setValue(layout->y);
        }
        j["x"] = shaderSettings->x->value.load();
        j["y"] = shaderSettings->y->value.load();
    }
    if (!optionalShaders.empty()) {
        auto list = nlohmann::json::array();
        for (const auto& optional : optionalShaders) {
            if (!optional) continue;
            list.push_back({{"type", optional->type()},
                            {"enabled", optional->optionalEnabled},
                            {"settings", optional->shaderSettings ? optional->shaderSettings->serialize()
                                                                  : nlohmann::json::object()}});
        }
        j["optionalShaders"] = std::move(list);
    }
    return j;
}

void releaseShaderValues(Shader& shader) {
    if (!shader.shaderSettings) return;
    const auto& list = shader.shaderSettings->parameters;
    OscillationService::getInstance()->removeOscillators(list);
    ParameterService::getInstance()->removeParameters(list);
    for (const auto& optional : shader.optionalShaders)
        if (optional) releaseShaderValues(*optional);
}

void Shader::createOptionalShaders() {
    if (isOptional || !optionalShaders.empty()) return;
    for (int optionalType : OptionalShaderTypes) {
        auto optional = makeOptionalEffectOfKind(optionalType, generateUUID(), nlohmann::json(0));
        if (!optional) continue;  // a kind that is not built yet
        optionalShaders.push_back(std::move(optional));
    }
}

void Shader::runOptionalShaders() { runOptionalShaders(optionalShaders, output); }

void Shader::setOptionalEnabled(bool on) {
    optionalEnabled = on;
    if (!on && isSetUp) releaseResources();
}

void Shader::prepareForUse() {
    if (isSetUp) return;
    isSetUp = true;
    setup();
}

void Shader::releaseResources() {
    shader.unload();
    releaseFbos();
    isSetUp = false;
}

void Shader::runOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list, const std::shared_ptr<ofFbo>& frame) {
    if (!frame || !frame->isAllocated()) return;
    std::shared_ptr<ofFbo> scratch;
    for (const auto& optional : list) {
        if (!optional) continue;
        if (!optional->optionalEnabled) {
            if (optional->isSetUp) optional->releaseResources();
            continue;
        }
        optional->prepareForUse();
        if (!scratch)
            scratch = ScratchFrames::shared().take(static_cast<int>(frame->getWidth()), static_cast<int>(frame->getHeight()));
        if (!scratch) return;
        if (optional->canvasCoverage(*frame, *scratch) == Coverage::partial) {
            scratch->begin();
            ofClear(0, 0, 0, 0);
            scratch->end();
        }
        optional->shade(frame, scratch);
        // A copy, not a blend: blending over the frame would square a translucent alpha. It sets
        // every pixel, so nothing is cleared first.
        ofPushStyle();
        ofDisableAlphaBlending();
        frame->begin();
        scratch->draw(0, 0, frame->getWidth(), frame->getHeight());
        frame->end();
        ofPopStyle();
    }
}

void Shader::loadOptionalShaders(const nlohmann::json& nodeJson) { loadOptionalShaders(optionalShaders, nodeJson); }

void Shader::loadOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list, const nlohmann::json& nodeJson) {
    if (!nodeJson.is_object()) return;
    auto it = nodeJson.find("optionalShaders");
    if (it == nodeJson.end() || !it->is_array()) return;
    const auto& array = *it;
    // An element names its effect by "type" (chains leave out kinds that are not built, so
    // positions differ between builds); an element without a type is taken by position.
    std::vector<bool> taken(list.size(), false);
    for (size_t i = 0; i < array.size(); ++i) {
        const auto& element = array[i];
        if (!element.is_object()) continue;
        size_t target = list.size();
        const auto type = element.find("type");
        if (type != element.end() && type->is_number()) {
            for (size_t k = 0; k < list.size() && target == list.size(); ++k)
                if (list[k] && !taken[k] && list[k]->type() == type->get<int>()) target = k;
        } else if (i < list.size()) {
            target = i;
        }
        if (target == list.size() || !list[target]) continue;
        taken[target] = true;
        const auto& effect = list[target];
        if (element.contains("enabled")) effect->setOptionalEnabled(element.at("enabled").get<bool>());
        if (element.contains("settings") && effect->shaderSettings) effect->shaderSettings->deserialize(element.at("settings"));
    }
}

bool anyOptionalEnabled(const std::vector<std::shared_ptr<Shader>>& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& optional) { return optional && optional->optionalEnabled; });
}

bool Shader::mayDrawReduced() {
    const ShaderKind* kind = findShaderKind(type());
    return kind && kind->reducible && !anyOptionalEnabled(optionalShaders);
}

std::shared_ptr<ofFbo> Shader::fitOutput(const std::shared_ptr<ofFbo>& frame, bool whole) {
    auto* layout = LayoutStateService::getInstance();
    const int fullWidth = static_cast<int>(layout->outputWidth());
    const int fullHeight = static_cast<int>(layout->outputHeight());
    const auto [width, height] =
        whole ? std::make_pair(fullWidth, fullHeight) : NodeDemand::getInstance()->frameSize(*this, fullWidth, fullHeight);
    const bool reduced = width != fullWidth || height != fullHeight;
    // The output is made at the first pass, at the size planned for it.
    const bool unmade = !output->isAllocated();
    // A node never reduced keeps the frame it was given.
    if (!reduced && !outputReduced && !unmade) return frame;
    if (unmade || static_cast<int>(output->getWidth()) != width || static_cast<int>(output->getHeight()) != height)
        output->allocate(width, height, GL_RGBA);
    outputReduced = reduced;
    if (!reduced || (static_cast<int>(frame->getWidth()) == width && static_cast<int>(frame->getHeight()) == height))
        return frame;
    // Passes draw their input at its own size: hand them the input scaled to the output.
    auto scaled = ScratchFrames::shared().take(width, height);
    if (!drawableFrame(scaled)) return frame;
    // A copy over every pixel: nothing to clear first.
    ofPushStyle();
    ofDisableAlphaBlending();
    scaled->begin();
    frame->draw(0, 0, static_cast<float>(width), static_cast<float>(height));
    scaled->end();
    ofPopStyle();
    return scaled;
}

namespace {
// One level deeper in a walk for the scope's life.
struct Deeper {
    int& d;
    explicit Deeper(int& d) : d(d) { ++d; }
    ~Deeper() { --d; }
};
}  // namespace

bool Shader::behindPlan() {
    if (!outputReduced || !drawableFrame(output)) return false;
    auto* layout = LayoutStateService::getInstance();
    const auto [width, height] = NodeDemand::getInstance()->frameSize(
        *this, static_cast<int>(layout->outputWidth()), static_cast<int>(layout->outputHeight()));
    return width > static_cast<int>(output->getWidth()) || height > static_cast<int>(output->getHeight());
}

void Shader::catchUpInputs() {
    // Mixers reading each other in a loop catch up only as deep as any real graph goes.
    static thread_local int depth = 0;
    constexpr int MaxDepth = 64;
    if (depth >= MaxDepth) return;
    const Deeper deeper(depth);
    // The cables as they are now (a pass drawn below may hand over to jobs that change them).
    std::vector<std::pair<int, std::shared_ptr<Connection>>> cables(inputs.begin(), inputs.end());
    for (const auto& [slot, cable] : cables) {
        if (engineWalkCut()) return;
        if (slot == 0 || !cable) continue;
        auto input = std::dynamic_pointer_cast<Shader>(cable->start);
        if (!input || !input->behindPlan()) continue;
        // The stale part of the input's chain, drawn from the top down (its first input is drawn
        // before it on its own walk, so only these lag).
        std::vector<std::shared_ptr<Shader>> stale{input};
        for (int steps = 0; steps < MaxDepth; ++steps) {
            auto above = std::dynamic_pointer_cast<Shader>(stale.back()->inputSource(0));
            if (!above || !above->behindPlan()) break;
            stale.push_back(std::move(above));
        }
        for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
            auto given = (*it)->drawableInputFrame(0);
            if (!given || !(*it)->drawPass(given, false)) break;
        }
    }
}

bool Shader::drawPass(const std::shared_ptr<ofFbo>& given, bool whole) {
    // Passes drawn inside this one (inputs caught up, strands drawn in its pass) hand over nothing:
    // the jobs wait for the end of the outermost pass.
    static thread_local int inPass = 0;
    const Deeper deeper(inPass);
    catchUpInputs();
    if (engineWalkCut()) return false;  // a job reshaped the graph: the tick's walk ends
    const ofkit::OwnClock clock;  // what the pass costs (the turns are planned by it)
    const std::shared_ptr<ofFbo> frame = fitOutput(given, whole);
    if (!drawableFrame(output)) return false;
    const bool bypass = bypassed.load(std::memory_order_relaxed);
    const bool shades = !bypass && (!sourceInactive || alwaysShade());
    // The output is cleared only where the pass may leave a pixel as it was or blend over it; a
    // bypass copies its input over the whole output.
    const bool sameSize = frame->getWidth() == output->getWidth() && frame->getHeight() == output->getHeight();
    const bool covered = bypass ? sameSize : shades && canvasCoverage(*frame, *output) != Coverage::partial;
    if (covered) {
        ofSetColor(255, 255, 255, 255);
        ++frameCounter;
    } else {
        clearOutput();
    }
    if (shaderSettings) {
        auto* parameters = ParameterService::getInstance();
        for (const auto& parameter : shaderSettings->parameters) parameters->markParameterInUse(parameter);
    }
    if (bypass) {
        // A bypassed node hands its input on as it is: copied, not blended over the cleared output
        // (blending would multiply a translucent picture's colour by its alpha and square the alpha).
        ofPushStyle();
        ofDisableAlphaBlending();
        output->begin();
        frame->draw(0, 0);
        output->end();
        ofPopStyle();
    } else if (shades) {
        shade(frame, output);
    }
    runOptionalShaders();
    // Drawn before it counts: what the pass cost is measured, and the hand-over comes after it.
    ofkit::finish();
    NodeDemand::getInstance()->notePass(*this, clock.seconds());
    ofkit::GlTurn::yield();  // the front end's frames go between the passes
    if (inPass == 1) engineHandOver();  // and the jobs queued meanwhile
    return true;
}

void Shader::traverseFrame(const std::shared_ptr<ofFbo>& frame) { traverse(frame, false, nullptr); }

bool Shader::borrowOutput() {
    auto* layout = LayoutStateService::getInstance();
    auto lent = ScratchFrames::shared().take(static_cast<int>(layout->outputWidth()), static_cast<int>(layout->outputHeight()));
    if (!drawableFrame(lent)) return false;
    ownOutput = std::exchange(output, std::move(lent));
    return true;
}

void Shader::keepReducedCopy(int divisor) {
    const int fullWidth = static_cast<int>(output->getWidth());
    const int fullHeight = static_cast<int>(output->getHeight());
    const int width = std::max(1, fullWidth / divisor), height = std::max(1, fullHeight / divisor);
    if (!ownOutput->isAllocated() || static_cast<int>(ownOutput->getWidth()) != width ||
        static_cast<int>(ownOutput->getHeight()) != height)
        ownOutput->allocate(width, height, GL_RGBA);
    if (!drawableFrame(ownOutput)) return;
    ofkit::flush();  // the pass's pending drawing reaches the lent frame first
    // Scaled as the shared-texture registry scales a whole picture for small cards, so the cards
    // show the same pixels whichever frame they are copied from.
    surface::FramebufferBindingsGuard keep;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output->getIdDrawBuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ownOutput->getId());
    glBlitFramebuffer(0, 0, fullWidth, fullHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void Shader::keepOnlyReducedCopy(int divisor) {
    if (divisor <= 1 || ownOutput || outputReduced || !drawableFrame(output)) return;
    ownOutput = std::make_shared<ofFbo>();
    keepReducedCopy(divisor);
    if (ownOutput->isAllocated()) {
        output = std::move(ownOutput);
        outputReduced = true;
    }
    ownOutput.reset();
}

void Shader::returnLoan() {
    if (!ownOutput) return;
    output = std::move(ownOutput);
    ownOutput.reset();
    auto* layout = LayoutStateService::getInstance();
    outputReduced = output->isAllocated() && (static_cast<int>(output->getWidth()) != static_cast<int>(layout->outputWidth()) ||
                                              static_cast<int>(output->getHeight()) != static_cast<int>(layout->outputHeight()));
}

namespace {
// Hands the frame a walk was given back to the node that lent it, once the walk's pass is done
// with it (or the walk ends without a pass).
class LoanReturn {
public:
    LoanReturn(std::shared_ptr<ofFbo>& given, Shader* lender, void (Shader::*giveBack)())
        : given(given), lender(lender), giveBack(giveBack) {}
    ~LoanReturn() { done(); }
    LoanReturn(const LoanReturn&) = delete;
    LoanReturn& operator=(const LoanReturn&) = delete;
    void done() {
        given.reset();
        if (lender) (lender->*giveBack)();
        lender = nullptr;
    }

private:
    std::shared_ptr<ofFbo>& given;
    Shader* lender;
    void (Shader::*giveBack)();
};
}  // namespace

void Shader::traverse(std::shared_ptr<ofFbo> given, bool paused, Shader* lender) {
    LoanReturn loan(given, lender, &Shader::returnLoan);
    // A stopping engine leaves the rest of its frame undrawn, and so does a job that reshaped the
    // graph at a hand-over (the next tick plans afresh).
    if (engineStopping() || engineWalkCut()) return;
    // A paused node draws no pass, nor does any node below it: they keep their last pictures. The
    // walk goes on only to draw a picture one of them drew reduced (seen only small) once more at
    // full size, from the input at hand, in the tick that finds it paused: whoever looks at the
    // paused picture whole later finds it sharp.
    paused = paused || !active.load(std::memory_order_relaxed);
    // Nobody needs this picture this tick: it keeps its last one, and the walk goes on below it
    // only to nodes drawn in turn, which read the picture it holds.
    auto* demand = NodeDemand::getInstance();
    const bool skipped = !paused && !demand->isNeeded(*this);
    if (skipped && !demand->leadsToTurn(*this)) return;
    // Chains are trees, but a strand rendered from inside a node (an auxiliary strand) may lead
    // back into a chain that is being drawn: the walk never goes deeper than any real graph.
    static thread_local int depth = 0;
    constexpr int MaxDepth = 512;
    if (depth >= MaxDepth) {
        ofLogWarning("Shader") << "The chain below " << shaderId << " loops; it is drawn only " << MaxDepth << " deep";
        return;
    }
    const Deeper deeper(depth);
    // The output may not be made yet: the pass makes it. A node not drawn hands on what it holds
    // (a node drawn in turn below it draws only from a frame that serves).
    if (!skipped && !drawableFrame(given)) return;
    const bool drawn = !skipped && (!paused || outputReduced);
    // Seen only small and read only by the walk below: drawn whole into a lent frame, of which the
    // node keeps a reduced copy.
    const int kept = drawn && !paused ? demand->keptDivisor(*this) : 1;
    const bool lent = kept > 1 && borrowOutput();
    if (drawn && !drawPass(given, paused || lent)) {
        returnLoan();
        return;
    }
    loan.done();  // this pass no longer reads the frame it was given
    // The jobs run after the pass reshaped the graph (this node may be gone): the walk ends here,
    // the node keeping the picture it had.
    if (engineWalkCut()) {
        returnLoan();
        return;
    }
    if (lent) keepReducedCopy(kept);
    std::vector<std::shared_ptr<Shader>> children;
    for (const auto& [slot, list] : outputs)
        for (const auto& connection : list)
            if (connection && connection->inputSlot == 0 && connection->outputSlot == 0)
                if (auto child = std::dynamic_pointer_cast<Shader>(connection->end)) children.push_back(std::move(child));
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->sourceInactive = sourceInactive;
        // The last node below takes the lent frame back to the pool as soon as its pass is done.
        const bool last = i + 1 == children.size();
        children[i]->traverse(output, paused, lent && last ? this : nullptr);
    }
    returnLoan();
    if (drawn && !paused && feedbackDestination && feedbackDestination->isAssigned() && feedbackDestination->recording)
        feedbackDestination->pushFrame(output);
    if (drawn) ++frameCounter;
}
