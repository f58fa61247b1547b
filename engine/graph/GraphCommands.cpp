/*
 * Carries out graph edits and their reversals through ShaderChainerService and VideoSourceService.
 * A command that takes a node out first records its NodeValues, and the remove commands record its
 * cables as well. Putting a node back runs the other way: the node is added, its values are
 * restored, then its cables are re-made. Cables are handled by their current id, so the cable
 * commands keep the Connection object that their latest run returned.
 */
#include "engine/graph/GraphCommands.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/graph/CommandService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/tilebrowser/UiLayoutState.h"

namespace {

// Re-makes captured cables without saving; each gets a new id.
void remakeConnections(const std::vector<std::shared_ptr<Connection>>& connections) {
    // The cables go in the order that connections() listed them, inputs before outputs. If an
    // input slot has been taken since, makeConnection breaks the cable found there.
    auto* chainer = ShaderChainerService::getInstance();
    for (const auto& c : connections) {
        if (!c || !c->start || !c->end) continue;
        chainer->makeConnection(c->start, c->end, c->type, c->outputSlot, c->inputSlot, false);
    }
}

}  // namespace

namespace {

// Every settings object of a node: a shader's and, depth first, those of its optional effects; a
// source's own, its kind's (a text's display settings, a generator's shader) and those of its
// optional effects. The same settings that releasing the node reaches.
void forEachSettings(const std::shared_ptr<Connectable>& node, const std::function<void(Settings&)>& visit) {
    if (!node) return;
    // A lambda has no name for itself inside its body, so it receives itself as self in order to
    // descend into the optional shaders.
    auto visitShader = [&](const std::shared_ptr<Shader>& shader, auto& self) -> void {
        if (!shader) return;
        if (shader->shaderSettings) visit(*shader->shaderSettings);
        for (const auto& optional : shader->optionalShaders) self(optional, self);
    };
    if (auto shader = std::dynamic_pointer_cast<Shader>(node)) return visitShader(shader, visitShader);
    auto source = std::dynamic_pointer_cast<VideoSource>(node);
    if (!source) return;
    if (source->videoSourceSettings) visit(*source->videoSourceSettings);
    // settings() may give the object already visited as videoSourceSettings. The comparison below
    // prevents a second visit, which would record its oscillators and favourites twice.
    auto own = source->settings();
    // A generator is covered by its shader's settings and those of that shader's optional effects.
    // Its own settings() result is used only when it has no shader.
    if (auto generator = std::dynamic_pointer_cast<ShaderSource>(source); generator && generator->shader)
        visitShader(generator->shader, visitShader);
    else if (own && own != source->videoSourceSettings)
        visit(*own);
    for (const auto& optional : source->optionalShaders) visitShader(optional, visitShader);
}

}  // namespace

// Holds the oscillator and parameter objects themselves, so they stay alive while the command is
// in the history. This must run before the node is removed, because removal switches off the
// oscillators and drops the favourites that it looks for.
NodeValues::NodeValues(const std::shared_ptr<Connectable>& node) : node_(node) {
    forEachSettings(node, [this](Settings& settings) {
        // An oscillator without an enabled parameter counts as not running.
        for (const auto& oscillator : settings.oscillators)
            if (oscillator && oscillator->enabled && oscillator->enabled->boolValue.load()) running_.push_back(oscillator);
        for (const auto& parameter : settings.parameters)
            if (parameter && parameter->favorited.load()) favourites_.push_back(parameter);
    });
}

void NodeValues::restore() const {
    // All settings are registered before any oscillator is switched on or favourite marked. A
    // default-made NodeValues has no node and empty lists, so restoring it does nothing.
    forEachSettings(node_, [](Settings& settings) { settings.registerParameters(); });
    for (const auto& oscillator : running_) OscillationService::getInstance()->setOscillatorEnabled(oscillator, true);
    for (const auto& parameter : favourites_) ParameterService::getInstance()->addFavoriteParameter(parameter);
}

void AddShaderCommand::execute() {
    auto* chainer = ShaderChainerService::getInstance();
    // An empty shader means a first run, or an earlier run whose type made nothing. Otherwise this
    // is a redo, which adds the same object and brings back what undo recorded.
    if (!shader) {
        shader = chainer->addShaderByType(shaderType);
    } else {
        chainer->addShader(shader);
        values.restore();
    }
}

void AddShaderCommand::undo() {
    if (!shader) return;
    values = NodeValues(shader);
    ShaderChainerService::getInstance()->removeShader(shader, true);
}

void RemoveShaderCommand::execute() {
    if (!shader) return;
    // Cables and values are captured afresh on each run. After an undo the node carries new
    // Connection objects, and its oscillators or favourites may have changed since.
    connections = shader->connections();
    values = NodeValues(shader);
    if (shader) UiLayoutState::getInstance()->forgetNode(shader->id());
    ShaderChainerService::getInstance()->removeShader(shader, true);
}

void RemoveShaderCommand::undo() {
    if (!shader) return;
    ShaderChainerService::getInstance()->addShader(shader);
    values.restore();
    remakeConnections(connections);
}

