#pragma once
// Draws a window's Dear ImGui draw data with OpenGL 3.2 core in the current context. Colours
// reach the frame buffer as they are (no sRGB conversion), so a fill shows its token's value
// exactly. The font atlas's texture lives in the shared object group and is uploaded again when
// the atlas was rebuilt.
//
// A frame whose draw data matches the last one's but for some vertices and some textures' pixels
// (a live picture's new frame, an arrow that bobs, a spinner) is drawn only where those changed,
// over what the frame buffer still holds (the frame of `age` frames back, GLX's buffer age; 0:
// nothing known, drawn whole): the rectangles the changed triangles covered in either frame (and
// those of the frames between), cleared and drawn again with every triangle that reaches into
// them, so that the window's pixels are those of the frame drawn whole. Anything else (another
// layout, other commands, a new font atlas, a layer, another size or clear colour, or changes
// over half the window) draws it whole.
// A texture's pixels count as unchanged only for the textures told of (noteTexture) and the font
// atlas; any other texture is drawn again wherever it shows.
#include <cstdint>
#include <memory>

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;
struct ImVec2;
struct ImVec4;

namespace ui::draw {
struct Layer;
}

namespace ui {

class Renderer {
public:
    Renderer();  // needs the window's context current
    ~Renderer();  // likewise
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame over `clearColor` (0..1 components) into frame buffer 0, which holds the
    // frame drawn `age` frames before (0: unknown).
    void render(ImDrawData* data, int framebufferWidth, int framebufferHeight, const float clearColor[4], int age);
    // The next frame is drawn whole.
    void forgetFrame();
    // What the last render drew afresh: the whole window, or so many pixels in so many rectangles.
    struct Drawn {
        bool whole = true;
        long long pixels = 0;
        int rectangles = 0;
    };
    Drawn lastDrawn() const { return drawn_; }
    // Partial frames for every window (on unless the environment sets VLR_WHOLE_FRAMES=1): off, each
    // frame is drawn whole, for comparisons.
    static void setPartialFrames(bool on);

    // A texture whose pixels change only where told: `version` names its pixels (a new version,
    // new pixels), so a partial frame draws it again only when its version moved. Any thread.
    static void noteTexture(unsigned texture, uint64_t version);
    // The texture is gone (its name may come back for other pixels).
    static void forgetTexture(unsigned texture);
    // The same for the frame being built only (a picture another thread may replace once the frame
    // has drawn it): told again by each frame that draws it.
    static void noteFrameTexture(unsigned texture, uint64_t version);
    // A version no texture had before.
    static uint64_t newTextureVersion();

    // Uploads the atlas if it changed since the last upload and sets its texture on the atlas.
    static void syncFontTexture();
    // Deletes what the windows' contexts share (the atlas's texture, the dots' program), with a
    // context of their share group current: the last window takes them along, and the windows of
    // a share group made after it make their own (the names would name nothing, or another's).
    static void releaseShared();

    // Added to the first texture coordinate of a vertex whose texture is drawn opaque, over black
    // (ui::draw::picture).
    static constexpr float OpaqueShift = 2.f;
    // From the first, a dot grid is drawn (ui::draw::dotGrid; the command's data is the dots'
    // radius in points times 1024); from the second everything else again.
    static void dotGrid(const ImDrawList*, const ImDrawCmd*);
    static void plainDrawing(const ImDrawList*, const ImDrawCmd*);

    // The commands from here to the next endLayer of the list draw a layer (ui::draw::beginLayer).
    static void beginLayer(ImDrawList* list, const ImVec2& min, const ImVec2& max, draw::Layer layer);
    static void endLayer(ImDrawList* list);
    // A rectangle of the layer open in the list drawn afresh (ui::draw::freshInLayer).
    static void freshInLayer(ImDrawList* list, const ImVec4& rect);
    // The layers' pictures this renderer keeps (each two frame buffers while it is moved).
    int keptLayers() const;

private:
    struct Target;
    struct Layers;
    struct Kept;
    // The textures told for the frame are forgotten.
    static void frameRendered();
    // The rectangles (window pixels, top-down: x0, y0, x1, y1) where this frame differs from the
    // last one drawn; false when it is to be drawn whole.
    bool changes(const ImDrawData* data, const Target& window, const float clearColor[4], int age);
    // Keeps this frame's draw data to compare the next one with.
    void keep(const ImDrawData* data, const float clearColor[4], int width, int height);
    void setProjection(float l, float r, float t, float b);
    // What a run of triangles is drawn as: with the texture, or as a fill (one that is opaque
    // throughout without blending).
    enum class Kind { none, textured, fill, opaqueFill };
    struct Run {
        unsigned first, count;
        Kind kind;
    };
    // Binds the kind's program and blending when they are not bound already.
    void use(Kind kind);
    // Draws the list's commands [first, last) into the target; with `only` (pixels of the target,
    // top-down) just the triangles that reach into it, clipped to it.
    void drawCommands(const ImDrawList* list, int first, int last, const Target& target, const int* only,
                      unsigned& sinceFlush);
    // Draws the layer whose commands are [first, last) of the list; false when it is drawn as the
    // rest of the list.
    bool drawLayer(const ImDrawList* list, int first, int last, const Target& window, unsigned& sinceFlush);

    unsigned program_ = 0, fillProgram_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, cullEbo_ = 0;
    int projection_ = -1, texture_ = -1, fillProjection_ = -1;
    float projectionMatrix_[16] = {};
    Kind using_ = Kind::none;
    bool dots_ = false;  // between the dot grid's callbacks
    std::unique_ptr<Layers> layers_;
    std::unique_ptr<Kept> kept_;
    Drawn drawn_;
};

}  // namespace ui
