/*
 * Keeps one window per node id, draws that node's picture in it and moves the window to another
 * node by a crossfade. Window, state and content travel together in a map entry, so a change of
 * node re-keys the entry and leaves the window standing. The manager writes the shared
 * PreviewWindowState, and the content reads it at its next draw. Deferred work holds weak pointers
 * and checks again what it finds, since a window can close or change its node in between. Closing
 * takes the entry out of the map first and then releases it.
 */
#include "app/stage/PreviewWindows.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/Environment.h"
#include "app/design/SystemColors.h"
#include "app/stage/FPSOverlay.h"
#include "app/stage/ScreenshotFlash.h"
#include "app/stage/StageStyle.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Keys.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

bool shiftHeldAnywhere() {
    for (const auto& window : ui::UiApp::shared().windows())
        if (window->shiftHeld()) return true;
    return false;
}

// The window's controls show this long after the pointer last moved in it; on a full-screen
// window (the audience's) they then fade out over FadeSeconds, even while a recording runs.
constexpr double ControlsShownSeconds = 2.0, ControlsFadeSeconds = 0.4;

// How much of the controls shows `idle` seconds after the pointer last moved in a full-screen
// window (0 to 1), asking for the frames that show them going.
float fullScreenControlsOpacity(double idle) {
    // While the controls show in full, one frame is asked for at the moment the fade begins.
    // Without it an idle window might not redraw, and the controls would stay on the picture.
    if (idle < ControlsShownSeconds) {
        ui::requestFrameAfter(ControlsShownSeconds - idle);
        return 1.f;
    }
    if (idle >= ControlsShownSeconds + ControlsFadeSeconds) return 0.f;
    ui::requestFrame();
    // Falls in a straight line from 1 at 2.0 s to 0 at 2.4 s: 2.1 s idle gives 0.75.
    return float(1.0 - (idle - ControlsShownSeconds) / ControlsFadeSeconds);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// OutputSurfaceView

ui::Rect OutputSurfaceView::draw(TextureProvider& textures, const std::string& connectableId, ui::Rect rect,
                                 double opacity) {
    // The held surface is replaced only when the provider has one to give, so a gap in the
    // delivery leaves the last picture standing instead of black.
    if (auto surface = textures.surface(connectableId)) held_ = std::move(surface);
    // Each early return below leaves -1, which tells the rate counter that no picture was drawn.
    frameSerial_ = -1;
    if (!held_) return {};
    const auto texture = textures.texture(held_);
    if (!texture || texture->width < 1 || texture->height < 1) return {};
    frameSerial_ = texture->frameSerial;
    const ui::Rect picture = StagePreviewWindows::fit(rect, double(texture->width) / double(texture->height));
    // Clamped first, so the alpha stays within a byte: 0.5 gives 128, and 1.2 gives 255.
    const int alpha = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    ui::draw::picture(ImGui::GetWindowDrawList(), reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)),
                      ImVec2(picture.x, picture.y), ImVec2(picture.x + picture.w, picture.y + picture.h), 0,
                      IM_COL32(255, 255, 255, alpha));
    return picture;
}

void OutputSurfaceView::reset() {
    held_.reset();
    frameSerial_ = -1;
}

// ---------------------------------------------------------------------------------------------
// One window and what fills it

class StagePreviewWindows::Content {
public:
    Content(StagePreviewWindows& manager, std::shared_ptr<PreviewWindowState> state, std::string windowId)
        : manager_(manager), state_(std::move(state)), windowId_(std::move(windowId)) {}
    void draw();
    ui::FileDialog dialog;

private:
    void drawControls(ui::Rect area, const std::string& nodeId);
    void drawMonitorMenu(const std::string& nodeId);

    // A reference, so the content must not draw once the manager is gone; release() clears the
    // window's draw callback for that reason.
    StagePreviewWindows& manager_;
    std::shared_ptr<PreviewWindowState> state_;
    std::string windowId_;
    OutputSurfaceView current_, outgoing_;
    // The node the outgoing view last drew for. A change resets that view, so a new fade cannot
    // start on a surface held from the fade before.
    std::optional<std::string> outgoingShown_;
    FPSCounter fpsCounter_;
    PictureRate outputRate_;  // of the current picture's node
    std::optional<std::string> rateOf_;
    std::unique_ptr<ScreenshotFlashOverlay> flash_;
    // So far back that a windowed preview starts with its record button hidden until the pointer
    // moves inside it.
    double pointerMovedAt_ = -1e9;
    ImVec2 lastPointer_{-1, -1};
};

// The window's draw callback holds a raw pointer to the content, so the content must live for as
// long as that callback is set. Entries are held by unique_ptr, which keeps their address the same
// when the map key changes.
struct StagePreviewWindows::Entry {
    std::shared_ptr<ui::UiWindow> window;
    std::shared_ptr<PreviewWindowState> state;
    std::unique_ptr<Content> content;
};

