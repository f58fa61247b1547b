// The bridge's graph edits: adding, replacing and removing nodes, cables, the history and the
// clipboard, positions, flags and the selection. The edits run on the engine thread; the flag and
// selection calls touch atomics or the graph service's guarded selection from the caller's thread.
#include <cmath>
#include <cstdlib>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/graph/CommandService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Parameter.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/effects/DrawnShaders.h"
#include "engine/shaders/effects/FeedbackShader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofLog.h"
#include "platform/media/IOSurfaceVideoPlayer.h"

// The kinds the bridge names are the engine's own (the graph's tests compare the whole list with
// the kinds' records).
static_assert(VLR_SHADER_TYPE_TRANSFORM == ShaderTypeTransform && VLR_SHADER_TYPE_FEEDBACK == ShaderTypeFeedback &&
              VLR_SHADER_TYPE_BLEND == ShaderTypeBlend && VLR_SHADER_TYPE_ISO_FRACT == ShaderTypeIsoFract);
// The casts let two unrelated enum types be compared by value. A mismatch stops the build, so a
// number that passes through the C interface means the same on both sides. Only the values named
// here are compared.
static_assert(int(VLR_SHADER_CATEGORY_ALL) == int(ShaderCategory_All) &&
              int(VLR_SHADER_CATEGORY_GLITCH) == int(ShaderCategory_Glitch));
static_assert(int(VLR_VIDEO_SOURCE_WEBCAM) == int(VideoSource_Webcam) &&
              int(VLR_VIDEO_SOURCE_SHADER) == int(VideoSource_Shader) &&
              int(VLR_VIDEO_SOURCE_LIBRARY) == int(VideoSource_Library));
static_assert(int(VLR_CONNECTION_SHADER) == int(ConnectionType_Shader) &&
              int(VLR_CONNECTION_SOURCE) == int(ConnectionType_Source));

namespace {

// New nodes and pasted copies are moved by this much, right and down, from what they copy.
constexpr float PasteOffset = 40.0f;

// A null that already has the type char*. A bare nullptr has a type of its own, while the work
// passed beside this value to runOnEngineThread returns char*.
char* const NoId = nullptr;

// The result is a fresh copy that the caller owns, or null for a null node, so a failed add or
// lookup turns into a null id without a check at each call. Call it on the engine thread or under
// the engine-state lock, because it reads the node's id.
char* idOf(const std::shared_ptr<Connectable>& node) { return node ? bridge::copyString(node->id()) : nullptr; }

// A file the user adds is read once first, on the caller's thread: one that holds no movie (or no
// picture) the source could show makes no source, rather than a black node. The empty path makes
// the "Empty" source.
bool readableFile(const std::string& path, bool movie) {
    if (path.empty()) return true;
    // This reason stands only when the path fails the regular-file test. Past that test,
    // probeMovie is given the string to fill in, and the picture branch sets its own text.
    std::string why = "not a regular file";
    bool readable = false;
    if (isRegularFile(path)) {
        if (movie) {
            readable = probeMovie(path, &why);
        } else {
            // The picture is decoded into a local that is dropped at once; only whether the
            // decoding worked is used. The source gets the path later, not these pixels.
            ofPixels pixels;
            readable = ofLoadImage(pixels, path);  // logs why not
            why = "not a picture that can be read";
        }
    }
    if (!readable) ofLogError("Bridge") << "Not added: " << path << ": " << why;
    return readable;
}

// Runs the queued work, then tells the front end that the graph changed.
template <class Work>
auto editGraph(Work&& work) {
    // Work that returns nothing needs its own branch, since a void result can't be stored while
    // the notice is sent. In both branches the notice follows the work and goes out even if the
    // work changed nothing, for example when an id was not found.
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        bridge::runOnEngineThread(work);
        bridge::notifyGraphChanged();
    } else {
        // The callers' lambdas capture locals by reference and the result is used right away, so
        // this relies on the call not returning while the work could still run. The
        // value-initialised second argument is a null pointer for work that returns char*.
        auto result = bridge::runOnEngineThread(work, std::invoke_result_t<Work&>{});
        bridge::notifyGraphChanged();
        return result;
    }
}

