// The bridge's lists of the graph and of the catalogues, the records they are made of with their
// release functions, and the favourite and optional post-effect toggles. The lists are copied
// from the live services under the engine-state lock.
#include <array>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofLog.h"

using bridge::copyString;

namespace {

// Favourite keys of the plain source kinds are 1000 plus their source type.
constexpr int PlainSourceFavoriteBase = 1000;

// One row of the fixed list behind vlr_get_available_non_shader_sources. The texts are string
// literals that nobody frees, so that function hands out heap copies of them.
struct PlainSourceKind {
    const char* name;
    const char* icon;
    int sourceType;
};

// The order of the rows is the order in which the front end receives them. The array goes straight
// into makeList, so a new row needs no other change here than its own line.
constexpr std::array<PlainSourceKind, 4> PlainSourceKinds = {{
    {"Text", "textformat", VideoSource_Text},
    {"Icon", "face.smiling", VideoSource_Icon},
    {"Image", "photo", VideoSource_Image},
    {"Webcam", "web.camera", VideoSource_Webcam},
}};

// The shader types of the generators offered as sources: they are listed by the source browser
// only, never among the effects.
const std::set<int>& generatorShaderTypes() {
    // Built at the first call and kept for the life of the process; C++ guarantees that concurrent
    // first callers get one finished set. A source type offered only later would not be picked up.
    static const std::set<int> types = [] {
        std::set<int> result;
        for (int sourceType : offeredShaderSourceTypes()) result.insert(shaderTypeForSourceType(sourceType));
        return result;
    }();
    return types;
}

// A missing parameter counts as position 0, so a node without coordinates is still listed.
float positionOf(const std::shared_ptr<Parameter>& parameter) { return parameter ? parameter->value.load() : 0.0f; }

// The node whose settings carry the settings id: shaders first, then sources; "" for none.
std::string ownerOf(const std::string& settingsId) {
    // Compares the id of the settings, not of the node, because a parameter only knows the
    // settings it belongs to. The search walks the live nodes each time, so callers must keep the
    // graph from changing meanwhile, as vlr_get_active_oscillators does with the engine-state
    // lock.
    for (const auto& shader : ShaderChainerService::getInstance()->allShaders())
        if (auto settings = shader->settings(); settings && settings->id == settingsId) return shader->id();
    for (const auto& source : VideoSourceService::getInstance()->allVideoSources())
        if (auto settings = source->settings(); settings && settings->id == settingsId) return source->id();
    return "";
}

VLRParameterInfo* parameterList(const std::shared_ptr<Settings>& settings, int* outCount, bool withOptions) {
    // Returns without touching outCount, so the exported callers set it to 0 before they get here.
    if (!settings) return nullptr;
    return bridge::makeList<VLRParameterInfo>(settings->parameters, outCount,
                                              [&](VLRParameterInfo& info, const std::shared_ptr<Parameter>& parameter) {
                                                  // An empty entry leaves its record zero-filled but
                                                  // still counted, so record i always stands for
                                                  // parameter i of the settings. Releasing such a
                                                  // record is harmless, because free ignores null
                                                  // pointers.
                                                  if (parameter) bridge::fillParameterInfo(info, parameter, withOptions);
                                              });
}

// Must release every heap field that fillParameterInfo sets: a new string field there needs a
// matching line here. Fields that were left out, such as the driver name of a parameter without a
// driver, are null and cost nothing.
void freeParameterInfo(VLRParameterInfo& info) {
    std::free(info.id);
    std::free(info.name);
    std::free(info.stringValue);
    std::free(info.driverName);
    std::free(info.midiDescriptor);
    if (info.options) {
        // The options are two levels deep: with three options, three strings are freed and then
        // the array that held their pointers. The count in the record must therefore still be the
        // one that fillParameterInfo stored.
        for (int i = 0; i < info.optionCount; ++i) std::free(info.options[i]);
        std::free(info.options);
    }
}

}  // namespace