void StagePreviewWindows::Content::draw() {
    const ImVec2 size = ImGui::GetWindowSize();
    const ui::Rect area{0, 0, size.x, size.y};
    // The window clears to black itself: what no picture covers shows black.
    PreviewWindowState& s = *state_;
    // The pictures: the current one, and over it the outgoing one while it fades out.
    const ui::Rect frame = *s.stretchToFill ? area : StagePreviewWindows::fit(area, *s.aspect);
    std::string pictures;
    if (rateOf_ != *s.currentConnectableId) {
        outputRate_ = {};  // another node: its own count
        rateOf_ = *s.currentConnectableId;
    }
    if (const auto& id = *s.currentConnectableId) {
        // This view is not reset when the node changes: until the new node has a surface, the last
        // picture of the previous one stays under the fade.
        const ui::Rect shown = current_.draw(manager_.textures_, *id, frame);
        outputRate_.note(current_.frameSerial());
        pictures = *id;
        ui::setNextControlId("preview-picture");
        ds::recordControl(ImVec2(shown.x, shown.y), ImVec2(shown.x + shown.w, shown.y + shown.h), *id, true);
    }
    if (outgoingShown_ != *s.outgoingConnectableId) {
        outgoing_.reset();
        outgoingShown_ = *s.outgoingConnectableId;
    }
    if (const auto& id = *s.outgoingConnectableId) {
        // The animated value is read afresh at each draw; the recorded text carries it with three
        // decimals, so the progress of a fade can be read from the control table.
        const double opacity = s.outgoingOpacity.value();
        const ui::Rect shown = outgoing_.draw(manager_.textures_, *id, frame, opacity);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", opacity);
        ui::setNextControlId("preview-outgoing");
        ds::recordControl(ImVec2(shown.x, shown.y), ImVec2(shown.x + shown.w, shown.y + shown.h), *id + " " + text, true);
    }
    // The frame-rate badge while Shift is held in any of the program's windows; the engine's rate
    // it shows is the output's own, the new pictures a second of the node it shows.
    if (shiftHeldAnywhere()) {
        const FPSOverlayView badge{FPSOverlayView::whole(outputRate_.currentFPS()), FPSOverlayView::whole(fpsCounter_.tick())};
        badge.draw(manager_.theme_, ui::Vec2{8, 8}, "preview-fps");
    }
    if (!flash_) flash_ = std::make_unique<ScreenshotFlashOverlay>(ScreenshotService::shared().flashTick());
    flash_->draw(0, 0, size.x, size.y);
    // A window whose node was deleted without an upstream one has no current node while it fades
    // out, and so neither controls nor a menu.
    if (const auto& id = *s.currentConnectableId) {
        drawControls(area, *id);
        drawMonitorMenu(*id);
    }
    // Drawn last, over the picture and the controls, and also without a current node. A path
    // chosen in that case is dropped by the callback of askForRecording, which needs a node to
    // record.
    if (dialog.isOpen()) dialog.draw();
}

void StagePreviewWindows::Content::drawControls(ui::Rect area, const std::string& nodeId) {
    // Shown while the pointer moved in the window lately, or while a recording runs.
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const bool inside = pointer.x >= 0 && pointer.y >= 0 && pointer.x < area.w && pointer.y < area.h;
    // A resting pointer does not count as movement, but a held left or right button does, so the
    // controls stay during a long press. The last position is stored only while the pointer is
    // inside, so leaving the window does not restart the time.
    if (inside && (pointer.x != lastPointer_.x || pointer.y != lastPointer_.y || ImGui::IsMouseDown(0) ||
                   ImGui::IsMouseDown(1))) {
        pointerMovedAt_ = ui::UiClock::now();
        lastPointer_ = pointer;
    }
    const bool recording = state_->recordingId->has_value();
    const double idle = ui::UiClock::now() - pointerMovedAt_;
    // Windowed, the record button shows while the pointer moved lately and the stop button
    // throughout a recording; full screen, both show only while the pointer moves.
    float opacity = 1.f;
    if (manager_.isFullScreen(nodeId))
        opacity = fullScreenControlsOpacity(idle);
    else if (!recording && idle > ControlsShownSeconds)
        opacity = 0.f;
    // At zero the button is not submitted at all, so an invisible one cannot take a click.
    if (opacity <= 0.f) return;
    const ColorTokens& colors = manager_.theme_.colors();
    const char* symbol = recording ? "stop.fill" : "record.circle";
    const char* label = recording ? "Stop" : "Record";
    ImFont* font = stage::imFont(stage::TextStyle::caption, FontWeight::semibold);
    const ImVec2 glyph = stage::symbolSize(symbol, 12), text = ds::textSize(font, label);
    // The 16 is 8 of padding on each side and the 4 is the gap between symbol and label: a symbol
    // 12 wide and a label 40 wide make a button 72 wide.
    const ImVec2 inner(glyph.x + 4 + text.x + 16, std::max(glyph.y, text.y) + 8);
    // The button sits 20 points in from the right and bottom edges. In a window 800 wide, a button
    // of 72 starts at x = 708.
    ImGui::SetCursorScreenPos(ImVec2(area.x + area.w - inner.x - 8 - 12, area.y + area.h - inner.y - 8 - 12));
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Color red = systemColor(SystemColor::red, manager_.theme_.colorScheme());
    if (stage::plainButton(
            recording ? "preview-stop" : "preview-record", inner,
            [&](ImVec2 o) {
                // Plate, symbol and label are all scaled by the same opacity, so they fade as one.
                // The plate is 0.6 opaque when fully shown, hence 0.3 halfway through the fade.
                ui::draw::fillRoundedRect(list, o, ImVec2(o.x + inner.x, o.y + inner.y), inner.y / 2,
                                          ds::u32(Color::black(0.6 * opacity)));
                const Color mark = recording ? colors.textPrimary : red;
                stage::symbol(list, symbol, 12, ImVec2(o.x + 8, o.y + (inner.y - glyph.y) / 2),
                              mark.withOpacity(mark.opacity * opacity));
                ds::drawText(list, font, ImVec2(o.x + 8 + glyph.x + 4, o.y + (inner.y - text.y) / 2),
                             ds::u32(Color::white(opacity)), label);
            },
            label, recording ? "Stop recording" : "Record this output to a movie")) {
        if (recording)
            manager_.stopRecording(nodeId);
        else
            manager_.askForRecording(state_, &dialog);
    }
}

