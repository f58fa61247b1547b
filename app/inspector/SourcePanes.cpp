/*
 * Draws the inspector controls for a movie source and a text source and turns what the user does
 * in them into engine edits. Shared helpers lay out an inset column with rows in it and wrap a
 * slider so that it returns the value written this frame. The movie pane shows the state handed to
 * it and sends changes without altering that state. The text pane shows its own copies instead:
 * each draw first takes over the state's values if the read is fresh, and an edit changes the copy
 * before it is sent, so the control shows the new value without waiting for the engine.
 */
#include "app/inspector/SourcePanes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/inspector/PositionPads.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace inspector {

namespace {

constexpr float PaneInsetX = 16, PaneInsetY = 8;
// The symbol's size without its padding; the button adds 4 on each side, which is why rows and
// offsets below work with SymbolFrame plus 8, that is 28.
constexpr ui::Vec2 SymbolFrame{20, 20};

Font captionFont() { return systemTextFont(SystemTextStyle::caption); }
Font digits(SystemTextStyle style) { return systemTextFont(style, FontWeight::regular, true); }

// A pane's column: inset 16 across and 8 down, `content` drawn `width` wide at its top-left.
void paneColumn(const std::function<void(float width)>& content) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The floor of 33 keeps the content at least 1 wide in a very narrow window. With 300
    // available the content gets 300 - 32 = 268.
    const float room = std::max(2 * PaneInsetX + 1, ImGui::GetContentRegionAvail().x);
    const float width = room - 2 * PaneInsetX;
    ImGui::SetCursorScreenPos(ImVec2(start.x + PaneInsetX, start.y + PaneInsetY));
    // The group makes everything the content draws count as one item, so the rectangle read after
    // EndGroup spans the whole content and gives its bottom edge.
    ImGui::BeginGroup();
    {
        WidthScope scope(width);
        content(width);
    }
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + PaneInsetY;
    // The cursor goes back to the corner and one Dummy claims the full padded area, so the
    // parent's layout continues below the bottom inset and not below the last control.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(room, bottom - start.y));
}

// A row of a leading item `lead` wide and the rest beside it (8 apart), `restHeight` high, both
// centred vertically against the row's height (at least a symbol button's).
void besideRow(float width, float lead, float restHeight, const std::function<void(float height)>& leading,
               const std::function<void(float width)>& rest) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // A rest 12 high still gets a row of 28, and starts (28 - 12) / 2 = 8 down. A rest higher than
    // 28 sets the row's height itself and starts at the top.
    const float height = std::max(restHeight, SymbolFrame.y + 8);
    ImGui::SetCursorScreenPos(ImVec2(start.x + lead + 8, start.y + (height - restHeight) * 0.5f));
    ImGui::BeginGroup();
    {
        WidthScope scope(std::max(1.f, width - lead - 8));
        rest(std::max(1.f, width - lead - 8));
    }
    ImGui::EndGroup();
    ImGui::SetCursorScreenPos(start);
    // The leading item is drawn second, from the row's own corner, and is given the final height
    // so that it can centre itself. Its callback may leave the cursor anywhere, because the cursor
    // is reset before the row is reserved.
    leading(height);
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, height));
}

// A bare slider from `lower` to `upper` over the room at the cursor; returns the value a drag
// wrote this frame.
std::optional<float> bareSlider(const std::string& id, float value, float lower, float upper, const void* identity,
                                bool enabled = true) {
    // Stays empty unless the slider calls the setter, so callers can tell an untouched slider from
    // one that wrote the value it already had.
    std::optional<float> written;
    {
        DSEnabledScope scope(enabled);
        // The identity is the address of a member of the calling view, which stays the same from
        // frame to frame and differs between sliders, while the two lambdas are made anew on each
        // draw.
        DSSlider(DSBinding<float>([value] { return value; }, [&](const float& v) { written = v; }, identity), lower,
                 upper, std::nullopt, std::nullopt, false);
    }
    ui::setNextControlId(id);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(value));
    // Reads the rectangle of the last item, so nothing else may be submitted between the slider
    // and this call. The recorded text has three decimals: 0.5 becomes "0.500".
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), text, enabled);
    return written;
}