namespace bridge {

// Takes no lock, so the caller must hold the engine-state lock while it looks up the node and uses
// its settings. Sources are asked first; a shader is looked up only when no source has the id.
std::shared_ptr<Connectable> findConnectable(const char* id) {
    if (!id) return nullptr;
    if (auto source = VideoSourceService::getInstance()->videoSourceForId(id)) return source;
    return ShaderChainerService::getInstance()->shaderForId(id);
}

std::optional<std::vector<std::shared_ptr<Shader>>> findOptionalShaders(const char* id) {
    if (!id) return std::nullopt;
    // Taken here although callers such as vlr_get_optional_shaders already hold one, so
    // EngineStateLock has to allow nesting on the same thread.
    EngineStateLock lock;
    // The result is a copy of the list, but its pointers still lead to the live shaders: adding to
    // the copy changes nothing in the graph, while switching a shader through it does. A node
    // without post-effects gives an empty list, which differs from the missing value for an
    // unknown id.
    if (auto shader = ShaderChainerService::getInstance()->shaderForId(id)) return shader->optionalShaders;
    if (auto source = VideoSourceService::getInstance()->videoSourceForId(id)) return source->optionalShaders;
    return std::nullopt;
}

char** copyStringArray(const std::vector<std::string>& texts, int* outCount) {
    // The record type is itself a char pointer, so the slot is taken by reference to write into
    // the array. An empty list gives null with the count 0, not an empty array.
    return makeList<char*>(texts, outCount, [](char*& slot, const std::string& text) { slot = copyString(text); });
}

// Expects a parameter that is not null and a zero-filled record, as makeList provides: whatever is
// not set here, such as hasOscillator, hasDriver or the optional strings, keeps its zero. Every
// text is a heap copy that vlr_free_parameter_infos releases later.
void fillParameterInfo(VLRParameterInfo& info, const std::shared_ptr<Parameter>& parameter, bool withOptions) {
    Parameter& p = *parameter;
    info.id = copyString(p.paramId);
    info.name = copyString(p.name);
    info.value = p.value.load();
    info.minValue = p.min;
    info.maxValue = p.max;
    info.parameterType = static_cast<int>(p.type);
    info.intValue = p.intValue.load();
    info.boolValue = p.boolValue.load() ? 1 : 0;
    // An empty text is left as null, so the front end has to read null as "no text" here, unlike
    // the name fields, which are copied even when empty.
    if (const std::string text = p.getStringValue(); !text.empty()) info.stringValue = copyString(text);
    info.isFavorited = p.favorited.load() ? 1 : 0;
    const auto color = p.getColor();
    // Copies as many components as the parameter's colour has, so the array in the record must be
    // at least that long.
    for (size_t i = 0; i < color.size(); ++i) info.color[i] = color[i];
    info.hiddenFromNode = p.hiddenFromNode ? 1 : 0;

    auto* oscillators = OscillationService::getInstance();
    const auto oscillator = oscillators->getOscillator(parameter);
    // Null both without an oscillator and for an oscillator that is not a waveform; the record
    // then says that there is none.
    const auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(oscillator);
    // Defaults are written first, so the controls have usable figures before an oscillator exists.
    // A parameter ranging from 0 to 10 without a waveform reports frequency 1 and an output from 0
    // to 10, with hasOscillator still 0.
    info.oscillatorFrequency = 1.0f;
    info.oscillatorMinOutput = p.min;
    info.oscillatorMaxOutput = p.max;
    if (waveform) {
        info.hasOscillator = 1;
        info.oscillatorEnabled = waveform->enabled && waveform->enabled->boolValue.load() ? 1 : 0;
        // Each control is optional: a missing one keeps the default set above instead of failing
        // the whole record.
        if (waveform->frequency) info.oscillatorFrequency = waveform->frequency->value.load();
        if (waveform->minOutput) info.oscillatorMinOutput = waveform->minOutput->value.load();
        if (waveform->maxOutput) info.oscillatorMaxOutput = waveform->maxOutput->value.load();
        if (waveform->waveShape) info.oscillatorWaveShape = static_cast<int>(waveform->waveShape->value.load());
    }

    // Reported while no driver is set, and also when a driver is set but the parameter has no
    // shift or scale of its own. hasDriver tells the two cases apart.
    info.driverShift = 0.5f;
    info.driverScale = 1.0f;
    if (p.driver) {
        info.hasDriver = 1;
        info.driverName = copyString(p.driver->name);
        if (p.shift) info.driverShift = p.shift->value.load();
        if (p.scale) info.driverScale = p.scale->value.load();
    }

    // An empty descriptor is the sign for "not bound"; vlr_remove_midi_binding clears it for that
    // reason.
    if (!p.midiDescriptor.empty()) {
        info.hasMidiBinding = 1;
        info.midiDescriptor = copyString(p.midiDescriptor);
    }

    // Callers that do not ask for the labels get null options and a count of 0, which
    // freeParameterInfo accepts.
    if (withOptions) {
        int count = 0;
        info.options = copyStringArray(p.getOptions(), &count);
        info.optionCount = count;
    }

    // The pointers are cast because %p expects a void pointer. This runs once for every parameter
    // filled in, hence the verbose level.
    ofLogVerbose("Bridge", "param '%s' (id=%s): osc=%p waveOsc=%p, total_oscs=%zu", p.name.c_str(), p.paramId.c_str(),
                 static_cast<void*>(oscillator.get()), static_cast<void*>(waveform.get()),
                 oscillators->oscillators.size());
}

}  // namespace bridge

