#pragma once
// TextureProvider: the front end's one cache of the engine's shared surfaces, one per node id,
// kept while the engine hands out the same surface (the same generation) and replaced when it
// hands out a new one. Drawing: texture() begins a read of the newest picture for the frame being
// built; the reads end once the window's draw data has been rendered, so the engine's fences
// cover the real draw. snapshot() copies a node's picture as RGBA rows, top row first, in the
// current (consumer's) context, at the picture's full size only. Main thread, with a context of
// the engine's share group current.
//
// Frames: a picture drawn asks for none by itself. The window that drew it draws again when the
// engine has shared a new one (its surface's generation or its picture's serial moved since the
// frame drew it), at most once an engine tick, also when the picture was missing or only a still
// then (an idle window wakes for a picture that comes late). A picture under a cover
// (ui::underCover: a modal, the welcome screen) asks for no frames.
//
// What is shown: every picture looked up while a window builds its frame is one that window shows
// (views look up only what they draw). Once a window's frame is rendered, its list replaces the
// one of its last frame, and when the pictures shown by all open windows change, the engine is
// told (it draws only what is shown, or needed by what is shown, and keeps a node's surface only
// while its picture is shown and a little after).
//
// A surface no open window shows any more is let go at once, its last picture kept as a small
// still (at most StillSide pixels a side) in its place: a picture shown again draws the still
// until the engine shares a surface for it again, never the empty grey.
//
// TextureDisplayView shows one node's live picture in an ImGui layout: a 0.15 grey box, then
// the picture over it; it takes no input, so clicks reach what lies beneath.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/PictureNeed.h"

class SharedSurface;
class VeloranEngine;

class TextureProvider {
public:
    // A picture to draw this frame: a GL texture name (GL_TEXTURE_2D) and its size.
    struct Texture {
        unsigned int name = 0;
        int width = 0;
        int height = 0;
        uint64_t generation = 0;
        int64_t frameSerial = -1;  // the node's pass count at this picture (-1: not known, a still)
    };
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first
    };

    static TextureProvider& shared();
    explicit TextureProvider(VeloranEngine& engine);
    ~TextureProvider();
    TextureProvider(const TextureProvider&) = delete;
    TextureProvider& operator=(const TextureProvider&) = delete;

    // The id's picture for the frame being built: its surface's newest, else the still of its
    // last picture, else none. A lookup that finds no surface forgets the id's entry; one whose
    // size is below 1 keeps it. The window draws again once the engine shares a new picture for
    // the id (see above).
    // `width` and `height`: the size the picture is drawn at, in points (0: not known, taken as
    // the picture's full size). `mayWait`: shown on a view in motion (a canvas being panned), the
    // picture may wait: the engine keeps the node's last picture rather than drawing it for this
    // look alone, and draws it again once no look at it waits. `need`: how much the picture is
    // needed (the most urgent of a frame's looks at it counts).
    std::optional<Texture> texture(const std::string& id, float width = 0, float height = 0, bool mayWait = false,
                                   PictureNeed need = PictureNeed::audience);
    // The id's surface now, for a caller that keeps showing its last picture after the id stops
    // sharing (or until another id has one); none as for texture().
    // The id counts as shown at its full size.
    std::shared_ptr<SharedSurface> surface(const std::string& id);
    // The newest picture of a surface the caller keeps, for the frame being built.
    std::optional<Texture> texture(const std::shared_ptr<SharedSurface>& surface);
    // Asks for a picture of the id drawn from now on, at that size (points; 0 x 0: its full size),
    // for a view that shows stills of it: the id counts as shown so (besides what the windows show)
    // until the engine has shared the pictures of AskTicks ticks since it was told of the look,
    // however long its ticks take (a large graph's may take seconds), and then until its asker has
    // seen it answered (askState(), snapshot()), which may come long after on a loaded machine (or
    // AnsweredKeptSeconds). An ask while one waits widens that one (counted anew when that made it
    // larger). `need` as for texture() (a stage strip's still is refreshed in turn; a snapshot is
    // the audience's).
    void ask(const std::string& id, float width = 0, float height = 0, PictureNeed need = PictureNeed::audience);
    // Where the id's last ask stands: none made (or forgotten), waiting for the engine, or answered:
    // the id's picture now (texture(), snapshot()) is one drawn for it, or none came.
    enum class Ask { none, waiting, answered };
    Ask askState(const std::string& id) const;
    // A copy of the id's current picture, always at its full size: none while the engine draws it
    // reduced (seen only on small cards). A snapshot asks for the full picture, so that one taken
    // again once the engine has drawn for it gets it; one that finds it, or finds none once the
    // ask is answered, forgets the ask.
    std::optional<Image> snapshot(const std::string& id);
    // A copy of the id's current picture as the engine shares it, reduced while it draws it so (the
    // last frame a small card showed), without asking for more; none without a picture.
    std::optional<Image> picture(const std::string& id);
    // Whether a snapshot of the id that found no picture may still find one: while the ask it made
    // waits (false while the engine does not run).
    bool snapshotMayCome(const std::string& id) const;
    // Forgets the id's surface and its still (the node is gone).
    void evict(const std::string& id);
    void clear();
    // Ends the reads begun since the last call: after the frame's draw data has been rendered.
    void endReads();
    // After a window's frame was rendered (its context current): what it showed becomes its list,
    // and the engine hears of a change in what all open windows show.
    void frameRendered();
    // The engine shared new pictures: each window that drew an older picture of one of them (or
    // none where one is shared now) is asked for a frame. Main thread.
    void picturesShared();

    static constexpr double MissingRetrySeconds = 0.1;
    static constexpr int StillSide = 192;
    // The tick in progress when an ask's look was told may have planned its passes without it; the
    // next one plans with it and shares what it drew for it.
    static constexpr uint64_t AskTicks = 2;
    // An answered ask whose asker has not looked again by then is taken as given up.
    static constexpr double AnsweredKeptSeconds = 2.0;

    bool hasEntry(const std::string& id) const { return cache_.count(id) != 0; }
    size_t entryCount() const { return cache_.size(); }
    bool hasStill(const std::string& id) const { return stills_.count(id) != 0; }
    // The stills kept, and those let go whose textures are not deleted yet.
    size_t stillCount() const { return stills_.size() + doomedStills_.size(); }
    // The generation of the surface cached for the id (0: none).
    uint64_t cachedGeneration(const std::string& id) const;