void StagePreviewWindows::Content::drawMonitorMenu(const std::string& nodeId) {
    // A right click while the dialog is open belongs to the dialog and must not raise this menu
    // with it.
    if (ImGui::IsMouseClicked(1) && ImGui::IsWindowHovered() && !dialog.isOpen()) ImGui::OpenPopup("##preview-menu");
    // ImGui wants EndPopup only after a BeginPopup that returned true, so a closed menu returns
    // here, before any row is made.
    if (!ImGui::BeginPopup("##preview-menu")) return;
    const auto item = [](const std::string& id, const std::string& text, bool checked = false) {
        // The item rectangle read below is that of the last item submitted, so nothing may be
        // submitted between this row and its record.
        const bool chosen = ImGui::Selectable(text.c_str(), checked);
        ui::setNextControlId(id);
        ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), text, true, checked);
        return chosen;
    };
    const auto window = manager_.window(nodeId);
    for (const ui::Monitor& monitor : ui::monitors()) {
        const bool on = window && window->fullScreenMonitor() == monitor.handle;
        // The call to item() draws the row, so it has to come first in the condition: with the
        // test of `on` in front, the row of the monitor in use would vanish. Choosing that row
        // changes nothing.
        if (item("preview-monitor-" + monitor.name, "Full Screen on " + monitor.name, on) && !on)
            manager_.enterFullScreen(nodeId, monitor);
    }
    if (manager_.isFullScreen(nodeId)) {
        ImGui::Separator();
        if (item("preview-exit-full-screen", "Exit Full Screen")) manager_.exitFullScreen(nodeId);
    }
    ImGui::EndPopup();
}

// ---------------------------------------------------------------------------------------------
// The manager

StagePreviewWindows::StagePreviewWindows(std::weak_ptr<NodeEditorViewModel> model, ThemeManager& theme,
                                         TextureProvider& textures)
    : model_(std::move(model)), theme_(theme), textures_(textures) {
    // stopRecording calls this member with the movie's folder and tests it first, so an empty
    // function simply skips that step.
    revealFolder = [](const std::string& folder) { ui::openExternal(folder); };
}

// The ids are copied because closePreviewWindow erases from the map being walked. The flag has to
// be set before the first close: it makes release() free each entry at once, so that no content
// outlives the manager it refers to.
StagePreviewWindows::~StagePreviewWindows() {
    destroying_ = true;
    std::vector<std::string> ids;
    for (const auto& [id, entry] : entries_) ids.push_back(id);
    for (const auto& id : ids) closePreviewWindow(id);
}

std::shared_ptr<StagePreviewWindows> StagePreviewWindows::installShared(std::weak_ptr<NodeEditorViewModel> model,
                                                                        ThemeManager& theme,
                                                                        TextureProvider& textures) {
    // The manager must be owned by a shared_ptr: the crossfades, the close handler and the
    // recording callbacks use weak_from_this, which yields nothing for an object that is not.
    auto manager = std::make_shared<StagePreviewWindows>(std::move(model), theme, textures);
    std::weak_ptr<StagePreviewWindows> weak = manager;
    // The monitor captures a weak pointer, so it does not keep the manager alive. Once the manager
    // is gone it reports each key as not handled.
    manager->keyMonitor_ = ui::UiApp::shared().addKeyMonitor([weak](int key, int mods) {
        auto self = weak.lock();
        return self && self->handleKey(key, mods, ui::UiApp::shared().keyWindow());
    });
    PreviewWindowManager::install(manager);
    return manager;
}