extern "C" {

// ---------------------------------------------------------------------------------------------
// The graph

VLRConnectableInfo* vlr_get_shaders(int* outCount) {
    // The lock lasts until the list is complete, because the return expression is evaluated before
    // the lock is destroyed. The front end then owns plain copies and can read them without any
    // lock.
    bridge::EngineStateLock lock;
    return bridge::makeList<VLRConnectableInfo>(
        ShaderChainerService::getInstance()->allShaders(), outCount,
        [](VLRConnectableInfo& info, const std::shared_ptr<Shader>& shader) {
            info.id = copyString(shader->id());
            info.name = copyString(shader->name());
            info.shaderTypeRaw = shader->type();
            info.connectableType = ConnectableType_Shader;
            info.inputCount = shader->inputCount();
            // A shader without settings keeps the zeroed position and is listed at 0, 0.
            if (const auto& settings = shader->shaderSettings) {
                info.posX = positionOf(settings->x);
                info.posY = positionOf(settings->y);
            }
        });
}

void vlr_free_connectable_infos(VLRConnectableInfo* infos, int count) {
    // Works only on the copies, so it needs no lock and can run after the nodes themselves are
    // gone.
    bridge::freeList(infos, count, [](VLRConnectableInfo& info) {
        std::free(info.id);
        std::free(info.name);
    });
}

VLRVideoSourceInfo* vlr_get_video_sources(int* outCount) {
    bridge::EngineStateLock lock;
    return bridge::makeList<VLRVideoSourceInfo>(VideoSourceService::getInstance()->allVideoSources(), outCount,
                                                [](VLRVideoSourceInfo& info, const std::shared_ptr<VideoSource>& source) {
                                                    info.id = copyString(source->id());
                                                    info.name = copyString(source->name());
                                                    info.sourceType = static_cast<int>(source->type);
                                                    info.inputCount = source->inputCount();
                                                    // A source carries its position itself as atomic
                                                    // values, whereas a shader keeps it as two
                                                    // parameters in its settings.
                                                    info.posX = source->x.load();
                                                    info.posY = source->y.load();
                                                });
}

void vlr_free_video_source_infos(VLRVideoSourceInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRVideoSourceInfo& info) {
        std::free(info.id);
        std::free(info.name);
    });
}

VLRConnectionInfo* vlr_get_connections(int* outCount) {
    bridge::EngineStateLock lock;
    return bridge::makeList<VLRConnectionInfo>(
        ShaderChainerService::getInstance()->allConnections(), outCount,
        [](VLRConnectionInfo& info, const std::shared_ptr<Connection>& connection) {
            info.id = copyString(connection->id);
            // A connection that lacks one end is still listed, with an empty string for that end.
            // The field is never left null for it, so the front end can compare ids without a null
            // test.
            info.startId = copyString(connection->start ? connection->start->id() : "");
            info.endId = copyString(connection->end ? connection->end->id() : "");
            info.connectionType = connection->type;
            info.inputSlot = connection->inputSlot;
            info.outputSlot = connection->outputSlot;
        });
}

void vlr_free_connection_infos(VLRConnectionInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRConnectionInfo& info) {
        std::free(info.id);
        std::free(info.startId);
        std::free(info.endId);
    });
}

// ---------------------------------------------------------------------------------------------
// Parameters

VLRParameterInfo* vlr_get_parameters(const char* connectableId, int* outCount) {
    // Set before the look-up, because the paths for an unknown node and for missing settings
    // return null without reaching makeList.
    if (outCount) *outCount = 0;
    bridge::EngineStateLock lock;
    // The look-up and the reading of the settings share one lock, so the node cannot change
    // between them. A null id is answered by findConnectable with an empty result.
    auto node = bridge::findConnectable(connectableId);
    return node ? parameterList(node->settings(), outCount, true) : nullptr;
}

VLRParameterInfo* vlr_get_optional_shader_parameters(const char* connectableId, int index, int* outCount) {
    if (outCount) *outCount = 0;
    bridge::EngineStateLock lock;
    auto list = bridge::findOptionalShaders(connectableId);
    // The negative test must come before the cast: -1 as a size_t would be a huge number. With two
    // post-effects only the indices 0 and 1 pass, and an empty slot counts as having no
    // parameters.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size() || !(*list)[index]) return nullptr;
    // Asks for no option labels, so the records of post-effects come with null options.
    return parameterList((*list)[index]->settings(), outCount, false);
}