// Anything that is not a source counts as a shader. The node must not be null, as it is
// dereferenced without a test; callers look it up and check it first.
int connectionTypeFrom(const std::shared_ptr<Connectable>& node) {
    return node->connectableType() == ConnectableType_Source ? ConnectionType_Source : ConnectionType_Shader;
}

// A canvas move: a source's own position, a shader's "x" and "y" (float writes, not clamped).
// A move to a position that is not finite (NaN or infinite input, or an offset that overflows)
// is ignored, so the node keeps a position that can be saved.
void moveNode(const std::shared_ptr<Connectable>& node, float x, float y, bool relative) {
    auto target = [&](float currentX, float currentY) {
        return relative ? std::pair{currentX + x, currentY + y} : std::pair{x, y};
    };
    // The test is made on the computed position, not on the input: two finite floats of 3e38 each
    // add up to infinity, which a check of x and y alone would let through.
    auto finite = [](std::pair<float, float> p) { return std::isfinite(p.first) && std::isfinite(p.second); };
    // A null node fails both casts and falls through, so callers may pass the result of a lookup
    // that found nothing.
    if (auto source = std::dynamic_pointer_cast<VideoSource>(node)) {
        const auto [nx, ny] = target(source->x.load(), source->y.load());
        // Both coordinates are checked before either is stored. Otherwise a bad y would leave the
        // node with its new x and its old y.
        if (!finite({nx, ny})) return;
        source->x = nx;
        source->y = ny;
    } else if (auto shader = std::dynamic_pointer_cast<Shader>(node); shader && shader->shaderSettings) {
        const auto& px = shader->shaderSettings->x;
        const auto& py = shader->shaderSettings->y;
        if (!px || !py) return;
        const auto [nx, ny] = target(px->value.load(), py->value.load());
        if (!finite({nx, ny})) return;
        px->setValue(nx);
        py->setValue(ny);
    }
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------------------------
// Adding nodes

char* vlr_add_shader(int shaderType) {
    return editGraph([&]() -> char* { return idOf(CommandService::getInstance().addShader(shaderType)); });
}

char* vlr_add_shader_video_source(int shaderSourceType) {
    return editGraph(
        [&]() -> char* { return idOf(CommandService::getInstance().addShaderVideoSource(shaderSourceType)); });
}

char* vlr_add_text_video_source(const char* text) {
    // Only a null pointer gets the default word; an empty string is kept as an empty text.
    const std::string shown = text ? text : "Text";
    return editGraph([&]() -> char* { return idOf(CommandService::getInstance().addTextVideoSource(shown)); });
}

char* vlr_add_image_video_source(const char* name, const char* path) {
    const std::string nodeName = name ? name : "Image";
    const std::string filePath = path ? path : "";
    // This comes before anything is queued, so decoding a large picture takes the caller's time
    // and not the engine thread's. An empty path passes, and the source is then made without a
    // file.
    if (!readableFile(filePath, false)) return NoId;
    return bridge::runOnEngineThread(
        [&]() -> char* { return idOf(CommandService::getInstance().addImageVideoSource(nodeName, filePath)); }, NoId);
}

char* vlr_add_file_video_source(const char* name, const char* path) {
    const std::string nodeName = name ? name : "Video";
    const std::string filePath = path ? path : "";
    // The true selects the movie probe instead of the picture decoder. A refused file returns null
    // before the engine thread is involved.
    if (!readableFile(filePath, true)) return NoId;
    return bridge::runOnEngineThread(
        [&]() -> char* { return idOf(CommandService::getInstance().addFileVideoSource(nodeName, filePath)); }, NoId);
}

char* vlr_add_webcam_video_source(const char* name, int deviceIndex) {
    const std::string nodeName = name ? name : "Webcam";
    return bridge::runOnEngineThread(
        [&]() -> char* { return idOf(CommandService::getInstance().addWebcamVideoSource(nodeName, deviceIndex)); },
        NoId);
}

char* vlr_add_icon_video_source(const char* name) {
    const std::string nodeName = name ? name : "Icon";
    return bridge::runOnEngineThread(
        [&]() -> char* { return idOf(CommandService::getInstance().addIconVideoSource(nodeName)); }, NoId);
}

char* vlr_create_blend_between(const char* firstId, const char* secondId) {
    if (!firstId || !secondId) return nullptr;
    return editGraph([&]() -> char* {
        // Both inputs are found before the blend is added, so an unknown id leaves the graph as it
        // was instead of leaving a blend with nothing connected.
        auto first = bridge::findConnectable(firstId);
        auto second = bridge::findConnectable(secondId);
        if (!first || !second) return nullptr;
        auto& history = CommandService::getInstance();
        auto blend = history.addShader(ShaderTypeBlend);
        if (!blend) return nullptr;
        // The order of the arguments decides the inputs: the first node feeds input slot 0 and the
        // second feeds slot 1, each from its output slot 0. With a webcam first and a shader
        // second, slot 0 gets a source cable and slot 1 a shader cable.
        history.makeConnection(first, blend, connectionTypeFrom(first), 0, 0, true);
        history.makeConnection(second, blend, connectionTypeFrom(second), 0, 1, true);
        return idOf(blend);
    });
}

char* vlr_insert_shader_into_connection(int shaderType, const char* connectionId, float x, float y) {
    if (!connectionId) return nullptr;
    return editGraph([&]() -> char* {
        // Holding the cable by shared pointer keeps it alive after the loop, whatever happens to
        // the list it was found in.
        std::shared_ptr<Connection> cable;
        for (const auto& connection : ShaderChainerService::getInstance()->allConnections())
            if (connection && connection->id == connectionId) cable = connection;
        // A cable that is gone or lacks an end is turned down before the effect is added, so a
        // failed insert leaves no stray node behind.
        if (!cable || !cable->start || !cable->end) return nullptr;
        auto& history = CommandService::getInstance();
        auto effect = history.addShader(shaderType);
        if (!effect) return nullptr;
        // Coordinates that are not finite are ignored here, and the effect then stays where
        // addShader put it; the insert itself still goes on.
        moveNode(effect, x, y, false);
        // The ends, type and slots are copied before the cable is removed, so the two new cables
        // do not depend on what the removal does to it.
        const auto start = cable->start, end = cable->end;
        const int type = cable->type, outputSlot = cable->outputSlot, inputSlot = cable->inputSlot;
        // The old cable goes first because the second new cable takes over the same input slot of
        // the end node.
        history.removeConnection(cable);
        // The first half keeps the old type and output slot, and the second half keeps the old
        // input slot. A source cable from output 0 to input 1 becomes a source cable from 0 to the
        // effect's input 0, then a shader cable from the effect's output 0 to input 1.
        history.makeConnection(start, effect, type, outputSlot, 0, true);
        history.makeConnection(effect, end, ConnectionType_Shader, 0, inputSlot, true);
        return idOf(effect);
    });
}

// ---------------------------------------------------------------------------------------------
// Replacing and removing nodes

char* vlr_replace_shader(const char* shaderId, int shaderType) {
    if (!shaderId) return nullptr;
    return editGraph([&]() -> char* {
        auto* graph = ShaderChainerService::getInstance();
        auto old = graph->shaderForId(shaderId);
        if (!old) return nullptr;
        // The id returned is that of the node replaceShader hands back, so the caller should go on
        // with this one and not assume that the old id still fits.
        return idOf(graph->replaceShader(old, shaderType));
    });
}

char* vlr_replace_video_source(const char* sourceId, int shaderSourceType) {
    if (!sourceId) return nullptr;
    return editGraph([&]() -> char* {
        auto* sources = VideoSourceService::getInstance();
        // The cast limits the swap to shader sources. An unknown id and a source of another kind,
        // such as a file or a webcam, both end as null and leave the graph alone.
        auto old = std::dynamic_pointer_cast<ShaderSource>(sources->videoSourceForId(sourceId));
        if (!old) return nullptr;
        return idOf(sources->replaceShaderSource(old, shaderSourceType));
    });
}

void vlr_remove_shader(const char* shaderId) {
    if (!shaderId) return;
    editGraph([&] {
        if (auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId))
            CommandService::getInstance().removeShader(shader);
    });
}