// The result is null for an unknown id. It stays valid through rekey, which moves only the owning
// pointer, but must not be used after closePreviewWindow for that id.
StagePreviewWindows::Entry* StagePreviewWindows::entryOf(const std::string& id) {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.get();
}

const StagePreviewWindows::Entry* StagePreviewWindows::entryOf(const std::string& id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.get();
}

std::set<std::string> StagePreviewWindows::openWindowIds() const {
    std::set<std::string> ids;
    for (const auto& [id, entry] : entries_) ids.insert(id);
    return ids;
}

std::shared_ptr<PreviewWindowState> StagePreviewWindows::state(const std::string& id) const {
    const Entry* entry = entryOf(id);
    return entry ? entry->state : nullptr;
}

std::shared_ptr<ui::UiWindow> StagePreviewWindows::window(const std::string& id) const {
    const Entry* entry = entryOf(id);
    return entry ? entry->window : nullptr;
}

// A window keeps the id it was created with while its node changes, so the search goes over the
// entries and returns the key of the moment.
std::optional<std::string> StagePreviewWindows::connectableIdForWindow(const std::string& windowId) const {
    for (const auto& [id, entry] : entries_)
        if (entry->window->id() == windowId) return id;
    return std::nullopt;
}

// Divides by the aspect, which must be above zero. An aspect of 2 gives half of Width.
int StagePreviewWindows::contentHeight(double aspect) { return int(std::round(double(Width) / aspect)); }

// A size below 1 in either direction gives the fallback, so a node without a picture cannot lead
// to a zero or infinite aspect: 1920 by 1080 gives about 1.778, 0 by 0 the fallback.
double StagePreviewWindows::aspectOf(int64_t width, int64_t height, double fallback) {
    return width >= 1 && height >= 1 ? double(width) / double(height) : fallback;
}

ui::Rect StagePreviewWindows::fit(ui::Rect rect, double aspect) {
    // Written as a negated comparison so that NaN fails too. With no usable aspect or an empty
    // rectangle, the rectangle comes back unchanged.
    if (!(aspect > 0) || !std::isfinite(aspect) || rect.w <= 0 || rect.h <= 0) return rect;
    float w = rect.w, h = float(rect.w / aspect);
    // The full width is tried first and given up when it makes the picture too tall. In 1600 by
    // 1000, aspect 2 gives 1600 by 800, placed 100 down; aspect 1 would need 1600 of height, so it
    // becomes 1000 by 1000, placed 300 in.
    if (h > rect.h) {
        h = rect.h;
        w = float(rect.h * aspect);
    }
    return {rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h};
}

void StagePreviewWindows::setAspectHint(Entry& entry, double aspect, bool stretch) {
    // While stretching, the window gets 0 in place of a ratio, since the picture then fills
    // whatever shape the window has.
    entry.window->keepAspect(stretch ? 0.0 : aspect);
}

void StagePreviewWindows::applyAspect(Entry& entry, double aspect) {
    setAspectHint(entry, aspect, false);
    // The width and the top edge stay; the height follows the aspect (not while full screen).
    entry.window->resizeToAspect(aspect);
}

void StagePreviewWindows::openPreviewWindow(const std::string& id, const std::string& name) {
    // A node has at most one window: asking again shows the one that is open and brings it to the
    // front, with its size, node name and recording untouched.
    if (Entry* open = entryOf(id)) {
        open->window->show();
        open->window->focus();
        return;
    }
    auto model = model_.lock();
    const auto size = model ? model->stage.pictureSize(id) : std::pair<int64_t, int64_t>{0, 0};
    const double aspect = aspectOf(size.first, size.second, DefaultAspect);
    const int height = contentHeight(aspect);
    // The number in the window's id grows with each window, so a node opened again after closing
    // does not reuse an id.
    ui::WindowOptions options{"preview-" + std::to_string(++counter_), title(name), Width, height};
    options.lockKeysAsModifiers = true;  // Caps Lock is a modifier the keys look at
    auto window = ui::UiWindow::create(options);
    // Nothing has entered the map yet, so a failed creation leaves no entry behind.
    if (!window) return;
    auto entry = std::make_unique<Entry>();
    entry->window = window;
    entry->state = std::make_shared<PreviewWindowState>();
    PreviewWindowState& s = *entry->state;
    s.currentConnectableId.set(id);
    s.currentNodeName.set(name);
    s.aspect.set(aspect);
    s.stretchToFill.set(stretchToFill_);
    entry->content = std::make_unique<Content>(*this, entry->state, window->id());
    window->setMinimumFrameSize(MinimumWidth, MinimumHeight);
    setAspectHint(*entry, aspect, stretchToFill_);
    // Centred on the monitor of the editor's window (or the primary one).
    std::optional<ui::Monitor> monitor;
    if (auto main = ui::UiApp::shared().window("main")) monitor = main->monitor();
    if (!monitor) monitor = ui::primaryMonitor();
    const ui::ScreenRect area = monitor ? monitor->area : ui::ScreenRect{};
    const ui::ScreenRect frame = window->screenRect();
    // On a monitor starting at x = 0 and 1920 wide, a frame 800 wide goes to x = 560. With no
    // monitor known the area is empty and the window stays where it was created.
    if (area.w > 0) window->moveTo(area.x + (area.w - frame.w) / 2, area.y + (area.h - frame.h) / 2);
    Content* content = entry->content.get();
    // The raw pointer is good because the entry owns the content and release() clears this
    // callback before the entry is freed.
    window->draw = [content] { content->draw(); };
    std::weak_ptr<StagePreviewWindows> weak = weak_from_this();
    const ui::UiWindow* raw = window.get();
    // The handler knows its window by pointer, not by node id, because the id it was opened under
    // may have changed by the time it closes. Capturing the shared pointer instead would make the
    // window own itself.
    window->onCloseRequest = [weak, raw] {
        if (auto self = weak.lock()) self->windowWillClose(raw);
        return true;
    };
    ui::UiApp::shared().add(window);
    window->focus();
    entries_[id] = std::move(entry);
}