// A symbol button of the pane, 20 × 20 in its 4-point padding, placed in a row `height` high.
bool paneSymbol(const std::string& id, const std::string& symbol, float height, const InspectorContext& c) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the padded button, 28 high, in the row: in a row of 40 it starts 6 down, in one of
    // 28 not at all.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + (height - SymbolFrame.y - 8) * 0.5f));
    return symbolFrameButton(id, symbol, SymbolFrame, c.colors().textPrimary, 16);
}

// NaN counts as different from everything, itself included, while 0 and -0 count as equal.
bool differs(float a, float b) { return !(a == b); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The movie's texts

std::string formatTime(float seconds) {
    // Covers NaN and both infinities, which the clamp and the conversion to int below could not
    // handle.
    if (!std::isfinite(seconds)) return "0:00";
    // Held within what an int holds before the fraction goes.
    const double held = std::clamp(double(seconds), 0.0, 2147483647.0);
    // The clamp is done in double because float cannot hold 2147483647 and would round it up past
    // the largest int. Negative times become 0, and the fraction is cut, not rounded: 75.9 gives
    // 75 and so "1:15". There is no hours field, so 3725 gives "62:05".
    const int total = int(held);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", total / 60, total % 60);
    return text;
}

// Mute wins over any volume. Otherwise 0.5 itself still shows one wave, and zero shows the bare
// speaker.
const char* speakerSymbol(const FileSourceState& state) {
    if (state.isMuted) return "speaker.slash.fill";
    if (state.volume > 0.5f) return "speaker.wave.3.fill";
    if (state.volume > 0) return "speaker.wave.1.fill";
    return "speaker.fill";
}

// One decimal, so 2 reads "2.0x" and a very slow 0.04 reads "0.0x".
std::string speedText(float speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fx", double(speed));
    return text;
}

// An available cache that is still empty reads "0 frames cached", which keeps it apart from "no
// cache".
std::string cacheStatusText(const FileSourceState& state) {
    return state.cacheAvailable ? std::to_string(state.cachedFrameCount) + " frames cached" : "no cache";
}

// ---------------------------------------------------------------------------------------------
// The movie's pane

void FileSourceControlsView::draw(const FileSourceState& state, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    EditorEdits& edits = c.edits;
    // The send callbacks below copy this id and the value, so they do not depend on this draw's
    // locals; they hold only a reference to the EditorEdits object, which has to outlive them.
    const std::string id = nodeId_;
    const float slider = float(c.theme.sizing().sliderThumbSize);
    // Measured once on a sample, because the row needs its height before the real times are laid
    // out inside it.
    const float times = textSize("0:00", digits(SystemTextStyle::caption2)).y;
    paneColumn([&](float width) {
        // Play or pause, the seek bar and the times under it.
        besideRow(
            width, SymbolFrame.x + 8, slider + 2 + times,
            [&](float height) {
                if (paneSymbol("file-play-pause", state.isPlaying ? "pause.fill" : "play.fill", height, c))
                    edits.edit(&VeloranEngine::setFileSourcePlaying, id, !state.isPlaying);
            },
            [&](float room) {
                // The position is a fraction of the movie from 0 to 1, not seconds. Only a frame
                // in which the slider wrote a value sends anything.
                if (auto v = bareSlider("file-seek", state.position, 0, 1, &seekId_))
                    seekLine_.send([&edits, id, p = *v](EditorDone done) { edits.edit(&VeloranEngine::setFileSourcePosition, id, p, done); });
                ImGui::Dummy(ImVec2(1, 2));
                const Font font = digits(SystemTextStyle::caption2);
                // A position of 0.25 in a movie of 120 seconds gives 30 and shows "0:30". If the
                // duration is not finite, the product is not either, and formatTime shows "0:00"
                // for both.
                const std::string elapsed = formatTime(state.position * state.duration);
                const std::string total = formatTime(state.duration);
                ControlLine line(room, textSize(elapsed, font).y);
                line.leading(textSize(elapsed, font));
                text("file-elapsed", elapsed, font, colors.textSecondary);
                line.trailing(textSize(total, font));
                text("file-duration", total, font, colors.textSecondary);
            });
        ImGui::Dummy(ImVec2(1, 10));
        // Mute and volume.
        besideRow(
            width, SymbolFrame.x + 8, slider,
            [&](float height) {
                if (paneSymbol("file-mute", speakerSymbol(state), height, c))
                    edits.edit(&VeloranEngine::setFileSourceMuted, id, !state.isMuted);
            },
            [&](float) {
                ImDrawList* list = ImGui::GetWindowDrawList();
                // Opened before the slider is drawn and closed after it, so that the muted state's
                // 0.5 covers the slider as a whole. While muted the slider is also disabled.
                ui::draw::Group group(list);
                const auto v = bareSlider("file-volume", state.volume, 0, 1, &volumeId_, !state.isMuted);
                group.end(state.isMuted ? 0.5f : 1.f, 1.f, ImGui::GetItemRectMin());
                if (v) volumeLine_.send([&edits, id, p = *v](EditorDone done) { edits.edit(&VeloranEngine::setFileSourceVolume, id, p, done); });
            });
        ImGui::Dummy(ImVec2(1, 10));
        // The speed and its slider.
        besideRow(
            width, 32 - 8, slider,
            [&](float height) {
                const Font font = digits(SystemTextStyle::caption);
                const std::string shown = speedText(state.speed);
                const ui::Vec2 size = textSize(shown, font);
                const ImVec2 at = ImGui::GetCursorScreenPos();
                // The row is given a lead of 24, and its gap of 8 puts the slider at 32. The speed
                // is centred over those full 32, gap included, so a text 20 wide starts 6 in.
                ImGui::SetCursorScreenPos(ImVec2(at.x + (32 - size.x) * 0.5f, at.y + (height - size.y) * 0.5f));
                text("file-speed-text", shown, font, colors.textSecondary);
            },
            [&](float) {
                if (auto v = bareSlider("file-speed", state.speed, 0, 2, &speedId_))
                    speedLine_.send([&edits, id, p = *v](EditorDone done) { edits.edit(&VeloranEngine::setFileSourceSpeed, id, p, done); });
            });
        ImGui::Dummy(ImVec2(1, 10));
        // The frame cache.
        {
            const std::string status = cacheStatusText(state);
            const Font font = digits(SystemTextStyle::caption2);
            const ui::Vec2 toggle = smallSwitchSize("Use frame cache", c.theme);
            ControlLine line(width, std::max(toggle.y, textSize(status, font).y));
            line.leading(toggle);
            // A copy for the toggle to change. Comparing it with the state afterwards shows
            // whether the user flipped it this frame, so an untouched switch sends no edit.
            bool on = cacheSwitchOn(state);
            {
                DSEnabledScope scope(state.cacheAvailable);
                ui::setNextControlId("file-cache-toggle");
                DSToggle(on, std::string("Use frame cache"), DSToggleStyle::switch_, DSToggleSize::sm);
            }
            if (on != cacheSwitchOn(state)) edits.edit(&VeloranEngine::setFileSourceCachedMode, id, on);
            line.trailing(textSize(status, font));
            text("file-cache-status", status, font, colors.textSecondary);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The text's pane

std::string textPositionText(float x, float y) { return twoDecimals("%.2f, %.2f", x, y); }

// Both text and field_ start as the state's text: text is the value last taken over or sent,
// field_ the buffer the input box edits.
TextSourceControlsView::TextSourceControlsView(std::string nodeId, const TextSourceState& state)
    : text(state.text),
      fontSize(state.fontSize),
      fontIndex(state.fontIndex),
      xPosition(state.xPosition),
      yPosition(state.yPosition),
      nodeId_(std::move(nodeId)),
      field_(state.text) {}

// Takes over the engine's values at the start of a draw. When the read is not fresh it changes
// nothing, so older values do not overwrite what the user has just set.
void TextSourceControlsView::follow(const TextSourceState& state, const EditorGraph& graph) {
    if (!edits_.readIsFresh(graph)) return;
    // The engine's values are the pane's from here; nothing goes back.
    if (!textFocused_ && state.text != text) text = field_ = state.text;
    // Size, font and place are taken over even while the text box has the focus; only the text
    // waits, so that typing is not replaced under the cursor. The focus flag tested above is the
    // one the previous draw stored.
    fontSize = state.fontSize;
    fontIndex = state.fontIndex;
    if (differs(state.xPosition, xPosition)) xPosition = state.xPosition;
    if (differs(state.yPosition, yPosition)) yPosition = state.yPosition;
}

// The common path of the single-value edits: compare, store, send. The template lets text and
// whole numbers share it, each with its own engine setter and line.
template <class T, class Arg>
void TextSourceControlsView::change(T& local, const T& next, size_t line, InspectorContext& c,
                                    EngineOp<const std::string&, Arg> setter) {
    // Makes repeated calls harmless: draw passes the font choice on every frame, and only a
    // different one goes further.
    if (local == next) return;
    // Stored before sending, so the pane shows the new value at once. The callback captures its
    // own copy of next, which stays as it was even if the field is edited again before the
    // callback runs.
    local = next;
    EditorEdits& edits = c.edits;
    edits_.send(line, c.graph,
                [&edits, setter, id = nodeId_, next](EditorDone done) { edits.edit(setter, id, next, std::move(done)); });
}

void TextSourceControlsView::editText(const std::string& next, InspectorContext& c) {
    change(text, next, textLine, c, &VeloranEngine::setTextSourceText);
}

void TextSourceControlsView::editFontSize(int64_t size, InspectorContext& c) {
    change(fontSize, size, sizeLine, c, &VeloranEngine::setTextSourceFontSize);
}

void TextSourceControlsView::editFontIndex(int64_t index, InspectorContext& c) {
    change(fontIndex, index, fontLine, c, &VeloranEngine::setTextSourceFontIndex);
}

// Both coordinates travel in one edit, so moving only x still sends the current y with it. Nothing
// is sent when neither differs from the pane's values.
void TextSourceControlsView::editPosition(float x, float y, InspectorContext& c) {
    if (!differs(x, xPosition) && !differs(y, yPosition)) return;
    xPosition = x;
    yPosition = y;
    EditorEdits& edits = c.edits;
    edits_.send(positionLine, c.graph,
                [&edits, id = nodeId_, x, y](EditorDone done) { edits.edit(&VeloranEngine::setTextSourcePosition, id, x, y, done); });
}

// Asks the engine to place the text and leaves the pane's x and y alone; follow picks up whatever
// place a later fresh read reports.
void TextSourceControlsView::center(InspectorContext& c) {
    EditorEdits& edits = c.edits;
    edits_.send(centerLine, c.graph, [&edits, id = nodeId_](EditorDone done) { edits.edit(&VeloranEngine::refreshTextSource, id, done); });
}

void TextSourceControlsView::draw(const TextSourceState& state, InspectorContext& c) {
    // Has to come before any control is drawn, since the controls read the members that it
    // updates.
    follow(state, c.graph);
    const ColorTokens& colors = c.colors();
    // Inside this class the member text hides the free function of that name, so labels have to be
    // drawn with the qualified inspector::text.
    paneColumn([&](float width) {
        // The text.
        inspector::text(std::string(), "Text", captionFont(), colors.textSecondary);
        ImGui::Dummy(ImVec2(1, 4));
        {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImFont* font = ds::font(Font::system(13, FontWeight::regular));
            const int lines = 1 + int(std::count(field_.begin(), field_.end(), '\n'));
            // The box grows with the line breaks in the text, within 60 to 120. At 13 points a
            // line, one line gives 21 and is held at 60, five give 73, and nine give 125 and are
            // held at 120. Lines are counted by newline alone.
            const float height = std::clamp(ds::pointSize(font) * float(lines) + 8, 60.f, 120.f);
            ImGui::PushFont(font);
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4);
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
            ImGui::PushStyleColor(ImGuiCol_FrameBg, ds::u32(colors.surface));
            ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
            const bool changed = inputMultiline("##source-text", field_, ui::Vec2{width, height}, 0);
            // Asks about the last item, so it must directly follow the input box. The answer
            // protects the text in the next draw's follow.
            textFocused_ = ImGui::IsItemActive();
            ImGui::PopStyleColor(2);
            ImGui::PopStyleVar(2);
            ImGui::PopFont();
            const ImVec2 max = ImGui::GetItemRectMax();
            ui::draw::strokeRoundedRectInside(ImGui::GetWindowDrawList(), at, max, 4, ds::u32(colors.border), 0.5f);
            ui::setNextControlId("text-source-text");
            ds::recordControl(at, max, field_, true, textFocused_);
            if (changed) editText(field_, c);
        }
        ImGui::Dummy(ImVec2(1, 10));
        // The font, when the engine offers any.
        if (!state.fontNames.empty()) {
            inspector::text(std::string(), "Font", captionFont(), colors.textSecondary);
            ImGui::Dummy(ImVec2(1, 2));
            std::vector<DSPickerOption<int64_t>> options;
            // Each option's value is the font's place in the list, which is the number the setter
            // is given.
            for (size_t i = 0; i < state.fontNames.size(); ++i) options.push_back({int64_t(i), state.fontNames[i]});
            // The picker works on a copy, because editFontIndex compares with fontIndex to see
            // whether the choice is new.
            int64_t chosen = fontIndex;
            ui::setNextControlId("text-source-font");
            DSPicker(chosen, options, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
            editFontIndex(chosen, c);
            ImGui::Dummy(ImVec2(1, 10));
        }
        // The size, whole points 8 to 400.
        {
            std::optional<float> written;
            // The slider reads the size as a float, and its value goes through fontSizeOf back to
            // a whole number. A drag that ends on the same whole size is dropped by change.
            DSSlider(DSBinding<float>([this] { return float(fontSize); }, [&](const float& v) { written = v; }, &sizeId_),
                     8, 400, 1.f, std::string("Size"), true, "%.0f");
            ui::setNextControlId("text-source-size");
            ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), std::to_string(fontSize), true);
            if (written) editFontSize(fontSizeOf(*written), c);
        }
        ImGui::Dummy(ImVec2(1, 10));
        // The place: "Position", "Center", the values, and the pad over the source's picture.
        {
            const Font caption = captionFont();
            const Font tertiary = digits(SystemTextStyle::caption);
            const std::string place = textPositionText(xPosition, yPosition);
            const ui::Vec2 title = textSize("Position", caption), values = textSize(place, tertiary);
            const ui::Vec2 button = labelButtonSize("rectangle.center.inset.filled", "Center", caption);
            // The button's own size already includes 4 of padding on each side. Getting 8 across
            // adds 4 per side, and getting 3 down takes 1 off per side: a button of 60 by 22 sits
            // in a capsule of 68 by 20.
            const ui::Vec2 capsule{button.x + 8, button.y - 2};
            ControlLine line(width, std::max({title.y, values.y, capsule.y}));
            line.leading(title);
            inspector::text(std::string(), "Position", caption, colors.textSecondary);
            line.trailing(values);
            inspector::text("text-source-position", place, tertiary, colors.textTertiary);
            line.trailing(capsule, 8);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImDrawList* list = ImGui::GetWindowDrawList();
            const ImVec2 end(at.x + capsule.x, at.y + capsule.y);
            // The capsule is painted before the button, so that the label lies on top of it. A
            // radius of half the height makes the ends round.
            ui::draw::fillRoundedRect(list, at, end, capsule.y / 2, ds::u32(colors.surface));
            ui::draw::strokeRoundedRectInside(list, at, end, capsule.y / 2, ds::u32(colors.border), 0.5f);
            // The label padded 8 across and 3 down in its capsule (the plain button pads 4).
            ImGui::SetCursorScreenPos(ImVec2(at.x + 4, at.y - 1));
            const bool centre = labelButton("text-source-center", "rectangle.center.inset.filled", "Center", caption,
                                            colors.textPrimary);
            // The hover test refers to the last item, so it stays right after the button, and the
            // click is held in centre until it is done.
            if (ImGui::IsItemHovered()) ui::draw::tooltip("Center text");
            if (centre) center(c);
        }
        ImGui::Dummy(ImVec2(1, 4));
        {
            // The pad gets copies because editPosition compares against the members; if they had
            // already changed, it would see no difference and send nothing.
            float x = xPosition, y = yPosition;
            if (positionPadView("text-source-pad", x, y, nodeId_, c)) editPosition(x, y, c);
        }
    });
}

}  // namespace inspector
