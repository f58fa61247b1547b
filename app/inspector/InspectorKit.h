#pragma once
// What the inspector's controls share: the model's parts they act through and the theme they draw
// with, a line of edits that keeps one edit of a control in flight, the panels' move in from the
// top edge with a fade, a line of controls placed from both edges, icon buttons and captions.
// Main thread; include from the inspector's .cpp files and headers alike (no ImGui here).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Mirrors.h"
#include "app/client/ParameterEditing.h"
#include "app/design/Layout.h"
#include "app/design/SystemColors.h"
#include "app/design/TextStyles.h"
#include "app/design/Theme.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Tween.h"

struct ViewContext;

class EditorGraph;
class EditorEdits;
class HelpGuideViewModel;
class TextureProvider;

namespace inspector {

// What the inspector's pieces use while they draw and act.
struct InspectorContext {
    EditorGraph& graph;
    EditorEdits& edits;
    HelpGuideViewModel* tour = nullptr;
    const ThemeManager& theme;
    // The node pictures the pads and the node block draw.
    TextureProvider& textures;
    // The UI clock when the frame began.
    double now = 0;
    // The parameter the guided tour points at, by name; its row reports its frame here (window
    // points; zero while none does).
    std::optional<std::string> highlightedParameter;
    ui::Rect tourTarget{};
    // The editor's view context, for the panes that host another view (the effect browser);
    // null where there is none.
    ViewContext* view = nullptr;