void StagePreviewWindows::windowWillClose(const ui::UiWindow* window) {
    for (const auto& [id, entry] : entries_)
        if (entry->window.get() == window) {
            // This erases the element the loop stands on, so the loop has to end right after it.
            closePreviewWindow(id);
            return;
        }
}

void StagePreviewWindows::release(std::unique_ptr<Entry> entry) {
    // The callbacks are cleared before the close is requested: the window can outlive the entry in
    // the window loop, and must neither draw a freed content nor come back through
    // windowWillClose.
    entry->window->draw = nullptr;
    entry->window->onCloseRequest = nullptr;
    entry->window->hide();
    entry->window->requestClose();  // the window loop lets go of it on its next turn
    if (destroying_) return;       // the manager goes: nothing of it draws any more
    // Released on a later turn: never inside the window's own drawing or events.
    std::shared_ptr<Entry> later(std::move(entry));
    // The function has no body; it owns the entry, and its own destruction after its turn is what
    // frees it.
    ui::MainQueue::shared().post([later] {});
}

void StagePreviewWindows::closePreviewWindow(const std::string& id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    // The entry leaves the map before anything else happens, so a lookup made while the window is
    // closing no longer finds it.
    std::unique_ptr<Entry> entry = std::move(it->second);
    entries_.erase(it);
    // A recording of the window is finished, so its movie is complete.
    if (const auto& recording = *entry->state->recordingId) {
        // The id is copied before the state is cleared, because the reference points into the
        // value that the next line empties.
        const std::string rid = *recording;
        entry->state->recordingId.set(std::nullopt);
        if (auto model = model_.lock()) {
            std::weak_ptr<NodeEditorViewModel> weak = model;
            // The answer can come after the window and even the model are gone, so it captures
            // only the weak model. Unlike stopRecording, closing reports a failure or dropped
            // frames but does not open the movie's folder.
            model->stage.stopRecording(rid, [weak](bool ok, std::string error, uint64_t dropped) {
                if (const auto message = recordingEndMessage(ok, error, dropped))
                    if (auto vm = weak.lock()) vm->panels.showToast(*message);
            });
        }
    }
    release(std::move(entry));
}

void StagePreviewWindows::setStretchToFill(bool stretch) {
    stretchToFill_ = stretch;
    auto model = model_.lock();
    const auto output = model ? model->stage.outputResolution() : std::pair<float, float>{0, 0};
    // The two modes share one aspect for all windows, that of the output, in place of each
    // picture's own. Without a model or a known output size it is DefaultAspect.
    const double aspect = output.first > 0 && output.second > 0 ? double(output.first) / output.second : DefaultAspect;
    for (auto& [id, entry] : entries_) {
        // Turning stretching on leaves the windows at their size and only lifts the ratio; turning
        // it off also resizes them to the aspect.
        if (stretch)
            setAspectHint(*entry, aspect, true);
        else
            applyAspect(*entry, aspect);
        entry->state->stretchToFill.set(stretch);
        entry->state->aspect.set(aspect);
    }
}

void StagePreviewWindows::updateAspectRatio() {
    auto model = model_.lock();
    if (!model) return;
    const auto output = model->stage.outputResolution();
    // An output size that is zero, negative or NaN changes nothing here, whereas setStretchToFill
    // falls back to DefaultAspect.
    if (!(output.first > 0) || !(output.second > 0)) return;
    const double aspect = double(output.first) / double(output.second);
    for (auto& [id, entry] : entries_) {
        if (!stretchToFill_) applyAspect(*entry, aspect);
        entry->state->aspect.set(aspect);
    }
}

