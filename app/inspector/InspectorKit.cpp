/*
 * Gives the inspector's panes their shared parts: queues that send edits one after another, a test
 * for whether a read is newer than those edits, a panel that slides open, and small drawing
 * helpers. PaneEdits sends through its EditLines and notes how many reads had been asked for as an
 * edit starts, then compares that with the read last applied. The drawing helpers work in
 * immediate mode: they measure, draw at the cursor and mostly record the control's rectangle, so
 * the caller places the cursor first, for instance through ControlLine.
 */
#include "app/inspector/InspectorKit.h"

#include <algorithm>
#include <cstdio>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/client/EditorGraph.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace inspector {

// ---------------------------------------------------------------------------------------------
// Edit lines

struct EditLine::State {
    bool inFlight = false;
    // Room for one edit only; empty when nothing waits.
    Edit waiting;
    // Kept for its lifetime alone: letting go of it tells its maker that the line has come to
    // rest.
    std::shared_ptr<void> held;
};

EditLine::EditLine() : state_(std::make_shared<State>()) {}

void EditLine::send(Edit edit) {
    if (state_->inFlight) {
        // The newest edit replaces the one waiting. If A is under way and B then C are sent, C
        // follows A and B never goes out, which suits edits that each carry a whole value, as from
        // a dragged slider.
        state_->waiting = std::move(edit);
        return;
    }
    start(state_, std::move(edit));
}

void EditLine::start(const std::shared_ptr<State>& state, Edit edit) {
    // Set before the edit is called, so that a completion arriving during the call can reset it.
    state->inFlight = true;
    // The completion holds the line's state, so a waiting edit goes after its control is gone.
    edit([state](bool) {
        state->inFlight = false;
        // The outcome passed in is ignored: a failed edit lets the next one go just as a
        // successful one does.
        if (!state->waiting) {
            state->held.reset();
            return;
        }
        Edit next = std::move(state->waiting);
        // A moved-from std::function isn't guaranteed to be empty, so it is emptied by hand;
        // otherwise busy() could stay true.
        state->waiting = nullptr;
        start(state, std::move(next));
    });
}

bool EditLine::busy() const { return state_->inFlight || state_->waiting; }

// Replaces a token already held. The token goes when an edit completes with none waiting, or with
// the state itself; calling this on an idle line keeps it until one of those happens.
void EditLine::holdWhileBusy(std::shared_ptr<void> token) { state_->held = std::move(token); }

// ---------------------------------------------------------------------------------------------
// Parameter records

void ParameterRecords::change(const std::string& id, const std::function<void(ParameterInfo&)>& change) const {
    // With a graph the change goes through the graph's record; without one, own_ must point to a
    // list. There the first parameter with the id is changed, and an unknown id does nothing.
    if (graph_) {
        graph_->editInspectedParameter(id, change);
        return;
    }
    for (auto& p : *own_)
        if (p.id == id) return change(p);
}

std::shared_ptr<void> ParameterRecords::hold(const std::string& id, ParameterField field) const {
    // A list of the control's own is never read again: nothing to keep it from.
    return graph_ ? graph_->holdInspectedField(id, field) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// A pane's edits

PaneEdits::PaneEdits(size_t lines) : lines_(lines), mark_(std::make_shared<uint64_t>(0)) {}

void PaneEdits::send(size_t line, const EditorGraph& graph, EditLine::Edit edit) {
    // The mark is taken when the edit goes out: an edit that waits goes after the reads asked
    // for meanwhile.
    lines_.at(line).send([mark = mark_, &graph, edit = std::move(edit)](EditorDone done) {
        *mark = graph.inspectorReadsAsked();
        edit(std::move(done));
    });
}

bool PaneEdits::busy() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const EditLine& l) { return l.busy(); });
}

