#include "engine/runtime/BrowserPreviews.h"

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/audio/SyntheticBeat.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"
#include "platform/surface/SharedSurface.h"

namespace {

const char* const PlasmaSourceId = "preview_plasma_shared";

bool hasTexture(const std::shared_ptr<ofFbo>& fbo) {
    return fbo && fbo->isAllocated() && fbo->getTexture().getId() != 0;
}

void clearTo(ofFbo& fbo, float r, float g, float b, float a) {
    fbo.begin();
    ofClear(r, g, b, a);
    fbo.end();
}

void resizeToPreview(const std::shared_ptr<ofFbo>& fbo) {
    if (fbo) fbo->allocate(BrowserPreviews::Width, BrowserPreviews::Height, GL_RGBA, 0);
}

// A generator source drawn at the previews' size.
std::shared_ptr<ShaderSource> makePreviewSource(const std::string& id, int type) {
    auto source = std::make_shared<ShaderSource>(id, type);
    source->setup();
    resizeToPreview(source->outputFbo);
    return source;
}

// Loads the program again while attempts are left; true when it is loaded, or when the kind draws
// without one.
bool ensureLoaded(Shader& shader, int* loadAttempts) {
    if (shader.shader.isLoaded() || shader.drawsWithoutProgram()) return true;
    if (loadAttempts && *loadAttempts < BrowserPreviews::MaxLoadAttempts) {
        ++*loadAttempts;
        shader.shader.load(shader.shaderPath());
    }
    return shader.shader.isLoaded();
}

// The preview's values are not the user's: they leave the registries with the preview.
void releaseValues(const std::shared_ptr<Settings>& settings) {
    if (!settings) return;
    OscillationService::getInstance()->removeOscillators(settings->parameters);
    ParameterService::getInstance()->removeParameters(settings->parameters);
}

}  // namespace

BrowserPreviews* BrowserPreviews::getInstance() {
    static auto* instance = new BrowserPreviews();  // lives until the process ends
    return instance;
}

std::string BrowserPreviews::create(int type, bool isSource) {
    const std::string id = "preview_" + std::to_string(++previewCounter);
    Entry entry;
    entry.id = id;
    entry.type = type;
    entry.isSource = isSource;
    if (isSource) {
        entry.source = makePreviewSource(id, type);
    } else {
        auto shader = ShaderChainerService::getInstance()->makeShader(type, id, nlohmann::json(nullptr));
        if (!shader) return "";
        shader->allocateFbos(BrowserPreviews::Width, BrowserPreviews::Height);
        entry.shader = std::move(shader);
    }
    SharedTextureRegistry::getInstance()->registerId(id);
    previews[id] = std::move(entry);
    ++changes_;
    return id;
}

void BrowserPreviews::release(Entry& entry) {
    if (entry.shader) {
        releaseValues(entry.shader->shaderSettings);
        entry.shader->releaseFbos();
    }
    if (entry.source) {
        releaseValues(entry.source->videoSourceSettings);
        if (entry.source->shader) releaseValues(entry.source->shader->shaderSettings);
        entry.source->teardown();
    }
}

void BrowserPreviews::destroy(const std::string& id) {
    SharedTextureRegistry::getInstance()->unregisterId(id);
    auto it = previews.find(id);
    if (it == previews.end()) return;
    release(it->second);
    previews.erase(it);
    ++changes_;
}

void BrowserPreviews::destroyAll() {
    auto* registry = SharedTextureRegistry::getInstance();
    for (auto& [id, entry] : previews) {
        registry->unregisterId(id);
        release(entry);
    }
    previews.clear();
    ++changes_;
    if (plasma) {
        Entry fallback;
        fallback.source = std::move(plasma);
        release(fallback);
    }
    scaledInput.reset();
    previewCounter = 0;
}

void BrowserPreviews::setPreviewSourceId(const std::string& id) {
    std::lock_guard<std::mutex> lock(sourceIdMutex);
    sourceId_ = id;
}

std::vector<BrowserPreviews::Kind> BrowserPreviews::kinds() const {
    std::vector<Kind> list;
    list.reserve(previews.size());
    for (const auto& [id, entry] : previews) list.push_back({id, entry.type, entry.isSource});
    return list;
}

std::string BrowserPreviews::previewSourceId() const {
    std::lock_guard<std::mutex> lock(sourceIdMutex);
    return sourceId_;
}

std::shared_ptr<VideoSource> BrowserPreviews::chosenSource() {
    const auto sources = VideoSourceService::getInstance()->allVideoSources();
    auto usable = [](const std::shared_ptr<VideoSource>& source) {
        if (!source || !source->active.load()) return false;
        auto frame = source->frame();
        return frame && frame->isAllocated() && frame->getWidth() > 0;
    };
    if (const std::string chosen = previewSourceId(); !chosen.empty()) {
        for (const auto& source : sources) {
            if (source->id() != chosen) continue;
            if (usable(source)) return source;
            break;
        }
    }
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        if (usable(*it)) return *it;
    return nullptr;
}