// Moves an entry to another key without touching its window. An entry already under the new key
// would be destroyed by the assignment, so callers check for one first. Equal keys are fine, since
// the entry is taken out before it is put back; handOffWindow relies on this when there is no
// upstream node.
bool StagePreviewWindows::rekey(const std::string& from, const std::string& to) {
    auto it = entries_.find(from);
    if (it == entries_.end()) return false;
    std::unique_ptr<Entry> entry = std::move(it->second);
    entries_.erase(it);
    entries_[to] = std::move(entry);
    return true;
}

void StagePreviewWindows::followRecording(Entry& entry, const std::string& newId) {
    // A running recording is pointed at the new node, so it goes on with what the window shows
    // instead of ending at the change.
    if (const auto& recording = *entry.state->recordingId)
        if (auto model = model_.lock()) model->stage.setRecordingNode(*recording, newId);
}

bool StagePreviewWindows::advanceWindow(const std::string& from, const std::string& to, const std::string& toName,
                                        double fadeSeconds) {
    // These cases are refused before anything changes. A target that already has a window must
    // keep it, since a key can hold only one entry.
    if (to == from || !entryOf(from) || entryOf(to)) return false;
    rekey(from, to);
    Entry& entry = *entryOf(to);
    auto model = model_.lock();
    const auto size = model ? model->stage.pictureSize(to) : std::pair<int64_t, int64_t>{0, 0};
    const double aspect = aspectOf(size.first, size.second, DefaultAspect);
    entry.window->setTitle(title(toName));
    if (!stretchToFill_) setAspectHint(entry, aspect, false);
    const double fade = fadeSeconds >= 0 ? fadeSeconds : 0;  // NaN and negatives: 0
    PreviewWindowState& s = *entry.state;
    // The order matters: the current id has to be copied to the outgoing one before it is
    // overwritten. Opacity returns to 1 at the same time, so the old picture covers the new one
    // until the fade starts. A fade still running loses its outgoing picture here.
    s.outgoingConnectableId.set(*s.currentConnectableId);
    s.outgoingOpacity.set(1.0);
    s.currentConnectableId.set(to);
    s.currentNodeName.set(toName);
    s.aspect.set(aspect);
    followRecording(entry, to);
    startCrossfade(entry.state, fade, false, to);
    return true;
}

bool StagePreviewWindows::handOffWindow(const std::string& deletedId, const std::optional<std::string>& upstreamId,
                                        const std::optional<std::string>& upstreamName, double fadeSeconds) {
    if (!entryOf(deletedId)) return false;
    // An upstream node with a window of its own keeps it, and the deleted node's window is left to
    // the caller. An upstream id equal to the deleted one passes, because that window is the one
    // being handed off.
    if (upstreamId && *upstreamId != deletedId && entryOf(*upstreamId)) return false;
    // With no upstream node the window stays under the deleted id, so that the end of the fade can
    // find it there and close it.
    const std::string key = upstreamId.value_or(deletedId);
    rekey(deletedId, key);
    Entry& entry = *entryOf(key);
    PreviewWindowState& s = *entry.state;
    double aspect = *s.aspect;
    if (upstreamId) {
        auto model = model_.lock();
        const auto size = model ? model->stage.pictureSize(*upstreamId) : std::pair<int64_t, int64_t>{0, 0};
        // An upstream node without a known size keeps the window's present aspect, where
        // advanceWindow would take DefaultAspect.
        aspect = aspectOf(size.first, size.second, *s.aspect);
        entry.window->setTitle(title(upstreamName.value_or("Preview")));
        if (!stretchToFill_) setAspectHint(entry, aspect, false);
        followRecording(entry, *upstreamId);
    }
    const double fade = fadeSeconds >= 0 ? fadeSeconds : 0;
    s.outgoingConnectableId.set(*s.currentConnectableId);
    s.outgoingOpacity.set(1.0);
    // Without an upstream node this empties the current id, and the old picture fades to the black
    // of the window.
    s.currentConnectableId.set(upstreamId);
    if (upstreamName) s.currentNodeName.set(*upstreamName);
    s.aspect.set(aspect);
    startCrossfade(entry.state, fade, !upstreamId, key);
    return true;
}

