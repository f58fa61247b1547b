#pragma once
// The browser previews: small live pictures of effects and generators for the front end's
// browsers. Each preview is a node outside the graph, rendered once per tick after the graph and
// published as a shared texture under its id ("preview_1", "preview_2", ...). An effect preview
// shows its effect applied to an input picture: the chosen graph source, else the last active
// source with a picture, else a built-in Plasma generator. A source preview shows a generator
// alone at 320 x 180.
//
// Threads: the previews, their numbering and the Plasma source belong to the engine thread
// (create, destroy and render run there). The chosen input source's id is set from any thread
// and read by the render under its own lock.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class Shader;
class ShaderSource;
class ofFbo;

class BrowserPreviews {
public:
    static constexpr int Width = 320;
    static constexpr int Height = 180;
    // A broken program is loaded again once per tick, this many times at most.
    static constexpr int MaxLoadAttempts = 60;
    // The generator kind of the fallback input.
    static constexpr int PlasmaSourceType = 12;

    static BrowserPreviews* getInstance();

    // An effect preview of the shader type, or a source preview of the generator source type;
    // returns the new id, or "" when the type makes no effect (the numbering advances anyway).
    std::string create(int type, bool isSource);
    void destroy(const std::string& id);
    // Also forgets the Plasma source and restarts the numbering.
    void destroyAll();

    // The previews alive now (engine thread): id, type and whether it is a source preview.
    struct Kind {
        std::string id;
        int type = 0;
        bool isSource = false;
    };
    std::vector<Kind> kinds() const;

    // Any thread; "" lets the render choose the input.
    void setPreviewSourceId(const std::string& id);
    std::string previewSourceId() const;

    // Per tick, on the engine thread: renders and publishes every preview.
    void render();

private:
    BrowserPreviews() = default;

    struct Entry {
        std::string id;
        std::shared_ptr<Shader> shader;
        std::shared_ptr<ShaderSource> source;
        int type = 0;
        bool isSource = false;
        int loadAttempts = 0;
    };

    // The picture the effect previews take as input this tick.
    std::shared_ptr<ofFbo> inputFrame();
    // Renders a generator source into its output frame; false when it could not.
    bool renderSource(ShaderSource& source, int* loadAttempts);
    std::shared_ptr<ofFbo> renderEffect(Entry& entry, const std::shared_ptr<ofFbo>& input);
    static void release(Entry& entry);

    std::unordered_map<std::string, Entry> previews;
    int previewCounter = 0;
    std::shared_ptr<ShaderSource> plasma;

    mutable std::mutex sourceIdMutex;
    std::string sourceId_;  // guarded by sourceIdMutex
};
