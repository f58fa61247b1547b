#pragma once
// One stage strip per node: a drag handle, a still of the node's picture, its name and kind, the
// solo button, the bypass button of effects, and a two-column grid of compact controls of its
// parameters. The whole strip drags its node's id ("strip:" + id, as plain text); every strip row
// of the list is a drop target that moves the dragged strip to its place (StripDropDelegate).
//
// The stills are taken on the GPU each time the strips are rebuilt, not each frame.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/EditorModels.h"
#include "app/client/View.h"
#include "app/stage/CompactControls.h"

class EditorStage;
struct Color;

class ChannelStripView {
public:
    // The parameters a strip shows: all or the favourites, without those hidden from the node, in
    // the engine's order.
    static std::vector<ParameterInfo> visibleParams(const ChainStrip& strip, bool showAll);
    // "Source" for source nodes, "Effect" for every other.
    static const char* kindText(const NodeModel& node);
    static bool hasBypass(const NodeModel& node) { return node.isEffect(); }
    // Whether the strip shows "No favorited parameters" (favourites only, none to show).
    static bool showsNoFavorites(const ChainStrip& strip, bool showAll);
    static constexpr const char* SoloHelp = "Solo \u2014 preview this node's output";
    static constexpr const char* BypassHelp = "Bypass \u2014 pass input through without processing";
    static constexpr const char* NoFavorites = "No favorited parameters";
};

// The drop target of one strip row.
struct StripDropDelegate {
    static constexpr const char* PayloadType = "public.text";
    static std::string payload(const std::string& nodeId) { return "strip:" + nodeId; }
    // The dragged node id of a payload text: the text after "strip:"; none for any other text.
    static std::optional<std::string> draggedId(const std::string& text);
    // The move a drop onto the row makes of the current strips: (from, to) for moveStrip, none
    // when the id has no strip or the row is its own.
    static std::optional<std::pair<size_t, size_t>> move(const std::vector<ChainStrip>& strips,
                                                         const std::string& draggedId, size_t targetIndex);
    // Performs a drop of the text onto the row; true when a strip moved.
    static bool performDrop(EditorStage& stage, const std::string& text, size_t targetIndex);
};

// The square "S" and "B" buttons: 28 x 28, bold monospaced 12, the active colour with black text
// while active, else the surface with the primary text; a border of the active colour or the
// theme's. True when clicked.
bool stageButton(const ThemeManager& theme, const std::string& id, const char* title, bool active,
                 const Color& activeColor, const std::string& help);

// The strips' stills: one small texture per node, copied from the node's shared picture on the GPU
// (cropped to a square, keeping the aspect ratio). Each new revision of the strips (they are
// rebuilt twice a second), and every AskSeconds at least, asks the engine for a new picture of
// every strip's node (nodes are drawn only while shown), and each still is taken again once the
// engine has drawn for the ask,
// however long its ticks take; the last still shows meanwhile. A strip without a still takes what
// there is at once, and at each refresh until it has one. Main thread, with the drawing window's
// context current.
class StripStills {
public:
    StripStills();
    ~StripStills();
    StripStills(const StripStills&) = delete;
    StripStills& operator=(const StripStills&) = delete;
    static constexpr int Side = 128;
    // How often the stills are asked for at least (the strips' rebuilds come as often).
    static constexpr double AskSeconds = 0.5;
    // Asks for new pictures of the strips' nodes when the revision moved (and drops the stills of
    // strips gone), and takes the stills whose pictures came or are still missing.
    void refresh(const std::vector<ChainStrip>& strips, uint64_t revision, TextureProvider& textures);
    // The still's GL texture; none while the node had no picture at the last refresh.
    std::optional<unsigned int> still(const std::string& nodeId) const;
    // How many stills the last refreshes took in all.
    uint64_t taken() const { return taken_; }

private:
    struct Still {
        unsigned int texture = 0;
        bool filled = false;
        bool pending = false;     // to be taken again: asked for, or missing
        float aspect = 16.f / 9;  // of the picture last taken
    };
    // Copies the id's picture into the still; false when it has none.
    bool take(const std::string& id, Still& still, TextureProvider& textures);
    std::unordered_map<std::string, Still> stills_;
    std::optional<uint64_t> revision_;
    std::optional<double> askedAt_;  // UiClock
    unsigned int readFbo_ = 0, drawFbo_ = 0;
    const void* context_ = nullptr;  // the GL context the frame buffers belong to
    uint64_t taken_ = 0;
    size_t pending_ = 0;  // strips of the last refresh whose still is to be taken again
};