void vlr_free_parameter_infos(VLRParameterInfo* infos, int count) { bridge::freeList(infos, count, freeParameterInfo); }

// ---------------------------------------------------------------------------------------------
// Catalogues

VLRAvailableShaderInfo* vlr_get_available_shaders(int category, int* outCount) {
    if (outCount) *outCount = 0;
    auto* graph = ShaderChainerService::getInstance();
    // The cast to unsigned folds both range tests into one: -1 becomes the largest unsigned value
    // and fails just like a category equal to or above the count. This must stay ahead of the
    // array access below.
    if (static_cast<unsigned>(category) >= static_cast<unsigned>(ShaderCategoryCount)) return nullptr;
    const auto& generators = generatorShaderTypes();
    std::vector<std::shared_ptr<AvailableShader>> effects;
    // Generators are removed before the list is built, so the count handed out covers only the
    // effects that remain. A category that holds nothing else yields null with the count 0.
    for (const auto& entry : graph->availableShaders[static_cast<size_t>(category)])
        if (entry && !generators.count(entry->shaderType)) effects.push_back(entry);
    bridge::EngineStateLock lock;
    auto* parameters = ParameterService::getInstance();
    return bridge::makeList<VLRAvailableShaderInfo>(
        effects, outCount, [&](VLRAvailableShaderInfo& info, const std::shared_ptr<AvailableShader>& entry) {
            // The id is the shader type in decimal, so type 12 becomes "12". The category field
            // stays null here, which the release function accepts.
            info.id = copyString(std::to_string(entry->shaderType));
            info.name = copyString(entry->name);
            info.shaderTypeRaw = entry->shaderType;
            info.isFavorited = parameters->isFavoriteShader(entry->shaderType) ? 1 : 0;
        });
}

VLRAvailableShaderInfo* vlr_get_available_shader_sources(int* outCount) {
    bridge::EngineStateLock lock;
    auto* parameters = ParameterService::getInstance();
    return bridge::makeList<VLRAvailableShaderInfo>(
        offeredShaderSourceTypes(), outCount, [&](VLRAvailableShaderInfo& info, int sourceType) {
            // The prefix keeps source ids apart from effect ids: source type 7 becomes "src_7",
            // while an effect of shader type 7 has the id "7". The number itself is in
            // shaderTypeRaw, which holds a source type in this list, not a shader type.
            info.id = copyString("src_" + std::to_string(sourceType));
            info.name = copyString(shaderSourceTypeName(sourceType));
            info.category = copyString(shaderSourceTypeCategory(sourceType));
            info.shaderTypeRaw = sourceType;
            info.isFavorited = parameters->isFavoriteSource(sourceType) ? 1 : 0;
        });
}

void vlr_free_available_shader_infos(VLRAvailableShaderInfo* infos, int count) {
    // Serves both the effect list and the source list. Only the latter fills the category, and
    // freeing the null of the former does nothing.
    bridge::freeList(infos, count, [](VLRAvailableShaderInfo& info) {
        std::free(info.id);
        std::free(info.name);
        std::free(info.category);
    });
}

VLRAvailableNonShaderSourceInfo* vlr_get_available_non_shader_sources(int* outCount) {
    bridge::EngineStateLock lock;
    auto* parameters = ParameterService::getInstance();
    return bridge::makeList<VLRAvailableNonShaderSourceInfo>(
        PlainSourceKinds, outCount, [&](VLRAvailableNonShaderSourceInfo& info, const PlainSourceKind& kind) {
            // The id carries the bare source type, whereas the favourite look-up below adds the
            // base: type 5 would have the id "nonsrc_5" and the favourite key 1005. The offset
            // keeps plain kinds from colliding with shader sources, whose keys are their unshifted
            // types, as long as those stay below 1000.
            info.id = copyString("nonsrc_" + std::to_string(kind.sourceType));
            info.name = copyString(kind.name);
            info.icon = copyString(kind.icon);
            info.sourceType = kind.sourceType;
            info.isFavorited = parameters->isFavoriteSource(PlainSourceFavoriteBase + kind.sourceType) ? 1 : 0;
        });
}

void vlr_free_non_shader_source_infos(VLRAvailableNonShaderSourceInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRAvailableNonShaderSourceInfo& info) {
        std::free(info.id);
        std::free(info.name);
        std::free(info.icon);
    });
}

// ---------------------------------------------------------------------------------------------
// Oscillators and optional post-effects

