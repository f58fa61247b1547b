#pragma once
// A headless Dear ImGui host for widget tests: the engine's UiContext (with its built font atlas
// and a dummy font texture), a fixed display size, frames begun and rendered without a window or
// GL, simulated mouse and keyboard input, and what the last frame showed: every text it rendered
// (read back from the glyphs in its draw lists) and the draw lists themselves.
#include <imgui.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tilebrowser/UiContext.h"

namespace ui {
class Context;
}

class ImGuiHarness {
public:
    // The host window starts at the display's top left; its content region is the window size
    // less the style's window padding (8 on each side by default).
    explicit ImGuiHarness(ImVec2 windowSize = ImVec2(416, 900), ImVec2 displaySize = ImVec2(1600, 1200));
    // Over the front end's own context (platform/ui): its shared font atlas, fonts baked between
    // frames, frame times from the UI clock (a test drives it with UiClock::useManual), and the
    // control table filled under the window name "harness". The host window has no padding.
    // Each frame first runs the main queue's due tasks, as the window loop does (see
    // ImGuiHarnessEngine.h for a real engine behind the views).
    // A content scale above 1 stands for a denser screen: sizes stay in points, the fonts are
    // baked at that many pixels per point (restored to 1 when the harness goes).
    struct FrontEnd {};
    ImGuiHarness(FrontEnd, ImVec2 windowSize = ImVec2(800, 900), ImVec2 displaySize = ImVec2(1600, 1200),
                 float contentScale = 1.f);
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    // Drawn inside the host window on every frame.
    std::function<void()> draw;

    // One complete frame: NewFrame, the host window with draw(), Render.
    void frame();
    void frames(int count);
    // Runs fn with the harness context current, outside a frame (for reading state between frames).
    void withContext(const std::function<void()>& fn);

    // Input; each call runs one frame with the new input state.
    void moveMouse(ImVec2 position);
    void mouseDown(int button = 0);
    void mouseUp(int button = 0);
    // Moves there, presses and releases: three frames; a press of a usual button reports on the last.
    void click(ImVec2 position, int button = 0);
    // Presses at from, moves to to while held (through `steps` - 1 points between), releases there.
    void drag(ImVec2 from, ImVec2 to, int button = 0, int steps = 2);
    // Two clicks close enough in time to make a double click.
    void doubleClick(ImVec2 position);
    // One turn of the wheel (positive: away from the user), at the pointer.
    void scroll(float wheel);
    void setModifiers(bool ctrl, bool shift = false, bool alt = false);
    // Files dropped on the window at the pointer, as the window's onDrop hands them over; then a frame.
    std::function<void(const std::vector<std::string>&)> onDrop;
    void dropFiles(const std::vector<std::string>& paths);
    // Queues the UTF-8 text as typed characters and runs a frame.
    void type(const std::string& utf8);
    // Holds the key for one frame and releases it in the next.
    void pressKey(ImGuiKey key);

    // Serves every interface image by name with a dummy texture of its own (see imageTexture).
    void provideImages();
    // The dummy texture that provideImages serves for the image name.
    ImTextureID imageTexture(const std::string& name);

    // What the last frame showed. The text is read back from the glyphs drawn, window by window in
    // display order: runs of glyphs on one baseline form a line, spaces are recovered from the
    // gaps, and every other break starts a new line ("\n"). Text that was clipped away is missing.
    const std::string& renderedText() const { return renderedText_; }
    bool showsText(const std::string& text) const;
    // The font of the first rendered line that equals the text; null when no line does.
    const ImFont* fontOfLine(const std::string& line) const;
    // Where the first rendered line that equals the text starts (its pen position and the top of
    // its line); (-1, -1) when no line does.
    ImVec2 linePosition(const std::string& line) const;
    // Screen rectangles of the picture quads drawn with the texture, in drawing order.
    std::vector<ImVec4> imageRects(ImTextureID texture) const;
    // The bounds of every vertex drawn in exactly this colour (min.x, min.y, max.x, max.y), or
    // an empty result when none was.
    std::vector<ImVec4> colorBounds(ImU32 color) const;
    bool drewColor(ImU32 color) const { return !colorBounds(color).empty(); }
    // The triangles drawn wholly in exactly this colour (an anti-aliased shape's solid core,
    // without its fading fringe).
    std::vector<std::array<ImVec2, 3>> triangles(ImU32 color) const;
    // The bounds of the visible vertices (opacity above 0) drawn inside the region (min.x,
    // min.y, max.x, max.y); an empty result when there is none.
    std::vector<ImVec4> visibleBounds(ImVec4 region) const;
    ImDrawData* drawData() const;

    // The centre of the index-th one-line item of the topmost open popup (a combo list, a context
    // menu), counting from its first line: items one font height high, ItemSpacing.y apart.
    ImVec2 popupItemCenter(int index) const;
    bool popupOpen() const;
    // Screen rectangles (min.x, min.y, max.x, max.y) of the windows drawn in the last frame whose
    // names contain the text (child windows are named "<parent>/<name>_<id>").
    std::vector<ImVec4> windowRects(const std::string& nameContains) const;

    // Screen position where the host window's content starts.
    ImVec2 contentOrigin() const;
    ImGuiIO& io();
    UiContext& ui() { return *ui_; }
    ImGuiContext* context() const;

private:
    struct Glyph {
        const ImFont* font;
        const ImFontGlyph* glyph;
    };
    void readBackText();
    void indexGlyphs();
    void setUp(ImVec2 displaySize);

    std::unique_ptr<UiContext> ui_;
    std::unique_ptr<ui::Context> frontEnd_;
    double lastTime_ = 0;
    uint64_t glyphGeneration_ = 0;
    std::map<std::pair<float, float>, Glyph> glyphsByUv_;
    ImVec2 windowSize_;
    float contentScale_ = 1.f;
    std::string renderedText_;
    struct Line {
        std::string text;
        const ImFont* font;
        ImVec2 position;
    };
    std::vector<Line> renderedLines_;
    std::map<std::string, ImTextureID> images_;
};
