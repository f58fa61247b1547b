#include "engine/runtime/BrowserPreviews.h"

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <algorithm>
#include <chrono>
#include <cmath>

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

// Gives the frame the size, when it has another.
void resize(ofFbo& fbo, std::pair<int, int> size) {
    if (!fbo.isAllocated() || static_cast<int>(fbo.getWidth()) != size.first ||
        static_cast<int>(fbo.getHeight()) != size.second)
        fbo.allocate(size.first, size.second, GL_RGBA, 0);
}

// A generator source drawn at the size.
std::shared_ptr<ShaderSource> makePreviewSource(const std::string& id, int type, std::pair<int, int> size) {
    auto source = std::make_shared<ShaderSource>(id, type);
    source->setup();
    if (source->outputFbo) resize(*source->outputFbo, size);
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
        entry.source = makePreviewSource(id, type, {Width, Height});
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
    scaledInputs.clear();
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

std::pair<int, int> BrowserPreviews::sizeFor(int lookWidth, int lookHeight) {
    if (lookWidth <= 0 || lookHeight <= 0) return {Width, Height};
    // The least size of the previews' proportions that covers the look, whole pixels.
    const double scale = std::min(1.0, std::max(double(lookWidth) / Width, double(lookHeight) / Height));
    return {std::clamp(int(std::ceil(Width * scale - 1e-6)), 1, Width),
            std::clamp(int(std::ceil(Height * scale - 1e-6)), 1, Height)};
}

std::shared_ptr<ofFbo> BrowserPreviews::inputFrame(Size size, Size largest) {
    std::shared_ptr<ofFbo> picture;
    if (const auto chosen = chosenSource()) {
        picture = chosen->frame();
    } else {
        // The fallback is drawn once a tick, at the largest size the tick's previews take.
        if (!plasma) plasma = makePreviewSource(PlasmaSourceId, PlasmaSourceType, largest);
        if (plasma->outputFbo) resize(*plasma->outputFbo, largest);
        renderSource(*plasma, nullptr);
        picture = plasma->outputFbo;
    }
    if (!hasTexture(picture)) return nullptr;
    const int width = static_cast<int>(picture->getWidth()), height = static_cast<int>(picture->getHeight());
    if (Size{width, height} == size) return picture;
    // Scaled once to the size: every effect preview of the tick drawn at it reads this copy.
    auto& scaled = scaledInputs[size];
    if (!scaled) scaled = std::make_shared<ofFbo>();
    resize(*scaled, size);
    if (!hasTexture(scaled)) return nullptr;
    ofkit::flush();  // the kit's pending drawing reaches the picture first
    surface::FramebufferBindingsGuard keep;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, picture->getIdDrawBuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaled->getId());
    glBlitFramebuffer(0, 0, width, height, 0, 0, size.first, size.second, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    return scaled;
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

void BrowserPreviews::draw(Entry& entry, Size size, Size largest, std::map<Size, std::shared_ptr<ofFbo>>& inputs) {
    entry.lastTurn = ++turn_;
    ++entry.drawn;
    ++drawn_;
    std::shared_ptr<ofFbo> frame;
    if (entry.isSource) {
        if (entry.source && entry.source->outputFbo) resize(*entry.source->outputFbo, size);
        if (entry.source && renderSource(*entry.source, &entry.loadAttempts)) frame = entry.source->outputFbo;
    } else if (entry.shader) {
        auto input = inputs.find(size);
        if (input == inputs.end()) input = inputs.emplace(size, inputFrame(size, largest)).first;
        frame = renderEffect(entry, input->second);
    }
    if (!frame || !frame->isAllocated()) return;
    const int width = static_cast<int>(frame->getWidth());
    const int height = static_cast<int>(frame->getHeight());
    if (width < 1 || height < 1) return;
    entry.size = {width, height};
    entry.unshared = frame;
}

void BrowserPreviews::share(Entry& entry) {
    if (!entry.unshared) return;
    SharedTextureRegistry::getInstance()->publishFramebuffer(
        entry.id, entry.unshared->getIdDrawBuffer(), entry.size.first, entry.size.second,
        entry.size != Size{Width, Height});
    entry.unshared.reset();
}

void BrowserPreviews::render() {
    if (previews.empty()) return;
    const ofkit::OwnClock clock;
    // Audio-reactive previews move with the audio analysis; while the current audio source is off
    // a stand-in beat takes its place until the previews are published.
    const SyntheticBeat beat(ofGetElapsedTimef());
    // Each preview's size from the front end's looks at it.
    const auto shown = NodeDemand::getInstance()->shownSizes();
    struct Planned {
        Entry* entry;
        Size size;
        bool urgent;  // new, or needed whole while its picture is reduced: drawn whatever the budget
        bool due;     // urgent, or not drawn in the round in progress
    };
    // A round every fifth tick at 60 ticks a second is MaxRate rounds a second, not every sixth.
    const double now = double(ofGetElapsedTimeMicros()) / 1e6, period = 1 / MaxRate - 0.5 / 60;
    if (!rateBound_ || roundAt_ < 0 || now - roundAt_ >= period || now < roundAt_) {
        // The pictures of a round not finished in time are shared as the next begins.
        for (auto& [id, entry] : previews) share(entry);
        ++round_;
        roundAt_ = now;
    }
    std::vector<Planned> order;
    order.reserve(previews.size());
    Size largest{1, 1};
    const auto sizeShown = [&](const std::string& id) {
        const auto look = shown ? shown->find(id) : std::unordered_map<std::string, std::pair<int, int>>::const_iterator{};
        return shown && look != shown->end() ? sizeFor(look->second.first, look->second.second) : Size{Width, Height};
    };
    for (auto& [id, entry] : previews) {
        const Size size = sizeShown(id);
        const bool whole = size == Size{Width, Height};
        const bool urgent = entry.lastTurn == 0 || (whole && entry.size != size);
        order.push_back({&entry, size, urgent, urgent || entry.round < round_});
        if (!entry.isSource) largest = {std::max(largest.first, size.first), std::max(largest.second, size.second)};
    }
    // The urgent ones first, then the others due from the one drawn longest ago, while the budget
    // lasts.
    std::sort(order.begin(), order.end(), [](const Planned& a, const Planned& b) {
        return a.urgent != b.urgent ? a.urgent : a.entry->lastTurn < b.entry->lastTurn;
    });
    // The scaled inputs of sizes no preview takes any more go.
    std::erase_if(scaledInputs, [&](const auto& input) {
        return std::none_of(order.begin(), order.end(), [&](const Planned& p) { return p.size == input.first; });
    });
    std::map<Size, std::shared_ptr<ofFbo>> inputs;  // this tick's, by size
    const double allowed = budget();
    bool drewAny = false;
    const uint64_t changes = changes_;
    for (const Planned& planned : order) {
        if (!planned.due) continue;
        if (!planned.urgent && drewAny && clock.seconds() >= allowed) break;
        // The frame is left undrawn; or a job run between the previews made or let go of some (the
        // entries at hand may be gone): the others wait for the next tick.
        if (engineStopping() || engineWalkCut() || changes_ != changes) break;
        draw(*planned.entry, planned.size, largest, inputs);
        planned.entry->round = round_;
        if (planned.urgent) share(*planned.entry);
        ofkit::finish();  // drawn before it counts (Shader::drawPass)
        drewAny = true;
        ofkit::GlTurn::yield();  // the front end's frames go between the previews
        engineHandOver();        // and the jobs queued meanwhile
    }
    // A round's pictures are shared together once its last is drawn: the windows draw one frame for
    // them, not one for each tick the round took.
    if (std::none_of(previews.begin(), previews.end(), [&](const auto& p) { return p.second.round < round_; }))
        for (auto& [id, entry] : previews) share(entry);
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