bool PaneEdits::readIsFresh(const EditorGraph& graph) const {
    // Strictly greater, because a read asked for before the edit may carry the old value. If 5
    // reads had been asked for when the edit went out, read 5 doesn't count and read 6 does. While
    // a line is busy no read counts.
    return !busy() && graph.inspectorReadApplied() > *mark_;
}

// ---------------------------------------------------------------------------------------------
// Panels coming in and leaving

void Reveal::setOpen(bool open, bool animated) {
    // Lets a caller pass the wanted state in each frame without starting the animation over.
    if (open == open_) return;
    open_ = open;
    if (animated)
        shown_.animateTo(open ? 1.f : 0.f, ui::Animation::easeInOut(Seconds));
    else
        shown_.set(open ? 1.f : 0.f);
}

// Stays true while the panel closes, so callers go on drawing it until it has fully gone.
bool Reveal::visible() const { return open_ || shown_.value() > 0.f; }

void Reveal::draw(const std::function<void()>& content) {
    const float p = std::clamp(shown_.value(), 0.f, 1.f);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    // height_ was measured in the last draw, so a fully open panel isn't clipped by it: content
    // that has just grown would lose its lower end for a frame.
    const float clipBottom = p >= 1.f ? start.y + 1e6f : start.y + p * height_;
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::PushClipRect(start, ImVec2(start.x + width, clipBottom), true);
    ui::draw::Group group(list);
    if (!open_) ImGui::BeginDisabled();
    // Starts the content above the panel by the hidden part, so its bottom edge comes into view
    // first. At a height of 200 and p = 0.25 it begins 150 higher and its last 50 points show.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y - (1.f - p) * height_));
    ImGui::BeginGroup();
    if (content) content();
    ImGui::EndGroup();
    const float height = ImGui::GetItemRectSize().y;
    if (!open_) ImGui::EndDisabled();
    group.end(p, 1.f, start);
    ImGui::PopClipRect();
    height_ = height;
    ImGui::SetCursorScreenPos(start);
    // Only the visible share is claimed, so whatever lies below moves along with the panel.
    ImGui::Dummy(ImVec2(width, p * height));
}

// ---------------------------------------------------------------------------------------------
// A line of controls

ControlLine::ControlLine(float width, float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    rect_ = ui::Rect{at.x, at.y, width, height};
    // The two edges move towards each other as controls are placed. Neither is checked against the
    // other, so the caller must see that both sides fit.
    leadingX_ = at.x;
    trailingX_ = at.x + width;
}

ControlLine::~ControlLine() {
    // The line claims its rectangle here, whatever was placed in it. It therefore has to go out of
    // scope before anything below it is laid out.
    ImGui::SetCursorScreenPos(ImVec2(rect_.x, rect_.y));
    ImGui::Dummy(ImVec2(rect_.w, rect_.h));
}

void ControlLine::leading(ui::Vec2 size, float gap) {
    // The gap counts only from the second control on, so the first sits flush with the edge.
    const float x = leadingX_ + (anyLeading_ ? gap : 0.f);
    anyLeading_ = true;
    leadingX_ = x + size.x;
    ImGui::SetCursorScreenPos(ImVec2(x, rect_.y + (rect_.h - size.y) * 0.5f));
}

void ControlLine::trailing(ui::Vec2 size, float gap) {
    // Works inwards from the right, so the first control placed is the rightmost. In a line from 0
    // to 200, a control 20 wide lands at 180, and one 30 wide with a gap of 8 at 142.
    const float x = trailingX_ - (anyTrailing_ ? gap : 0.f) - size.x;
    anyTrailing_ = true;
    trailingX_ = x;
    ImGui::SetCursorScreenPos(ImVec2(x, rect_.y + (rect_.h - size.y) * 0.5f));
}

// The edge is a screen position taken from the cursor at construction, so the cursor must already
// be at the content's left side.
WidthScope::WidthScope(float width) : DSRightEdgeScope(ImGui::GetCursorScreenPos().x + std::max(1.f, width)) {}