VLRActiveOscillatorInfo* vlr_get_active_oscillators(int* outCount) {
    bridge::EngineStateLock lock;
    std::vector<std::shared_ptr<Oscillator>> waveforms;
    // Other kinds of oscillator are dropped before the list is built. This filter is also what
    // makes the unchecked cast further down valid, so the two must change together.
    for (const auto& oscillator : OscillationService::getInstance()->getActiveOscillators())
        if (oscillator && oscillator->kind() == OscillatorKind::waveform) waveforms.push_back(oscillator);
    return bridge::makeList<VLRActiveOscillatorInfo>(
        waveforms, outCount, [](VLRActiveOscillatorInfo& info, const std::shared_ptr<Oscillator>& oscillator) {
            const auto& target = oscillator->parameter;
            // Leaves the record zeroed but still counted: its strings are null, and the front end
            // must expect that.
            if (!target) return;
            // No runtime check is made, because the kind was already tested when the list was
            // gathered.
            const auto waveform = std::static_pointer_cast<WaveformOscillator>(oscillator);
            info.paramId = copyString(target->paramId);
            info.paramName = copyString(target->name);
            info.ownerName = copyString(target->settingsName);
            // An empty string means that no shader or source in the graph owns the settings.
            info.connectableId = copyString(ownerOf(target->settingsId));
            info.enabled = waveform->enabled && waveform->enabled->boolValue.load() ? 1 : 0;
            // A missing control falls back to a fixed value, here 0 for the frequency and below an
            // output range from 0 to 1, not to the range of the target, which is given separately
            // in paramMin and paramMax.
            info.frequency = waveform->frequency ? waveform->frequency->value.load() : 0.0f;
            info.minOutput = waveform->minOutput ? waveform->minOutput->value.load() : 0.0f;
            info.maxOutput = waveform->maxOutput ? waveform->maxOutput->value.load() : 1.0f;
            info.waveShape = waveform->waveShape ? waveform->waveShape->intValue.load() : 0;
            info.paramMin = target->min;
            info.paramMax = target->max;
            info.currentValue = target->value.load();
        });
}

void vlr_free_active_oscillator_infos(VLRActiveOscillatorInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRActiveOscillatorInfo& info) {
        std::free(info.paramId);
        std::free(info.paramName);
        std::free(info.ownerName);
        std::free(info.connectableId);
    });
}

VLROptionalShaderInfo* vlr_get_optional_shaders(const char* connectableId, int* outCount) {
    if (outCount) *outCount = 0;
    bridge::EngineStateLock lock;
    auto list = bridge::findOptionalShaders(connectableId);
    if (!list) return nullptr;
    // Counts every slot, empty ones included, so the index in a record is the position that
    // vlr_toggle_optional_shader and vlr_get_optional_shader_parameters expect.
    int index = 0;
    return bridge::makeList<VLROptionalShaderInfo>(
        *list, outCount, [&](VLROptionalShaderInfo& info, const std::shared_ptr<Shader>& shader) {
            // An empty slot is listed with an empty name and as disabled instead of being skipped,
            // which would shift the indices after it.
            info.name = copyString(shader ? shader->name() : "");
            info.enabled = shader && shader->optionalEnabled;
            info.index = index++;
        });
}

void vlr_free_optional_shader_infos(VLROptionalShaderInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLROptionalShaderInfo& info) { std::free(info.name); });
}

void vlr_toggle_optional_shader(const char* connectableId, int index) {
    if (!connectableId) return;
    bridge::runOnEngineThread([&] {
        // The list is fetched again on the engine thread, so the index is checked against the
        // post-effects as they are now, not as they were when the front end last listed them. An
        // index that no longer fits is ignored.
        auto list = bridge::findOptionalShaders(connectableId);
        if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return;
        // The list is a copy, but its pointer leads to the live shader, so the switch takes effect
        // in the graph. The new state is the opposite of the current one, so two calls cancel out.
        if (const auto& shader = (*list)[static_cast<size_t>(index)]) shader->setOptionalEnabled(!shader->optionalEnabled);
    });
}

// ---------------------------------------------------------------------------------------------
// Favourites: the sets belong to the engine thread, which also saves them.

void vlr_toggle_favorite_shader_type(int shaderType) {
    bridge::runOnEngineThread([&] { ParameterService::getInstance()->toggleFavoriteShader(shaderType); });
}

void vlr_toggle_favorite_source_type(int favoriteKey) {
    // The key must match the one used for the look-up: the source type itself for a shader source,
    // but 1000 plus the source type for a plain kind. Passing the bare type of a plain kind would
    // toggle a different entry.
    bridge::runOnEngineThread([&] { ParameterService::getInstance()->toggleFavoriteSource(favoriteKey); });
}

}  // extern "C"
