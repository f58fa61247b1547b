#pragma once
// The browser previews: small live pictures of effects and generators for the front end's
// browsers. Each preview is a node outside the graph, rendered after the graph and published as a
// shared texture under its id ("preview_1", "preview_2", ...). A source preview shows a generator
// alone; an effect preview shows its effect applied to an input picture (the chosen graph source,
// else the last active source with a picture, else a built-in Plasma generator), scaled once per
// tick to each size the tick's previews are drawn at and shared by every effect preview of it.
//
// The size. A preview's full picture is Width x Height; one that the front end shows only smaller
// (its looks, NodeDemand: the sidebar's cards are about a third of that across) is drawn at the
// least size of the same proportions that covers its largest look, and shared as a reduced
// picture (SharedTextureRegistry::wholeSurfaceFor hands none out). A full-size look (a snapshot
// taking the kind's still), no look at all, or a front end that never tells what it shows, draws
// the full picture; a preview drawn reduced that is needed whole goes first in the next tick,
// whatever the budget, as a new preview does.
//
// The previews leave the graph its frame rate: a new preview is drawn in its first tick, the
// others take turns within what the tick's turn budget (NodeDemand) has left once the graph's
// turns are drawn, and what they take is charged to it. The previews are drawn in rounds, at most
// MaxRate a second (a tile's motion needs no more, and a window showing tiles draws a frame for
// each tick that brings new pictures): a round's previews are drawn together, in its first tick
// while the budget lasts and in the next ticks those left over, and at least one of them per
// tick, so every preview keeps moving. A new preview joins the round in progress.
//
// Threads: the previews, their numbering and the Plasma source belong to the engine thread
// (create, destroy and render run there). The chosen input source's id is set from any thread
// and read by the render under its own lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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
    // The most pictures a second of one preview.
    static constexpr double MaxRate = 12;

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
    // Tests: a fixed budget in seconds instead of the one the turns leave; every preview due every
    // tick, whatever MaxRate says (false), or again so bounded (true).
    void setFixedBudget(std::optional<double> seconds) { fixedBudget_ = seconds; }
    void setRateBound(bool on) { rateBound_ = on; }
    // How many preview pictures were drawn in all, and how many times the one of the id.
    uint64_t drawnCount() const { return drawn_; }
    uint64_t drawnCount(const std::string& id) const;
    // The size a preview shown at most at the look's size (pixels; 0 x 0: full size) is drawn at.
    static std::pair<int, int> sizeFor(int lookWidth, int lookHeight);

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
        std::pair<int, int> size{Width, Height};  // the size of its last picture
        uint64_t round = 0;                       // the round of its last picture
        std::shared_ptr<ofFbo> unshared;          // its last picture, drawn and not shared yet
    };
    using Size = std::pair<int, int>;

    // The picture the effect previews take as input this tick, at the size; `largest`: the largest
    // size an effect preview may be drawn at this tick (the Plasma fallback is drawn so).
    std::shared_ptr<ofFbo> inputFrame(Size size, Size largest);
    // The chosen graph source with a picture (or else the last active one with a picture).
    std::shared_ptr<VideoSource> chosenSource();
    // Renders a generator source into its output frame; false when it could not.
    bool renderSource(ShaderSource& source, int* loadAttempts);
    std::shared_ptr<ofFbo> renderEffect(Entry& entry, const std::shared_ptr<ofFbo>& input);
    // Draws and publishes one preview at the size; `inputs` holds the tick's scaled inputs.
    void draw(Entry& entry, Size size, Size largest, std::map<Size, std::shared_ptr<ofFbo>>& inputs);
    // Shares the preview's picture drawn since it was last shared, if any.
    static void share(Entry& entry);
    static void release(Entry& entry);

    std::unordered_map<std::string, Entry> previews;
    int previewCounter = 0;
    std::shared_ptr<ShaderSource> plasma;
    // The input's picture scaled to each size the previews were drawn at in the last tick.
    std::map<Size, std::shared_ptr<ofFbo>> scaledInputs;

    uint64_t turn_ = 0;  // counts the previews drawn in turn
    uint64_t round_ = 0;  // counts the rounds begun
    double roundAt_ = -1;  // when the round in progress began (the kit's clock, seconds)
    uint64_t changes_ = 0;  // counts the previews made and let go
    uint64_t drawn_ = 0;
    std::optional<double> fixedBudget_;
    bool rateBound_ = true;

    mutable std::mutex sourceIdMutex;
    std::string sourceId_;  // guarded by sourceIdMutex
};
