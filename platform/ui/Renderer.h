#pragma once
// Draws a window's Dear ImGui draw data with OpenGL 3.2 core in the current context. Colours
// reach the frame buffer as they are (no sRGB conversion), so a fill shows its token's value
// exactly. The font atlas's texture lives in the shared object group and is uploaded again when
// the atlas was rebuilt.
#include <memory>

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;
struct ImVec2;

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

    void render(ImDrawData* data, int framebufferWidth, int framebufferHeight);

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
    // The layers' pictures this renderer keeps (each two frame buffers while it is moved).
    int keptLayers() const;

private:
    struct Target;
    struct Layers;
    void setProjection(float l, float r, float t, float b);
    // Draws the list's commands [first, last) into the target; with `only` (pixels of the target,
    // top-down) just the triangles that reach into it, clipped to it.
    void drawCommands(const ImDrawList* list, int first, int last, const Target& target, const int* only,
                      unsigned& sinceFlush);
    // Draws the layer whose commands are [first, last) of the list; false when it is drawn as the
    // rest of the list.
    bool drawLayer(const ImDrawList* list, int first, int last, const Target& window, unsigned& sinceFlush);

    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, cullEbo_ = 0;
    int projection_ = -1, texture_ = -1;
    std::unique_ptr<Layers> layers_;
};

}  // namespace ui