// ---------------------------------------------------------------------------------------------
// Icon buttons and text

namespace {
constexpr float PlainPadding = 4.f;
ImFont* symbolFont(SystemTextStyle style) { return ds::symbols(systemTextFont(style).size); }
}  // namespace

ui::Vec2 symbolButtonSize(const std::string& symbol, SystemTextStyle style) {
    const ImVec2 glyph = ds::textSize(symbolFont(style), ui::symbolText(symbol));
    // Adds the padding on both sides: a 20 × 20 glyph counts as 28 × 28. symbolButton() hands over
    // the bare glyph size instead, so use this result for layout only.
    return {glyph.x + 2 * PlainPadding, glyph.y + 2 * PlainPadding};
}

bool symbolButton(const std::string& id, const std::string& symbol, const Color& color, bool on,
                  SystemTextStyle style, const std::optional<std::string>& tooltip) {
    ImFont* font = symbolFont(style);
    const std::string glyph = ui::symbolText(symbol);
    const ImVec2 size = ds::textSize(font, glyph);
    const bool clicked = DSPlainHitAreaButton(id, ui::Vec2{size.x, size.y}, [&](ui::Vec2 at) {
        ds::drawText(ImGui::GetWindowDrawList(), font, ImVec2(at.x, at.y), ds::u32(color), glyph);
    });
    if (tooltip && ImGui::IsItemHovered()) ui::draw::tooltip(*tooltip);
    ui::setNextControlId(id);
    // The on state goes only into the record; it doesn't change the drawing, so the caller shows
    // it through the colour.
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), symbol, DSEnvironment::isEnabled(), on);
    return clicked;
}

namespace {
// Measures a symbol with its title once for both labelButtonSize() and labelButton(), so the space
// reserved and the drawing can't drift apart.
struct LabelLook {
    ImFont *font, *icon;
    std::string glyph;
    ImVec2 glyphSize, titleSize, size;
    LabelLook(const std::string& symbol, const std::string& title, const Font& f)
        : font(ds::font(f)), icon(ds::symbols(f.size)), glyph(ui::symbolText(symbol)) {
        glyphSize = ds::textSize(icon, glyph);
        titleSize = ds::textSize(font, title);
        // The 4 is the gap between symbol and title, and labelButton() repeats it when it places
        // the title. The taller of the two sets the height, and the other is centred in it.
        size = ImVec2(glyphSize.x + 4 + titleSize.x, std::max(glyphSize.y, titleSize.y));
    }
};
}  // namespace

ui::Vec2 labelButtonSize(const std::string& symbol, const std::string& title, const Font& font) {
    const LabelLook look(symbol, title, font);
    return {look.size.x + 2 * PlainPadding, look.size.y + 2 * PlainPadding};
}

bool labelButton(const std::string& id, const std::string& symbol, const std::string& title, const Font& font,
                 const Color& color) {
    const LabelLook look(symbol, title, font);
    const bool clicked = DSPlainHitAreaButton(id, ui::Vec2{look.size.x, look.size.y}, [&](ui::Vec2 at) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        ds::drawText(list, look.icon, ImVec2(at.x, at.y + (look.size.y - look.glyphSize.y) * 0.5f), ds::u32(color),
                     look.glyph);
        ds::drawText(list, look.font, ImVec2(at.x + look.glyphSize.x + 4, at.y + (look.size.y - look.titleSize.y) * 0.5f),
                     ds::u32(color), title);
    });
    ui::setNextControlId(id);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), title, DSEnvironment::isEnabled());
    return clicked;
}

ui::Vec2 textSize(const std::string& text, const Font& font) {
    const ImVec2 size = ds::textSize(ds::font(font), text);
    return {size.x, size.y};
}