void StagePreviewWindows::startCrossfade(const std::shared_ptr<PreviewWindowState>& state, double fade, bool closeAfter,
                                         const std::string& key) {
    // Raising the number also cancels a close still pending from an earlier handoff. If one fade
    // took 1 and the next takes 2, the steps of the first find 2 and stop, so they cannot drop the
    // picture the second is fading.
    const uint64_t generation = ++state->fadeGeneration;
    std::weak_ptr<PreviewWindowState> weakState = state;
    std::weak_ptr<StagePreviewWindows> weakSelf = weak_from_this();
    // One turn later the outgoing picture starts fading; it is dropped fade + 0.05 s after that. A
    // newer fade of the same window makes both steps of this one do nothing.
    ui::MainQueue::shared().post([weakState, weakSelf, generation, fade, closeAfter, key] {
        auto state = weakState.lock();
        if (!state || state->fadeGeneration != generation) return;
        state->outgoingOpacity.animateTo(0.0, ui::Animation::easeInOut(fade));
        // The wait is longer than the animation, so the picture has reached zero before it is
        // taken away; dropping it sooner would end the fade with a jump.
        ui::MainQueue::shared().postAfter(fade + 0.05, [weakState, weakSelf, generation, closeAfter, key] {
            auto state = weakState.lock();
            if (!state || state->fadeGeneration != generation) return;
            state->outgoingConnectableId.set(std::nullopt);
            if (!closeAfter) return;
            auto self = weakSelf.lock();
            // Closed under its key, unless that key names another window by now.
            if (self && self->state(key) == state) self->closePreviewWindow(key);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Keys

bool StagePreviewWindows::handleKey(int key, int mods, const std::string& windowId) {
    const auto id = connectableIdForWindow(windowId);
    // A key for another window is reported as not handled.
    if (!id) return false;
    // Typing in the window's dialog or a menu of it goes there.
    const ui::KeyContext context = ui::keyContextOf(windowId);
    // Tested before Escape, so that Escape in a dialog or a text field does not close the whole
    // window.
    if (context.modalOpen || context.textInputFocused) return false;
    if (key == ui::key::Escape) {
        closePreviewWindow(*id);
        if (auto model = model_.lock()) model->stage.refreshOpenPreviewWindowIds();
        return true;
    }
    using namespace ui::modifier;
    // From here on only plain keys and Shift count. Escape was dealt with above and closes the
    // window whichever modifiers are down.
    if (mods & (Control | Alt | Super | CapsLock | NumLock)) return false;
    const bool shift = (mods & Shift) != 0;
    if (key == ui::key::F11 && !shift) {
        toggleFullScreen(*id);
        return true;
    }
    std::optional<ScreenshotMode> mode;
    // S saves at once, Shift+S asks for the place and C copies to the clipboard. Shift+C, like
    // Shift+F11, sets no mode and is passed on as not handled.
    if (key == ui::key::S) mode = shift ? ScreenshotMode::forcePicker : ScreenshotMode::quickSave;
    if (key == ui::key::C && !shift) mode = ScreenshotMode::clipboard;
    if (!mode) return false;
    auto model = model_.lock();
    // Without a model the capture still runs, with an empty completion and so no feedback.
    ScreenshotService::shared().captureScreenshot(*id, *mode,
                                                  model ? model->panels.screenshotFeedback() : ScreenshotService::Completion{});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Full screen

bool StagePreviewWindows::isFullScreen(const std::string& id) const {
    const Entry* entry = entryOf(id);
    return entry && entry->window->fullScreen();
}

void StagePreviewWindows::toggleFullScreen(const std::string& id) {
    Entry* entry = entryOf(id);
    if (!entry) return;
    if (entry->window->fullScreen()) return entry->window->exitFullScreen();
    // Full screen goes to the monitor the window is on, or to the primary one if that is unknown;
    // with neither, the window stays as it is.
    std::optional<ui::Monitor> monitor = entry->window->monitor();
    if (!monitor) monitor = ui::primaryMonitor();
    if (monitor) entry->window->enterFullScreen(*monitor);
}

void StagePreviewWindows::enterFullScreen(const std::string& id, const ui::Monitor& monitor) {
    if (Entry* entry = entryOf(id)) entry->window->enterFullScreen(monitor);
}

void StagePreviewWindows::exitFullScreen(const std::string& id) {
    if (Entry* entry = entryOf(id)) entry->window->exitFullScreen();
}

// ---------------------------------------------------------------------------------------------
// Recording

std::string StagePreviewWindows::suggestedRecordingName() {
    using namespace std::chrono;
    // One reading of the clock serves both the seconds and the milliseconds, so the two parts of
    // the name belong to the same moment. The milliseconds are padded to three digits, 7 becoming
    // 007, which keeps names in order when sorted.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int millis = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
    char name[96];
    std::snprintf(name, sizeof name, "Recording_%s-%03d.mov", text, millis);
    return name;
}

std::optional<std::string> StagePreviewWindows::recordingEndMessage(bool ok, const std::string& error,
                                                                   uint64_t droppedFrames) {
    // A failure is told before dropped frames are looked at. A complete movie gives no message,
    // and one lost frame gives "Recording saved: 1 frame dropped".
    if (!ok) return "Recording not saved: " + error;
    if (droppedFrames == 0) return std::nullopt;
    return "Recording saved: " + std::to_string(droppedFrames) + (droppedFrames == 1 ? " frame" : " frames") +
           " dropped";
}

void StagePreviewWindows::askForRecording(const std::shared_ptr<PreviewWindowState>& state, ui::FileDialog* windowDialog) {
    ui::FileDialogOptions options;
    options.mode = ui::FileDialogMode::save;
    options.title = "Save Recording";
    options.message = "Save Recording";
    options.prompt = "Record";
    options.extensions = {"mov"};
    options.suggestedName = suggestedRecordingName();
    options.canCreateDirectories = true;
    std::weak_ptr<PreviewWindowState> weakState = state;
    std::weak_ptr<StagePreviewWindows> weakSelf = weak_from_this();
    auto chosen = [weakState, weakSelf](std::optional<fs::path> path) {
        auto state = weakState.lock();
        auto self = weakSelf.lock();
        // An empty path means the dialog was cancelled. The node is read now, not when the dialog
        // opened, because the window may have moved to another one while the question stood.
        if (!path || !state || !self || !state->currentConnectableId->has_value()) return;
        self->startRecording(**state->currentConnectableId, path->string());
    };
    // The editor's window asks, so that nothing of the dialog shows on the output (a projector);
    // without one, the output window itself.
    auto main = ui::UiApp::shared().window("main");
    if (!dialogsInMainWindow || !main || !main->visible()) {
        // With no dialog passed in, this path asks nothing and no recording starts.
        if (windowDialog) windowDialog->present(options, std::move(chosen));
        return;
    }
    // Presented between frames: every window hears of it, and the editor's comes to the front.
    ui::MainQueue::shared().post([weakSelf, options, chosen = std::move(chosen)]() mutable {
        // Both are looked up again, since the manager or the editor's window may have gone before
        // this turn came.
        auto self = weakSelf.lock();
        auto main = ui::UiApp::shared().window("main");
        if (!self || !main) return;
        self->recordingDialog_.present(std::move(options), std::move(chosen));
        main->focus();
        ui::requestFrame();
    });
}

void StagePreviewWindows::startRecording(const std::string& id, const std::string& path) {
    auto model = model_.lock();
    Entry* entry = entryOf(id);
    // The recording's id arrives only with the answer, so recordingStarting covers the time
    // between; without it a second request in that gap would start a second recording of the same
    // window.
    if (!model || !entry || entry->state->recordingId->has_value() || entry->state->recordingStarting) return;
    entry->state->recordingStarting = true;
    std::weak_ptr<PreviewWindowState> weakState = entry->state;
    std::weak_ptr<NodeEditorViewModel> weakModel = model;
    model->stage.startRecording(id, path, [weakState, weakModel, path](std::optional<std::string> recording, std::string error) {
        auto vm = weakModel.lock();
        auto state = weakState.lock();
        // Cleared on failure as well as success, so that a failed start can be tried again.
        if (state) state->recordingStarting = false;
        if (!recording) {
            if (vm) vm->panels.showToast("Recording failed: " + error);
            return;
        }
        // The id is stored only now that the recording runs, and this is what turns the Record
        // button into Stop. The path is kept beside it for stopRecording, which opens its folder.
        if (state && !state->recordingId->has_value()) {
            state->recordingId.set(recording);
            state->recordingPath = path;
            // A window moved along the graph meanwhile records its new node.
            if (vm && *state->currentConnectableId) vm->stage.setRecordingNode(*recording, **state->currentConnectableId);
            return;
        }
        // The window closed before the recording began: the movie ends here.
        if (vm) vm->stage.stopRecording(*recording, [](bool, std::string, uint64_t) {});
    });
}

void StagePreviewWindows::stopRecording(const std::string& id) {
    Entry* entry = entryOf(id);
    auto model = model_.lock();
    if (!entry || !model || !entry->state->recordingId->has_value()) return;
    const std::string recording = **entry->state->recordingId;
    // Cleared without waiting for the answer: the button returns to Record at the next draw, and a
    // second call finds nothing to stop.
    entry->state->recordingId.set(std::nullopt);
    std::weak_ptr<NodeEditorViewModel> weak = model;
    std::weak_ptr<StagePreviewWindows> self = weak_from_this();
    // Copied because the window may be closed, and its state gone, by the time the movie is
    // finished.
    const std::string path = entry->state->recordingPath;
    model->stage.stopRecording(recording, [weak, self, path](bool ok, std::string error, uint64_t dropped) {
        if (const auto message = recordingEndMessage(ok, error, dropped))
            if (auto vm = weak.lock()) vm->panels.showToast(*message);
        // A movie with dropped frames was still saved, so its folder opens after the message; a
        // failed one has nothing to show.
        if (!ok) return;
        if (auto manager = self.lock(); manager && manager->revealFolder && !path.empty())
            manager->revealFolder(fs::path(path).parent_path().string());
    });
}