void vlr_remove_video_source(const char* sourceId) {
    if (!sourceId) return;
    bridge::runOnEngineThread([&] {
        if (auto source = VideoSourceService::getInstance()->videoSourceForId(sourceId))
            CommandService::getInstance().removeVideoSource(source);
    });
}

void vlr_remove_connectable(const char* id) {
    if (!id) return;
    // The address of the parameter serves as an array of one, so a single removal takes the same
    // path as a batch, including the step that drops the id from the shared texture registry.
    vlr_remove_connectables(&id, 1);
}

void vlr_remove_connectables(const char** ids, int count) {
    // The ids are copied into strings first. A null array or a count of zero or less gives an
    // empty list, and null entries are skipped; with nothing left, the function returns without a
    // notice.
    std::vector<std::string> doomed;
    for (int i = 0; ids && i < count; ++i)
        if (ids[i]) doomed.emplace_back(ids[i]);
    if (doomed.empty()) return;
    // The whole batch is one piece of work, so removing ten nodes sends one notice from here and
    // not ten.
    editGraph([&] {
        for (const std::string& id : doomed) {
            // The registry entry is dropped before the node is looked up, so this happens even for
            // an id that no longer names a node.
            SharedTextureRegistry::getInstance()->unregisterId(id);
            if (auto source = VideoSourceService::getInstance()->videoSourceForId(id))
                CommandService::getInstance().removeVideoSource(source);
            else if (auto shader = ShaderChainerService::getInstance()->shaderForId(id))
                CommandService::getInstance().removeShader(shader);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Cables

char* vlr_make_connection(const char* startId, const char* endId, int connectionType, int outputSlot,
                          int inputSlot) {
    if (!startId || !endId) return nullptr;
    return editGraph([&]() -> char* {
        auto start = bridge::findConnectable(startId);
        auto end = bridge::findConnectable(endId);
        if (!start || !end) return nullptr;
        auto connection =
            CommandService::getInstance().makeConnection(start, end, connectionType, outputSlot, inputSlot, true);
        return connection ? bridge::copyString(connection->id) : nullptr;
    });
}

void vlr_remove_connection(const char* connectionId) {
    if (!connectionId) return;
    editGraph([&] {
        for (const auto& connection : ShaderChainerService::getInstance()->allConnections()) {
            if (connection && connection->id == connectionId) {
                // The return that follows matters: the loop must not step on through a list that
                // this removal may have changed. It leaves only the lambda, so the notice is still
                // sent.
                CommandService::getInstance().removeConnection(connection);
                return;
            }
        }
    });
}

// ---------------------------------------------------------------------------------------------
// History and clipboard

void vlr_undo(void) {
    editGraph([] { CommandService::getInstance().undo(); });
}

void vlr_redo(void) {
    editGraph([] { CommandService::getInstance().redo(); });
}

bool vlr_can_undo(void) { return CommandService::getInstance().canUndo(); }

bool vlr_can_redo(void) { return CommandService::getInstance().canRedo(); }

void vlr_copy_connectables(const char** ids, int count) {
    std::vector<std::string> wanted;
    for (int i = 0; ids && i < count; ++i)
        if (ids[i]) wanted.emplace_back(ids[i]);
    bridge::runOnEngineThread([&] {
        std::vector<std::shared_ptr<Connectable>> nodes;
        for (const auto& id : wanted)
            if (auto node = bridge::findConnectable(id.c_str())) nodes.push_back(std::move(node));
        // If none of the ids is found, nothing is handed on, so what was copied earlier stays on
        // the clipboard instead of being replaced by an empty list.
        if (!nodes.empty()) CommandService::getInstance().copyConnectables(std::move(nodes));
    });
}

char** vlr_paste_connectables(int* outCount) {
    if (outCount) *outCount = 0;
    // Filled on the engine thread and read on the caller's thread once editGraph has returned. It
    // stays empty when there is nothing to paste.
    std::vector<std::string> pasted;
    editGraph([&] {
        auto clipboard = CommandService::getInstance().copiedConnectables();
        if (clipboard.empty()) return;
        for (const auto& node : ShaderChainerService::getInstance()->pasteConnectables(std::move(clipboard))) {
            if (!node) continue;
            // The offset is added to the position the pasted node already has: a copy at (100, 50)
            // lands at (140, 90), so it doesn't cover its original.
            moveNode(node, PasteOffset, PasteOffset, true);
            pasted.push_back(node->id());
        }
    });
    return bridge::copyStringArray(pasted, outCount);
}

void vlr_free_string_array(char** strings, int count) {
    // The count must be the one that came with the array, since it sets how many strings are
    // freed.
    bridge::freeList(strings, count, [](char* text) { std::free(text); });
}

// ---------------------------------------------------------------------------------------------
// Node state and selection

void vlr_set_connectable_position(const char* id, float x, float y) {
    if (!id) return;
    bridge::runOnEngineThread([&] { moveNode(bridge::findConnectable(id), x, y, false); });
}

void vlr_set_connectable_flag(const char* id, bool active) {
    if (auto node = bridge::findConnectable(id)) node->active = active;
}

bool vlr_get_connectable_flag(const char* id) {
    auto node = bridge::findConnectable(id);
    // A node that isn't found reads as false, the same as one that is switched off, so the answer
    // can't be used to test whether a node exists.
    return node && node->active.load();
}

void vlr_set_shader_flag(const char* shaderId, bool bypassed) {
    if (!shaderId) return;
    if (auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId)) shader->bypassed = bypassed;
}

bool vlr_get_shader_flag(const char* shaderId) {
    if (!shaderId) return false;
    auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId);
    return shader && shader->bypassed.load();
}

void vlr_set_clear_on_disconnect(bool enabled) { ShaderChainerService::getInstance()->clearOnDisconnect = enabled; }

void vlr_set_selected_connectable(const char* id) {
    // An id that is not found leaves the current selection in place. Clearing it takes the
    // separate call below.
    if (auto node = bridge::findConnectable(id)) ShaderChainerService::getInstance()->setSelectedConnectable(node);
}

void vlr_clear_selected_connectable(void) { ShaderChainerService::getInstance()->clearSelectedConnectable(); }

char* vlr_get_selected_connectable_id(void) {
    // The shared pointer keeps the node alive even if it is removed or deselected while this
    // thread waits for the lock.
    auto selected = ShaderChainerService::getInstance()->getSelectedConnectable();
    if (!selected) return nullptr;
    bridge::EngineStateLock lock;  // the id of a source is engine-thread state
    return idOf(selected);
}

void vlr_clear_feedback_buffer(const char* shaderId) {
    if (!shaderId) return;
    bridge::runOnEngineThread([&] {
        auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId);
        // The cast gives null for a missing shader as well as for one of another kind, so either
        // case does nothing.
        if (auto feedback = std::dynamic_pointer_cast<FeedbackShader>(shader)) feedback->clearFeedbackBuffer();
    });
}

void vlr_reset_bounce_position(const char* shaderId) {
    if (!shaderId) return;
    bridge::runOnEngineThread([&] {
        auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId);
        if (auto bounce = std::dynamic_pointer_cast<BounceShader>(shader)) bounce->resetPosition();
    });
}

}  // extern "C"