private:
    struct Read;
    // Begins a read of the surface's newest picture for the frame being built.
    std::optional<Texture> read(const std::shared_ptr<SharedSurface>& surface);
    // A picture shown: the largest size it is drawn at in a frame, in pixels (0: its full size).
    struct Look {
        int width = 0;
        int height = 0;
        bool waits = false;  // the picture may wait (VeloranEngine::TextureLook)
        PictureNeed need = PictureNeed::audience;
        bool operator==(const Look&) const = default;
        // The larger of two looks; a full-size look wins, and so does one that does not wait, and
        // the more urgent need.
        void widen(const Look& other);
    };
    using Looks = std::unordered_map<std::string, Look>;
    // A picture a window's frame drew (or looked for): by id, or a surface the caller keeps; what
    // it drew is the surface's generation and the picture's serial (0 and -1: none).
    struct Watch {
        std::string id;
        std::shared_ptr<SharedSurface> surface;
        uint64_t generation = 0;
        int64_t serial = -1;
    };
    void watch(Watch watch);
    // Whether the engine shares another picture than the one drawn.
    bool moved(const Watch& watch);
    std::shared_ptr<SharedSurface> surfaceFor(const std::string& id);
    // Notes that the window whose frame is being built shows the id at the size (points).
    void noteLook(const std::string& id, float width, float height, bool mayWait = false,
                  PictureNeed need = PictureNeed::audience);
    // Lets go of the surfaces no open window shows, keeping a still of each picture that was shown.
    void releaseUnshown(const Looks& shown);
    // Copies the surface's picture into a new still texture (a context current); none when it
    // has no picture.
    static std::optional<Texture> copyStill(SharedSurface& surface);
    // Reads the surface's newest picture back as RGBA rows, top row first (a context current).
    static std::optional<Image> readBack(SharedSurface& surface);
    void dropStill(const std::string& id);
    // Deletes the textures of stills let go (a context current).
    void deleteDoomedStills();

    VeloranEngine& engine_;
    std::unordered_map<std::string, std::shared_ptr<SharedSurface>> cache_;
    std::vector<std::unique_ptr<Read>> openReads_;
    // By window (its GL context): the looks of the frame being built and of its last frame.
    std::unordered_map<const void*, Looks> building_, shown_;
    // By window: the pictures of the frame being built and of its last frame.
    std::unordered_map<const void*, std::vector<Watch>> watchesBuilt_, watches_;
    std::optional<Looks> told_;  // what the engine was told last
    // The asks (see ask()), by id: the look, and the engine's publish count when it was told of it
    // (none before). An answered ask stays, without its look, until it is asked again or forgotten.
    // Once answered: when a frame first found it so (UiClock), and whether its asker has seen it
    // answered (askState(); the look ends then).
    struct Asked {
        Look look;
        std::optional<uint64_t> toldAt = std::nullopt;
        std::optional<double> answeredAt = std::nullopt;
        mutable bool seen = false;
    };
    std::unordered_map<std::string, Asked> asked_;
    bool answered(const Asked& asked) const;
    // The last pictures of surfaces let go, by id, and the textures of those let go in turn.
    std::unordered_map<std::string, Texture> stills_;
    std::vector<unsigned int> doomedStills_;
};

// One node's live picture, sized by the caller.
struct TextureDisplayView {
    std::string connectableId;
    // Draws at the cursor, width x height points.
    void draw(float width, float height) const;
    static constexpr float Grey = 0.15f;
};

// Writes RGBA rows (top row first) as a PNG file.
bool writePng(const std::string& path, const TextureProvider::Image& image);