void text(const std::string& id, const std::string& text, const Font& font, const Color& color) {
    ImFont* f = ds::font(font);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ds::textSize(f, text);
    ds::drawText(ImGui::GetWindowDrawList(), f, at, ds::u32(color), text);
    // Drawing into the list doesn't move the cursor, so the Dummy takes the text's place in the
    // layout.
    ImGui::Dummy(size);
    if (!id.empty()) ui::setNextControlId(id);
    ds::recordControl(at, ImVec2(at.x + size.x, at.y + size.y), text, DSEnvironment::isEnabled());
}

ui::Vec2 smallSwitchSize(const std::string& label, const ThemeManager& theme) {
    const float k = 0.85f;  // the small switch's scale of the sizing tokens
    const ui::Vec2 text = textSize(label, theme.typography().bodyFont());
    const float w = float(theme.sizing().toggleTrackWidth) * k, h = float(theme.sizing().toggleTrackHeight) * k;
    // Only the track is scaled; the label keeps its full size. A track 40 × 20 would count as 34 ×
    // 17, and a taller label then sets the height.
    return {w + float(theme.spacing().sm) + text.x, std::max(h, text.y)};
}

bool inputString(const char* label, const char* hint, std::string& value, int flags) {
    // The overload for std::string resizes the string as the user types, so there is no fixed
    // buffer length to choose.
    return ImGui::InputTextWithHint(label, hint, &value, flags);
}

bool inputMultiline(const char* label, std::string& value, ui::Vec2 size, int flags) {
    return ImGui::InputTextMultiline(label, &value, ImVec2(size.x, size.y), flags);
}

bool keyPressed(int key, bool take) {
    const int index = ImGui::GetKeyIndex(ImGuiKey(key));
    // A negative index means the key isn't mapped. Passing false leaves out key repeat, so holding
    // a key counts once.
    if (index < 0 || !ImGui::IsKeyPressed(index, false)) return false;
    // A key counts as pressed while its time held is 0: past that it is only held.
    if (take) ImGui::GetIO().KeysDownDuration[index] = std::max(ImGui::GetIO().DeltaTime, 1e-4f);
    return true;
}

bool symbolFrameButton(const std::string& id, const std::string& symbol, ui::Vec2 frame, const Color& color,
                       float size) {
    ImFont* font = ds::symbols(size);
    const std::string glyph = ui::symbolText(symbol);
    const ImVec2 drawn = ds::textSize(font, glyph);
    const bool clicked = DSPlainHitAreaButton(id, frame, [&](ui::Vec2 at) {
        ds::drawText(ImGui::GetWindowDrawList(), font,
                     ImVec2(at.x + (frame.x - drawn.x) * 0.5f, at.y + (frame.y - drawn.y) * 0.5f), ds::u32(color), glyph);
    });
    ui::setNextControlId(id);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), symbol, DSEnvironment::isEnabled());
    return clicked;
}

std::string twoDecimals(const char* format, float a, float b) {
    // The format must take exactly two doubles, and it alone decides the number of decimals. A
    // result longer than 95 characters is cut off.
    char text[96];
    std::snprintf(text, sizeof text, format, double(a), double(b));
    return text;
}

void picture(const InspectorContext& c, const std::string& connectableId, ui::Rect rect, float radius) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min(rect.x, rect.y), max(rect.x + rect.w, rect.y + rect.h);
    const float grey = TextureDisplayView::Grey;
    // The grey lies underneath, so it shows while there is no texture and through transparent
    // parts of the picture. Nothing here claims layout space; the caller reserves the rectangle.
    ui::draw::fillRoundedRect(list, min, max, radius, ImGui::GetColorU32(ImVec4(grey, grey, grey, 1.f)));
    if (auto texture = c.textures.texture(connectableId, 0, 0, false, PictureNeed::editing))
        ui::draw::picture(list, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)), min, max, radius);
}

void divider(const InspectorContext& c, float width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width, at.y + 1), ds::u32(c.colors().border));
    ImGui::Dummy(ImVec2(width, 1));
}

}  // namespace inspector