std::string BrowserPreviews::inputSourceId() {
    const bool effects =
        std::any_of(previews.begin(), previews.end(), [](const auto& preview) { return !preview.second.isSource; });
    if (!effects) return {};
    const auto source = chosenSource();
    return source ? source->id() : std::string();
}

std::shared_ptr<ofFbo> BrowserPreviews::inputFrame() {
    if (const auto chosen = chosenSource()) {
        const auto frame = chosen->frame();
        // Scaled once to the previews' size: every effect preview of the tick reads this copy.
        if (!scaledInput) {
            scaledInput = std::make_shared<ofFbo>();
            resizeToPreview(scaledInput);
        }
        if (!hasTexture(scaledInput)) return nullptr;
        ofkit::flush();  // the kit's pending drawing reaches the source's frame first
        surface::FramebufferBindingsGuard keep;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->getIdDrawBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledInput->getId());
        glBlitFramebuffer(0, 0, static_cast<GLint>(frame->getWidth()), static_cast<GLint>(frame->getHeight()), 0, 0,
                          Width, Height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        return scaledInput;
    }
    if (!plasma) plasma = makePreviewSource(PlasmaSourceId, PlasmaSourceType);
    renderSource(*plasma, nullptr);
    return plasma->outputFbo;
}

bool BrowserPreviews::renderSource(ShaderSource& source, int* loadAttempts) {
    const auto& generator = source.shader;
    const auto& output = source.outputFbo;
    if (!generator || !output || !output->isAllocated()) return false;
    if (!ensureLoaded(*generator, loadAttempts)) return false;
    return hasTexture(output) && source.drawGenerator();
}

std::shared_ptr<ofFbo> BrowserPreviews::renderEffect(Entry& entry, const std::shared_ptr<ofFbo>& input) {
    Shader& shader = *entry.shader;
    const auto& target = shader.output;
    const bool loaded = ensureLoaded(shader, &entry.loadAttempts);
    if (loaded && input && input->isAllocated() && hasTexture(target)) {
        const int width = static_cast<int>(input->getWidth());
        const int height = static_cast<int>(input->getHeight());
        if (static_cast<int>(target->getWidth()) != width || static_cast<int>(target->getHeight()) != height)
            target->allocate(width, height, GL_RGBA, 0);
        clearTo(*target, 0, 0, 0, 255);
        shader.shade(input, target);
        if (auto frame = shader.frame(); frame && frame->isAllocated()) return frame;
    }
    if (!hasTexture(target)) return nullptr;
    clearTo(*target, 38, 38, 38, 255);  // the fallback grey
    return target;
}

void BrowserPreviews::draw(Entry& entry, std::shared_ptr<ofFbo>& input, bool& inputTaken) {
    entry.lastTurn = ++turn_;
    ++entry.drawn;
    ++drawn_;
    std::shared_ptr<ofFbo> frame;
    if (entry.isSource) {
        if (entry.source && renderSource(*entry.source, &entry.loadAttempts)) frame = entry.source->outputFbo;
    } else if (entry.shader) {
        if (!inputTaken) {
            input = inputFrame();
            inputTaken = true;
        }
        frame = renderEffect(entry, input);
    }
    if (!frame || !frame->isAllocated()) return;
    const int width = static_cast<int>(frame->getWidth());
    const int height = static_cast<int>(frame->getHeight());
    if (width > 0 && height > 0)
        SharedTextureRegistry::getInstance()->publishFramebuffer(entry.id, frame->getIdDrawBuffer(), width, height);
}

void BrowserPreviews::render() {
    if (previews.empty()) return;
    const ofkit::OwnClock clock;
    // Audio-reactive previews move with the audio analysis; while the current audio source is off
    // a stand-in beat takes its place until the previews are published.
    const SyntheticBeat beat(ofGetElapsedTimef());
    std::shared_ptr<ofFbo> input;
    bool inputTaken = false;
    // New previews first, then the others from the one drawn longest ago, while the budget lasts.
    std::vector<Entry*> order;
    order.reserve(previews.size());
    for (auto& [id, entry] : previews) order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->lastTurn < b->lastTurn; });
    const double allowed = budget();
    bool drewAny = false;
    const uint64_t changes = changes_;
    for (Entry* entry : order) {
        if (entry->lastTurn != 0 && drewAny && clock.seconds() >= allowed) break;
        // The frame is left undrawn; or a job run between the previews made or let go of some (the
        // entries at hand may be gone): the others wait for the next tick.
        if (engineStopping() || engineWalkCut() || changes_ != changes) break;
        draw(*entry, input, inputTaken);
        ofkit::finish();  // drawn before it counts (Shader::drawPass)
        drewAny = true;
        ofkit::GlTurn::yield();  // the front end's frames go between the previews
        engineHandOver();        // and the jobs queued meanwhile
    }
    NodeDemand::getInstance()->noteTurnWork(clock.seconds());
}

double BrowserPreviews::budget() const {
    if (fixedBudget_) return *fixedBudget_;
    return NodeDemand::getInstance()->turnSecondsLeft();
}

uint64_t BrowserPreviews::drawnCount(const std::string& id) const {
    auto it = previews.find(id);
    return it == previews.end() ? 0 : it->second.drawn;
}