void MakeConnectionCommand::execute() {
    // A redo runs this same object again. A record left from the earlier run would make undo bring
    // back a cable that this run did not displace.
    replaced.reset();
    if (end) {
        // The slot is inspected before makeConnection, which removes whatever cable it finds
        // there. For example, with A cabled into slot 0 of B, making C to B slot 0 records A, B
        // and slot 0, and undo then cables A to B again.
        auto occupied = end->inputs.find(inputSlot);
        if (occupied != end->inputs.end() && occupied->second) {
            const auto& old = occupied->second;
            replaced = std::make_shared<ConnectionRecord>(
                ConnectionRecord{old->start, old->end, old->type, old->outputSlot, old->inputSlot});
        }
    }
    connection = ShaderChainerService::getInstance()->makeConnection(start, end, connectionType, outputSlot,
                                                                     inputSlot, saveConfig);
}

void MakeConnectionCommand::undo() {
    auto* chainer = ShaderChainerService::getInstance();
    // The connection is empty when makeConnection was refused for want of a start or end node.
    if (connection) chainer->removeConnection(connection->id);
    // The cable this one displaced comes back, so undo restores the graph as it was.
    if (replaced && replaced->start && replaced->end)
        chainer->makeConnection(replaced->start, replaced->end, replaced->type, replaced->outputSlot,
                                replaced->inputSlot, saveConfig);
}

void RemoveConnectionCommand::execute() {
    if (connection) ShaderChainerService::getInstance()->removeConnection(connection->id);
}

void RemoveConnectionCommand::undo() {
    if (!connection) return;
    // The new cable has a new id. Storing it here lets a redo remove the cable that is now in the
    // graph instead of looking for the old id.
    connection = ShaderChainerService::getInstance()->makeConnection(
        connection->start, connection->end, connection->type, connection->outputSlot, connection->inputSlot, false);
}

// The id is read from the member because the parameter has been moved from. This relies on
// videoSource being declared ahead of videoSourceId, since members are initialised in declaration
// order.
RemoveVideoSourceCommand::RemoveVideoSourceCommand(std::shared_ptr<VideoSource> source)
    : videoSource(std::move(source)), videoSourceId(videoSource ? videoSource->id() : std::string()) {}

void RemoveVideoSourceCommand::execute() {
    if (!videoSource) return;
    connections = videoSource->connections();
    values = NodeValues(videoSource);
    if (videoSource) UiLayoutState::getInstance()->forgetNode(videoSource->id());
    VideoSourceService::getInstance()->removeVideoSource(videoSourceId);
}

void RemoveVideoSourceCommand::undo() {
    if (!videoSource) return;
    // The source returns under the id stored at construction, the same one that execute uses to
    // remove it on a redo.
    VideoSourceService::getInstance()->addVideoSource(videoSource, videoSourceId, nlohmann::json(0));
    values.restore();
    remakeConnections(connections);
}

// Replaces the whole clipboard with pointers to the same nodes; no node is duplicated. The command
// keeps its own list for a redo, and its undo leaves the clipboard as it is.
void CopyCommand::execute() {
    auto& history = CommandService::getInstance();
    if (&history.clipboard == &connectables) return;
    history.clipboard = connectables;
}

void AddVideoSourceCommand::execute() {
    auto* sources = VideoSourceService::getInstance();
    // Decided before the factory fills videoSource, since afterwards a first run would look like a
    // redo and restore values that were never recorded.
    const bool redo = videoSource != nullptr;
    if (!redo) {
        videoSource = makeSource(generateUUID());
        if (!videoSource) return;
    }
    sources->addVideoSource(videoSource, videoSource->id(), nlohmann::json(0));
    if (redo) values.restore();
}

void AddVideoSourceCommand::undo() {
    if (!videoSource) return;
    // Recorded before the removal, for the same reason as in the remove commands.
    values = NodeValues(videoSource);
    VideoSourceService::getInstance()->removeVideoSource(videoSource->id());
}

// The seven overrides differ only in the factory and its leading arguments. They just build the
// source, and execute registers it.
std::shared_ptr<VideoSource> AddImageVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeImageSource(name, path, id, nlohmann::json(0), {});
}

std::shared_ptr<VideoSource> AddWebcamVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeWebcamSource(name, deviceIndex, id, nlohmann::json(0), {});
}

std::shared_ptr<VideoSource> AddFileVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeFileSource(name, path, id, nlohmann::json(0), {});
}

std::shared_ptr<VideoSource> AddTextVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeTextSource(text, id, nlohmann::json(0), {});
}

std::shared_ptr<VideoSource> AddLibraryVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeLibrarySource(libraryFile, id, nlohmann::json(0), {});
}

std::shared_ptr<VideoSource> AddIconVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeIconSource(name, id, nlohmann::json(0), {});
}

std::shared_ptr<VideoSource> AddShaderVideoSourceCommand::makeSource(const std::string& id) {
    return VideoSourceService::getInstance()->makeShaderSource(shaderSourceType, id, nlohmann::json(0), {});
}
