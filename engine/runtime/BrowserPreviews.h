#pragma once
// The browser previews: small live pictures of effects and generators for the front end's
// browsers. Each preview is a node outside the graph, rendered after the graph and published as a
// shared texture under its id ("preview_1", "preview_2", ...). Every preview is drawn at the size
// of the tiles that show it, 320 x 180: a source preview shows a generator alone; an effect
// preview shows its effect applied to an input picture (the chosen graph source, else the last
// active source with a picture, else a built-in Plasma generator), scaled once per tick to that
// size and shared by every effect preview of the tick.
//
// The previews leave the graph its frame rate: a new preview is drawn in its first tick, the
// others take turns within what the tick's turn budget (NodeDemand) has left once the graph's
// turns are drawn, and what they take is charged to it. At least one preview is drawn per tick,
// so every preview keeps moving.
//
// Threads: the previews, their numbering and the Plasma source belong to the engine thread
// (create, destroy and render run there). The chosen input source's id is set from any thread
// and read by the render under its own lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Shader;
class ShaderSource;
class VideoSource;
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
    // The graph source the effect previews read (engine thread); "" while none is read.
    std::string inputSourceId();

    // Per tick, on the engine thread: renders and publishes the new previews and, within the
    // budget, the others in turn.
    void render();
    // The seconds the previews may take in this tick: what the turn budget has left.
    double budget() const;
    // Tests: a fixed budget in seconds instead of the one the turns leave.
    void setFixedBudget(std::optional<double> seconds) { fixedBudget_ = seconds; }
    // How many preview pictures were drawn in all, and how many times the one of the id.
    uint64_t drawnCount() const { return drawn_; }
    uint64_t drawnCount(const std::string& id) const;

private:
    BrowserPreviews() = default;

    struct Entry {
        std::string id;
        std::shared_ptr<Shader> shader;
        std::shared_ptr<ShaderSource> source;
        int type = 0;
        bool isSource = false;
        int loadAttempts = 0;
        uint64_t drawn = 0;          // pictures drawn
        uint64_t lastTurn = 0;       // the turn of its last picture (0: none yet)
    };

    // The picture the effect previews take as input this tick, at the previews' size.
    std::shared_ptr<ofFbo> inputFrame();
    // The chosen graph source with a picture (or else the last active one with a picture).
    std::shared_ptr<VideoSource> chosenSource();
    // Renders a generator source into its output frame; false when it could not.
    bool renderSource(ShaderSource& source, int* loadAttempts);
    std::shared_ptr<ofFbo> renderEffect(Entry& entry, const std::shared_ptr<ofFbo>& input);
    // Draws and publishes one preview.
    void draw(Entry& entry, std::shared_ptr<ofFbo>& input, bool& inputTaken);
    static void release(Entry& entry);

    std::unordered_map<std::string, Entry> previews;
    int previewCounter = 0;
    std::shared_ptr<ShaderSource> plasma;
    std::shared_ptr<ofFbo> scaledInput;  // the chosen source's picture at the previews' size

    uint64_t turn_ = 0;  // counts the previews drawn in turn
    uint64_t changes_ = 0;  // counts the previews made and let go
    uint64_t drawn_ = 0;
    std::optional<double> fixedBudget_;

    mutable std::mutex sourceIdMutex;
    std::string sourceId_;  // guarded by sourceIdMutex
};