    const ColorTokens& colors() const { return theme.colors(); }
    // The desktop's purple (MIDI) and orange (audio drivers) in the theme's appearance.
    Color purple() const { return systemColor(SystemColor::purple, theme.colorScheme()); }
    Color orange() const { return systemColor(SystemColor::orange, theme.colorScheme()); }
};

// The edits one control sends to the engine: at most one in flight; while it runs, only the
// newest edit asked for waits, and goes once it is done (a drag sends its newest value, not every
// step). Edits that wait still go when the control is gone.
class EditLine {
public:
    using Edit = std::function<void(EditorDone)>;
    EditLine();
    void send(Edit edit);
    // An edit is in flight or waiting: the engine's values read meanwhile may be older.
    bool busy() const;
    // Keeps the token (a hold of the field the line edits) until the line is idle again; give it
    // before the edit is sent.
    void holdWhileBusy(std::shared_ptr<void> token);

private:
    struct State;
    static void start(const std::shared_ptr<State>& state, Edit edit);
    std::shared_ptr<State> state_;
};

// Where a control's parameter records live: the inspector's list of the selected node, or a list
// of the control's own that no read replaces (an optional effect's parameters). The control draws
// from its record, the one copy of the values in the front end, and writes each edit into it at
// once before sending it.
class ParameterRecords {
public:
    ParameterRecords(EditorGraph& graph) : graph_(&graph) {}
    ParameterRecords(std::vector<ParameterInfo>& own) : own_(&own) {}
    // Writes the change into the record with the id (none: nothing happens).
    void change(const std::string& id, const std::function<void(ParameterInfo&)>& change) const;
    // Keeps the field through the list's reads while the token lives (EditorGraph::holdInspectedField).
    std::shared_ptr<void> hold(const std::string& id, ParameterField field) const;

private:
    EditorGraph* graph_ = nullptr;
    std::vector<ParameterInfo>* own_ = nullptr;
};

// The edits of a pane that also takes the engine's values from the inspector's reads, one line
// per value it edits. A value read is taken only from a read asked for after the pane's last edit
// went out (the reads and the edits are jobs of one worker, run in order, so such a read holds the
// edit) and none while an edit waits or is on its way; a value taken is shown, never sent back.
class PaneEdits {
public:
    explicit PaneEdits(size_t lines);
    // Sends the edit through the line (one in flight, the newest waiting).
    void send(size_t line, const EditorGraph& graph, EditLine::Edit edit);
    // The inspector's reads now hold every edit the pane sent.
    bool readIsFresh(const EditorGraph& graph) const;
    bool busy() const;

private:
    std::vector<EditLine> lines_;
    // The number of the inspector's reads asked for when the last edit went out.
    std::shared_ptr<uint64_t> mark_;
};

// A panel that comes in from the top edge with a fade as it opens and leaves the same way
// (0.2 s, ease in and out), clipped to the part shown; it takes no input while it leaves.
class Reveal {
public:
    static constexpr double Seconds = 0.2;
    // Opens or closes with the move; `animated` false shows it as it ends at once.
    void setOpen(bool open, bool animated = true);
    bool isOpen() const { return open_; }
    // Drawn: open, or still leaving.
    bool visible() const;
    // Draws the content at the cursor and reserves the height shown.
    void draw(const std::function<void()>& content);

private:
    ui::Animated<float> shown_{0.f};
    bool open_ = false;
    float height_ = 0;
};

// A line of controls across `width` points at the cursor, `height` high: items placed from the
// leading edge rightwards and from the trailing edge leftwards, each centred vertically. The
// cursor goes below the line at the end (or when the line goes).
class ControlLine {
public:
    ControlLine(float width, float height);
    ~ControlLine();
    ControlLine(const ControlLine&) = delete;
    ControlLine& operator=(const ControlLine&) = delete;
    // Places an item of that size after the last leading one (or the trailing edge's last one),
    // `gap` points apart, and moves the cursor to its top-left corner for drawing it.
    void leading(ui::Vec2 size, float gap = 0);
    void trailing(ui::Vec2 size, float gap = 0);
    // The room left between the leading and the trailing items.
    float room() const { return trailingX_ - leadingX_; }
    ui::Rect rect() const { return rect_; }

private:
    ui::Rect rect_;
    float leadingX_, trailingX_;
    bool anyLeading_ = false, anyTrailing_ = false;
};

// Narrows the room that controls drawn at the cursor take (they fill what is left of the line)
// to `width` points from the cursor, while it lives.
class WidthScope : public DSRightEdgeScope {
public:
    explicit WidthScope(float width);
};

// The size of one symbol in the text style, with the plain button's 4 points on every side.
ui::Vec2 symbolButtonSize(const std::string& symbol, SystemTextStyle style = SystemTextStyle::caption2);
// A plain hit-area button showing one symbol; recorded under the id with the symbol's name as its
// text (and `on` as its selected state). Returns whether it was clicked.
bool symbolButton(const std::string& id, const std::string& symbol, const Color& color, bool on = false,
                  SystemTextStyle style = SystemTextStyle::caption2, const std::optional<std::string>& tooltip = {});

// The size DSToggle takes as a small switch with this label.
ui::Vec2 smallSwitchSize(const std::string& label, const ThemeManager& theme);

// A plain hit-area button showing a symbol and a title in the font, both in the colour; recorded
// under the id with the title as its text. Returns whether it was clicked.
ui::Vec2 labelButtonSize(const std::string& symbol, const std::string& title, const Font& font);
bool labelButton(const std::string& id, const std::string& symbol, const std::string& title, const Font& font,
                 const Color& color);

// Text in a font at the cursor, recorded under the id (none: by its text alone); returns its size.
ui::Vec2 textSize(const std::string& text, const Font& font);
void text(const std::string& id, const std::string& text, const Font& font, const Color& color);

// A line 1 point high across the width at the cursor, in the theme's border colour.
void divider(const InspectorContext& c, float width);

// A node's live picture (or a picture the engine shares under a derived id) stretched over the
// rectangle (window points) with rounded corners, on the 0.15 grey it shows before it has one.
// It takes no input.
void picture(const InspectorContext& c, const std::string& connectableId, ui::Rect rect, float radius);

// A text field over a std::string (the buffer grows with the text); flags are ImGuiInputTextFlags.
// With a height it is a multi-line editor that size across the room at the cursor.
bool inputString(const char* label, const char* hint, std::string& value, int flags);
bool inputMultiline(const char* label, std::string& value, ui::Vec2 size, int flags);
// Whether the key (an ImGuiKey) went down this frame; true takes it: nothing drawn after sees it
// pressed (a text field would act on Escape and on Ctrl+Return by itself).
bool keyPressed(int key, bool take = false);

// A plain hit-area button showing one symbol of `size` points centred in a frame of that size;
// recorded under the id with the symbol's name as its text.
bool symbolFrameButton(const std::string& id, const std::string& symbol, ui::Vec2 frame, const Color& color,
                       float size);

// "%.2f" of each value joined by the separator (the pads' readouts).
std::string twoDecimals(const char* format, float a, float b);

}  // namespace inspector
