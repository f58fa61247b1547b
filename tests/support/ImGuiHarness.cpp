/*
 * Runs ImGui frames with no screen and reads back what they would have shown. The input helpers
 * change ImGui's input state and then mostly run a frame, which calls the test's draw function and
 * rebuilds the text from the vertices in the draw lists. The queries look at the last frame, so
 * they need one to have run. Work goes to one of two contexts, the plain one or the front end's,
 * whichever the constructor made, and is entered through a scope.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "tests/support/ImGuiHarness.h"

#include <imgui_internal.h>

#include "platform/ui/Context.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// Any non-null handle serves: nothing is ever drawn on screen.
ImTextureID const FontTexture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0xF0));
}  // namespace

ImGuiHarness::ImGuiHarness(ImVec2 windowSize, ImVec2 displaySize)
    : ui_(std::make_unique<UiContext>()), windowSize_(windowSize) {
    ui_->setFontTexture(FontTexture);
    setUp(displaySize);
}

ImGuiHarness::ImGuiHarness(FrontEnd, ImVec2 windowSize, ImVec2 displaySize, float contentScale)
    : frontEnd_(std::make_unique<ui::Context>()), windowSize_(windowSize), contentScale_(contentScale) {
    // The scale is set before setUp indexes the glyphs, so the index is taken from the atlas at
    // this scale.
    ui::FontAtlas::shared().setRasterScale(contentScale);
    // A window that showed before has uploaded the atlas; otherwise any handle serves.
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(FontTexture);
    lastTime_ = ui::UiClock::now();
    setUp(displaySize);
}

// Each constructor fills just one of the two pointers, and the other stays null.
ImGuiContext* ImGuiHarness::context() const { return ui_ ? ui_->context() : frontEnd_->imgui(); }

void ImGuiHarness::setUp(ImVec2 displaySize) {
    ui::Context::Scope scope(context());
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = displaySize;
    io.DisplayFramebufferScale = ImVec2(contentScale_, contentScale_);
    io.DeltaTime = 1.0f / 60.0f;
    // ImGui reads this position as no mouse at all, so nothing is hovered until a test moves it.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    // Frames are 1/60 s apart: without this, two clicks of one test would make a double click.
    io.MouseDoubleClickTime = 0.0f;
    // Draw lists may pass 65536 vertices, as the windows' renderer allows.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Maps each key to itself, so pressKey can use an ImGuiKey directly as the index into
    // KeysDown.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    indexGlyphs();
}

// The index holds pointers into the fonts' glyph arrays, so it must be rebuilt whenever the atlas
// is; the generation noted at the end tells frame() when.
void ImGuiHarness::indexGlyphs() {
    // Every glyph's top-left texture coordinate is unique in the atlas: it names the glyph.
    glyphsByUv_.clear();
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& glyph : font->Glyphs)
            if (glyph.Visible) glyphsByUv_.emplace(std::make_pair(glyph.U0, glyph.V0), Glyph{font, &glyph});
    glyphGeneration_ = ui::FontAtlas::shared().generation();
}

ImGuiHarness::~ImGuiHarness() {
    // The atlas is shared by the process, so a scaled harness puts the scale back for the next
    // one.
    if (frontEnd_ && contentScale_ != 1.f) ui::FontAtlas::shared().setRasterScale(1.f);
}

ImGuiIO& ImGuiHarness::io() {
    ui::Context::Scope scope(context());
    return ImGui::GetIO();
}

void ImGuiHarness::frame() {
    ui::Context::Scope scope(context());
    if (frontEnd_) {
        // As the window loop does: the main queue's due work, then the frame.
        ui::MainQueue::shared().runDue();
        ui::prepareFrame(lastTime_);
        // Checked after prepareFrame, so an atlas rebuilt there is indexed before this frame's
        // text is read.
        if (glyphGeneration_ != ui::FontAtlas::shared().generation()) indexGlyphs();
        ui::ControlTable::shared().beginFrame("harness", int(windowSize_.x), int(windowSize_.y));
    }
    ImGui::NewFrame();
    // Pinned to the origin on every frame, so positions in the harness window are also display
    // positions.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(windowSize_);
    ImGui::Begin("##harness", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (draw) draw();
    ImGui::End();
    ImGui::Render();
    if (frontEnd_) ui::ControlTable::shared().endFrame();
    readBackText();
}

// Recovers text from geometry: each glyph's quad is recognised by its texture coordinate, and the
// distance from the previous glyph decides whether it continues the word, follows spaces or starts
// a new line. Lines come in drawing order, not sorted by place.
void ImGuiHarness::readBackText() {
    renderedText_.clear();
    renderedLines_.clear();
    ImDrawData* data = ImGui::GetDrawData();
    if (!data) return;
    size_t lineStart = 0;
    const ImFont* lineFont = nullptr;
    ImVec2 linePos(0, 0);
    // The newline goes into the joined text only; the recorded line ends before it.
    auto endLine = [&] {
        renderedLines_.push_back(Line{renderedText_.substr(lineStart), lineFont, linePos});
        renderedText_ += '\n';
        lineStart = renderedText_.size();
    };
    bool inRun = false;
    float expectedX = 0.0f;
    float lineTop = 0.0f;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        if (inRun) endLine();
        inRun = false;
        for (const ImDrawVert& vertex : data->CmdLists[l]->VtxBuffer) {
            auto found = glyphsByUv_.find(std::make_pair(vertex.uv.x, vertex.uv.y));
            // Skips plain shapes and the other three corners of a glyph's quad, so each glyph
            // counts once.
            if (found == glyphsByUv_.end()) continue;
            const ImFontGlyph& glyph = *found->second.glyph;
            // Glyph metrics are in the baked font's pixels; Scale maps them to the points drawn.
            const float scale = found->second.font->Scale;
            // Takes the glyph's own offset off again to get the pen position. Letters of one line
            // then share a top, whatever their heights.
            const float penX = vertex.pos.x - glyph.X0 * scale;
            const float top = vertex.pos.y - glyph.Y0 * scale;
            if (inRun) {
                const bool sameLine = std::fabs(top - lineTop) < 0.5f;
                const float gap = penX - expectedX;
                // A space leaves no quad, so it is inferred from the gap. With spaces 4 wide, a
                // gap of 8.1 is 2.025 spaces and becomes two; a gap of 10 is 2.5, too far from a
                // whole number, and starts a new line. So does a gap of five spaces or more, which
                // keeps columns apart.
                const float spaces = gap / (found->second.font->FindGlyph(' ')->AdvanceX * scale);
                const float whole = std::round(spaces);
                if (sameLine && std::fabs(gap) < 0.5f) {
                } else if (sameLine && whole >= 1 && whole <= 4 && std::fabs(spaces - whole) < 0.05f) {
                    renderedText_.append(static_cast<size_t>(whole), ' ');
                } else {
                    endLine();
                }
            }
            if (renderedText_.size() == lineStart) {
                lineFont = found->second.font;
                linePos = ImVec2(penX, top);
            }
            char utf8[5] = {};
            ImTextCharToUtf8(utf8, glyph.Codepoint);
            renderedText_ += utf8;
            expectedX = penX + glyph.AdvanceX * scale;
            lineTop = top;
            inRun = true;
        }
    }
    // The last line is recorded without a newline after it in the joined text.
    if (inRun) renderedLines_.push_back(Line{renderedText_.substr(lineStart), lineFont, linePos});
}

const ImFont* ImGuiHarness::fontOfLine(const std::string& line) const {
    for (const Line& rendered : renderedLines_)
        if (rendered.text == line) return rendered.font;
    return nullptr;
}

// Gives the pen position of the first glyph and the line's top, for the first line that matches in
// full; (-1, -1) when none does.
ImVec2 ImGuiHarness::linePosition(const std::string& line) const {
    for (const Line& rendered : renderedLines_)
        if (rendered.text == line) return rendered.position;
    return ImVec2(-1, -1);
}

void ImGuiHarness::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

void ImGuiHarness::withContext(const std::function<void()>& fn) {
    ui::Context::Scope scope(context());
    fn();
}

void ImGuiHarness::moveMouse(ImVec2 position) {
    io().MousePos = position;
    frame();
}

void ImGuiHarness::mouseDown(int button) {
    io().MouseDown[button] = true;
    frame();
}

void ImGuiHarness::mouseUp(int button) {
    io().MouseDown[button] = false;
    frame();
}

// Moves, presses and releases in three separate frames: ImGui samples the button once a frame, so
// a press and release within one would go unseen.
void ImGuiHarness::click(ImVec2 position, int button) {
    moveMouse(position);
    mouseDown(button);
    mouseUp(button);
}

// The pointer travels in equal steps, since a single jump gives a widget just one frame of
// dragging. From 0 to 100 in four steps it stops at 25, 50, 75 and 100, and is released there.
void ImGuiHarness::drag(ImVec2 from, ImVec2 to, int button, int steps) {
    moveMouse(from);
    mouseDown(button);
    for (int i = 1; i <= std::max(1, steps); ++i) {
        const float t = float(i) / float(std::max(1, steps));
        moveMouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    mouseUp(button);
}

void ImGuiHarness::doubleClick(ImVec2 position) {
    const float saved = io().MouseDoubleClickTime;
    // Double clicks are off by default here; the longer time must last through the second press
    // and is then put back.
    io().MouseDoubleClickTime = 10.0f;
    click(position);
    mouseDown(0);
    mouseUp(0);
    io().MouseDoubleClickTime = saved;
}

void ImGuiHarness::scroll(float wheel) {
    // ImGui clears the wheel at the end of the frame, so one call scrolls once.
    io().MouseWheel = wheel;
    frame();
}

// Runs no frame: the modifiers hold for the following calls until they are set again.
void ImGuiHarness::setModifiers(bool ctrl, bool shift, bool alt) {
    ImGuiIO& in = io();
    in.KeyCtrl = ctrl;
    in.KeyShift = shift;
    in.KeyAlt = alt;
}

void ImGuiHarness::dropFiles(const std::vector<std::string>& paths) {
    if (onDrop) onDrop(paths);
    frame();
}

void ImGuiHarness::type(const std::string& utf8) {
    io().AddInputCharactersUTF8(utf8.c_str());
    frame();
}

// The second frame lets ImGui see the key up, so pressing the same key again counts as a new
// press.
void ImGuiHarness::pressKey(ImGuiKey key) {
    io().KeysDown[key] = true;
    frame();
    io().KeysDown[key] = false;
    frame();
}

void ImGuiHarness::provideImages() {
    // Needs the harness made with the plain context, as the front end's leaves ui_ null.
    ui_->inputs().imageNamed = [this](const std::string& name) -> void* { return imageTexture(name); };
}

ImTextureID ImGuiHarness::imageTexture(const std::string& name) {
    auto found = images_.find(name);
    if (found != images_.end()) return found->second;
    // Handles count up from 0x1000 by order of first use, so each name keeps its own and none
    // equals the font's.
    ImTextureID texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x1000 + images_.size()));
    images_.emplace(name, texture);
    return texture;
}

bool ImGuiHarness::showsText(const std::string& text) const {
    return renderedText_.find(text) != std::string::npos;
}

// Null before the first frame; the data belongs to ImGui and is replaced by the next one.
ImDrawData* ImGuiHarness::drawData() const {
    ui::Context::Scope scope(context());
    return ImGui::GetDrawData();
}

// Rectangles are left, top, right, bottom, in drawing order, and are not cut to the clip
// rectangle.
std::vector<ImVec4> ImGuiHarness::imageRects(ImTextureID texture) const {
    std::vector<ImVec4> rects;
    ImDrawData* data = drawData();
    if (!data) return rects;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.TextureId != texture) continue;
            // Pictures are single quads of six indices.
            for (unsigned int q = 0; q + 6 <= cmd.ElemCount; q += 6) {
                // Starts inside out, so the first vertex sets all four sides.
                ImVec4 r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
                for (unsigned int i = 0; i < 6; ++i) {
                    // Indices count from the command's own vertex offset, which is not zero once a
                    // list passes 65536 vertices.
                    const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + q + i]];
                    r = ImVec4(std::min(r.x, v.pos.x), std::min(r.y, v.pos.y), std::max(r.z, v.pos.x),
                               std::max(r.w, v.pos.y));
                }
                rects.push_back(r);
            }
        }
    }
    return rects;
}

// One box around all vertices of exactly this colour, alpha included, however many shapes they
// belong to; empty when there are none.
std::vector<ImVec4> ImGuiHarness::colorBounds(ImU32 color) const {
    ImDrawData* data = drawData();
    ImVec4 r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool found = false;
    if (data) {
        for (int l = 0; l < data->CmdListsCount; ++l) {
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                if (v.col != color) continue;
                found = true;
                r = ImVec4(std::min(r.x, v.pos.x), std::min(r.y, v.pos.y), std::max(r.z, v.pos.x),
                           std::max(r.w, v.pos.y));
            }
        }
    }
    if (!found) return {};
    return {r};
}

std::vector<std::array<ImVec2, 3>> ImGuiHarness::triangles(ImU32 color) const {
    std::vector<std::array<ImVec2, 3>> found;
    ImDrawData* data = drawData();
    if (!data) return found;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue;
            for (unsigned int i = 0; i + 3 <= cmd.ElemCount; i += 3) {
                std::array<ImVec2, 3> triangle;
                bool all = true;
                for (unsigned int k = 0; k < 3 && all; ++k) {
                    const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + k]];
                    // One corner of another colour rules the triangle out, which leaves out the
                    // fading edges of smoothed shapes.
                    all = v.col == color;
                    triangle[k] = v.pos;
                }
                if (all) found.push_back(triangle);
            }
        }
    }
    return found;
}

// Tests vertices, not shapes: one that crosses the region's border counts only by its corners
// inside, and one that covers the region entirely adds nothing.
std::vector<ImVec4> ImGuiHarness::visibleBounds(ImVec4 region) const {
    ImDrawData* data = drawData();
    ImVec4 r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool found = false;
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) == 0) continue;
            if (v.pos.x < region.x || v.pos.y < region.y || v.pos.x > region.z || v.pos.y > region.w) continue;
            found = true;
            r = ImVec4(std::min(r.x, v.pos.x), std::min(r.y, v.pos.y), std::max(r.z, v.pos.x), std::max(r.w, v.pos.y));
        }
    if (!found) return {};
    return {r};
}

bool ImGuiHarness::popupOpen() const {
    ui::Context::Scope scope(context());
    return GImGui->OpenPopupStack.Size > 0;
}

ImVec2 ImGuiHarness::popupItemCenter(int index) const {
    ui::Context::Scope scope(context());
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size == 0 || !g.OpenPopupStack.back().Window) return ImVec2(-1, -1);
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    // Rows are taken to be one text line each. With a font size of 13 and spacing of 4, the centre
    // of row 2 lies 2 * 17 + 6.5 = 40.5 below the padding.
    const float line = g.FontSize + g.Style.ItemSpacing.y;
    return ImVec2(popup->Pos.x + popup->WindowPadding.x + 10,
                  popup->Pos.y + popup->WindowPadding.y + line * static_cast<float>(index) + g.FontSize * 0.5f);
}

std::vector<ImVec4> ImGuiHarness::windowRects(const std::string& nameContains) const {
    ui::Context::Scope scope(context());
    std::vector<ImVec4> rects;
    for (const ImGuiWindow* window : GImGui->Windows) {
        // Windows from earlier frames stay in ImGui's list, so inactive ones are skipped.
        if (!window->Active || std::string(window->Name).find(nameContains) == std::string::npos) continue;
        rects.emplace_back(window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    }
    return rects;
}

// The padding alone is the answer because the harness window sits at the origin and has no title
// bar.
ImVec2 ImGuiHarness::contentOrigin() const {
    ui::Context::Scope scope(context());
    return ImGui::GetStyle().WindowPadding;
}
