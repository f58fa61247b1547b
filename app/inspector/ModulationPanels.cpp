/*
 * Draws the panels that modulate a parameter by an oscillator, an audio driver or MIDI, and the
 * toggles that open them. Modulation holds which panels show: drawToggles changes that, and
 * drawPanels makes a panel's view when it opens, draws it while its Reveal is visible and destroys
 * it afterwards. Slider, switch and picker changes are written into the parameter's record, held
 * there against older reads, and then sent through an EditLine. Assigning or removing a driver
 * goes to the engine without touching the record and shows once a refreshed read arrives.
 */
#include "app/inspector/ModulationPanels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "app/client/EditorGraph.h"
#include "app/client/ParameterEditing.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/inspector/InspectorRules.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/Symbols.h"

namespace inspector {

namespace {

const ParameterInfo* findById(const std::vector<ParameterInfo>& list, const std::string& id) {
    for (const auto& p : list)
        if (p.id == id) return &p;
    return nullptr;
}

// A panel: the content inset on every side over a rounded fill (at the height the panel had the
// frame before), outlined when a stroke is given, recorded under the id.
void framed(const std::string& id, float inset, float radius, const Color& fill, const std::optional<Color>& stroke,
            float& height, const std::function<void(float width)>& content) {
    // `height` is both input and output. The fill must lie under the content, so it is drawn
    // before the content's height is known, and the caller has to keep the variable between
    // frames.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Leaves the content at least 1 point however little room there is: with an inset of 10 the
    // panel is never narrower than 21.
    const float width = std::max(2 * inset + 1, ImGui::GetContentRegionAvail().x);
    ui::draw::fillRoundedRect(list, min, ImVec2(min.x + width, min.y + height), radius, ds::u32(fill));
    ImGui::SetCursorScreenPos(ImVec2(min.x + inset, min.y + inset));
    // The group makes the content count as one item, so the item rectangle after EndGroup spans
    // all of it.
    ImGui::BeginGroup();
    {
        WidthScope room(width - 2 * inset);
        content(width - 2 * inset);
    }
    ImGui::EndGroup();
    // Content ending at y = 150 in a panel that starts at 100 with an inset of 10 gives 60: the
    // distance already holds the top inset, and the bottom one is added.
    height = ImGui::GetItemRectMax().y - min.y + inset;
    const ImVec2 max(min.x + width, min.y + height);
    if (stroke) ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(*stroke), 1.f);
    ui::setNextControlId(id);
    ds::recordControl(min, max, std::string(), DSEnvironment::isEnabled());
    // Going back to the corner and reserving the full size makes the insets part of the layout;
    // after the group alone, the next item would start inside the panel's bottom margin.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height));
}

// A slider with its label and value text across the room, recorded as a whole under the id;
// `set` gets each value the user's drag or typing gives. `identity` (an address of the control's
// own) keeps the slider's drag state across frames, as the record the value comes from is
// replaced by each read.
void labelledSlider(const std::string& id, const std::string& label, float value, const void* identity, float lower,
                    float upper, const std::function<void(float)>& set) {
    const SliderRange range = sliderRange(lower, upper);
    const bool usable = range.usable;
    // The slider writes into this copy, so comparing it with `value` afterwards tells whether the
    // user changed anything. With an unusable range the slider is disabled and `set` is not
    // called.
    float shown = value;
    {
        DSEnabledScope enabled(usable);
        DSSlider(DSBinding<float>([&] { return shown; }, [&](const float& v) { shown = v; }, identity), range.lower,
                 range.upper, std::nullopt, label, true);
    }
    ui::setNextControlId(id);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), label, usable);
    if (usable && !(shown == value)) set(shown);
}

// The popup menus' look: the theme's surface under the items.
struct MenuLook {
    // Has to be alive when BeginPopup runs, as the popup takes its padding and background there.
    // The counts popped in the destructor must match the pushes here: three colours and two
    // variables.
    explicit MenuLook(const ColorTokens& colors) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
        ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.surface));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
        ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ds::u32(colors.surfaceHover));
    }
    ~MenuLook() {
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar(2);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Oscillator

void OscillatorControlsView::draw(const ParameterInfo& p, const ParameterRecords& records, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    const std::string& id = p.id;
    EditorEdits& edits = c.edits;
    // Writes the user's change into the record and keeps it there through reads until the engine has it.
    const auto write = [&records, &id](EditLine& line, ParameterField field, auto change) {
        // The hold is handed to the line before the caller sends, as holdWhileBusy requires.
        // Without it, a read from before the edit could put the old value back into the record.
        records.change(id, change);
        line.holdWhileBusy(records.hold(id, field));
    };
    const bool enabled = p.oscillatorEnabled;
    framed("osc-controls-" + id, 10, float(c.theme.radii().lg), colors.surface,
           enabled ? colors.accent.withOpacity(0.3) : colors.borderSubtle, panelHeight_, [&](float width) {
               preview_.draw("osc-preview-" + id, p.oscillatorWaveShape, enabled, p.oscillatorFrequency,
                             p.oscillatorMinOutput, p.oscillatorMaxOutput, p.minValue, p.maxValue, c.theme, c.now);
               ImGui::Dummy(ImVec2(width, 8));
               const float lineHeight = float(c.theme.sizing().buttonHeightSm);
               {
                   // The enclosing block ends the line before the sliders are drawn: ControlLine's
                   // destructor moves the cursor below it.
                   ControlLine line(width, lineHeight);
                   bool on = enabled;
                   line.leading(smallSwitchSize("Oscillator", c.theme));
                   ui::setNextControlId("osc-enable-" + id);
                   DSToggle(on, std::string("Oscillator"), DSToggleStyle::switch_, DSToggleSize::sm);
                   if (on != enabled) {
                       write(enabledLine_, ParameterField::oscillatorEnabled,
                             [on](ParameterInfo& record) { record.oscillatorEnabled = on; });
                       // The edit may wait and run after this draw, even after the view is gone,
                       // so it takes the id and the value by copy. Only the EditorEdits object is
                       // held by reference, and it has to outlive the edit.
                       enabledLine_.send([&edits, id, on](EditorDone done) { edits.edit(&VeloranEngine::setOscillatorEnabled, id, on, done); });
                   }
                   // Tests the switch's new state, so the picker appears in the same frame in
                   // which the switch goes on.
                   if (on) {
                       line.trailing({100, lineHeight});
                       WidthScope picker(100);
                       std::vector<DSPickerOption<WaveShape>> options;
                       for (WaveShape shape : allCases<WaveShape>()) options.push_back({shape, displayName(shape)});
                       WaveShape chosen = p.oscillatorWaveShape;
                       ui::setNextControlId("osc-waveshape-" + id);
                       DSPicker(chosen, options, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
                       if (chosen != p.oscillatorWaveShape) {
                           write(shapeLine_, ParameterField::oscillatorWaveShape,
                                 [chosen](ParameterInfo& record) { record.oscillatorWaveShape = chosen; });
                           shapeLine_.send(
                               [&edits, id, chosen](EditorDone done) { edits.edit(&VeloranEngine::setOscillatorWaveShape, id, chosen, done); });
                       }
                   }
               }
               if (!p.oscillatorEnabled) return;
               // A row ties a field to its engine call, so one loop serves all the sliders. Each
               // has its own EditLine: a line keeps only the newest waiting edit, so a shared one
               // would drop a waiting Min as soon as Max moved.
               struct SliderRow {
                   const char* idPrefix;
                   const char* label;
                   float ParameterInfo::*value;
                   ParameterField field;
                   float lower, upper;
                   EditLine* line;
                   EngineOp<const std::string&, float> send;
               };
               const SliderRow sliders[] = {
                   {"osc-frequency-", "Frequency", &ParameterInfo::oscillatorFrequency, ParameterField::oscillatorFrequency,
                    0, 12, &frequencyLine_, &VeloranEngine::setOscillatorFrequency},
                   {"osc-min-", "Min", &ParameterInfo::oscillatorMinOutput, ParameterField::oscillatorMinOutput, p.minValue,
                    p.maxValue, &minLine_, &VeloranEngine::setOscillatorMinOutput},
                   {"osc-max-", "Max", &ParameterInfo::oscillatorMaxOutput, ParameterField::oscillatorMaxOutput, p.minValue,
                    p.maxValue, &maxLine_, &VeloranEngine::setOscillatorMaxOutput},
               };
               for (const SliderRow& row : sliders) {
                   ImGui::Dummy(ImVec2(width, 8));
                   // The line's address serves as the slider's identity because the line belongs
                   // to the view and lasts across frames, whereas this table is rebuilt on every
                   // draw.
                   labelledSlider(row.idPrefix + id, row.label, p.*row.value, row.line, row.lower, row.upper, [&](float v) {
                       write(*row.line, row.field, [&row, v](ParameterInfo& record) { record.*row.value = v; });
                       // `send` is copied out of the row, since the table is gone by the time a
                       // waiting edit runs.
                       row.line->send([&edits, id, v, send = row.send](EditorDone done) { edits.edit(send, id, v, done); });
                   });
               }
           });
}

// ---------------------------------------------------------------------------------------------
// Audio driver

AudioDriverControlsView::AudioDriverControlsView(const ParameterInfo& p, InspectorContext& c) : paramId_(p.id) {
    // The answer can come after the panel has closed; the weak pointer then fails to lock and
    // `this` is not touched. Until it comes the list is empty and an unassigned parameter's panel
    // reads "No audio source". The options are asked for once per view, so a view made by a later
    // opening asks again.
    std::weak_ptr<bool> alive = alive_;
    c.edits.readAudioDriverOptions([this, alive](std::vector<AudioDriverOption> options) {
        if (alive.lock()) availableDrivers = std::move(options);
    });
}

// Captures the graph rather than `this`, as the view may be gone when the edit is done. The
// refresh runs whatever the result, so the panel follows what the engine reports.
void AudioDriverControlsView::assign(const std::string& driverName, InspectorContext& c) {
    EditorGraph* graph = &c.graph;
    c.edits.edit(&VeloranEngine::setParameterDriver, paramId_, driverName, [graph](bool) { graph->refreshInspector(); });
}

// As in assign, the record is left alone: the name and sliders stay until a refreshed read no
// longer shows the driver.
void AudioDriverControlsView::remove(InspectorContext& c) {
    EditorGraph* graph = &c.graph;
    c.edits.edit(&VeloranEngine::removeParameterDriver, paramId_, [graph](bool) { graph->refreshInspector(); });
}

void AudioDriverControlsView::draw(const ParameterInfo& p, const ParameterRecords& records, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    const std::string& id = p.id;
    EditorEdits& edits = c.edits;
    const Font caption = systemTextFont(SystemTextStyle::caption);
    framed("driver-controls-" + id, 8, 6, c.orange().withOpacity(0.06), std::nullopt, panelHeight_, [&](float width) {
        const float lineHeight = 22;
        if (p.hasDriver && p.driverName) {
            const std::string& activeName = *p.driverName;
            {
                ControlLine line(width, lineHeight);
                const ui::Vec2 icon = textSize(ui::symbolText("waveform.path"), systemTextFont(SystemTextStyle::caption2));
                line.leading(icon);
                ds::drawText(ImGui::GetWindowDrawList(), ds::symbols(systemTextFont(SystemTextStyle::caption2).size),
                             ImGui::GetCursorScreenPos(), ds::u32(c.orange()), ui::symbolText("waveform.path"));
                const Font nameFont = systemTextFont(SystemTextStyle::caption, FontWeight::medium);
                line.leading(textSize(activeName, nameFont), 8);
                text("driver-name-" + id, activeName, nameFont, colors.textPrimary);
                line.trailing(symbolButtonSize("xmark.circle.fill", SystemTextStyle::caption));
                if (symbolButton("driver-remove-" + id, "xmark.circle.fill", colors.textSecondary, false,
                                 SystemTextStyle::caption))
                    remove(c);
            }
            ImGui::Dummy(ImVec2(width, 6));
            labelledSlider("driver-shift-" + id, "Shift", p.driverShift, &shiftLine_, 0, 1, [&](float v) {
                records.change(id, [v](ParameterInfo& record) { record.driverShift = v; });
                shiftLine_.holdWhileBusy(records.hold(id, ParameterField::driverShift));
                shiftLine_.send([&edits, id, v](EditorDone done) { edits.edit(&VeloranEngine::setParameterDriverShift, id, v, done); });
            });
            ImGui::Dummy(ImVec2(width, 6));
            labelledSlider("driver-scale-" + id, "Scale", p.driverScale, &scaleLine_, 0, 2, [&](float v) {
                records.change(id, [v](ParameterInfo& record) { record.driverScale = v; });
                scaleLine_.holdWhileBusy(records.hold(id, ParameterField::driverScale));
                scaleLine_.send([&edits, id, v](EditorDone done) { edits.edit(&VeloranEngine::setParameterDriverScale, id, v, done); });
            });
            // Leaves only the content lambda; framed still measures, reserves and records the
            // panel.
            return;
        }
        ControlLine line(width, lineHeight);
        line.leading(textSize("Audio Driver", caption));
        text("driver-title-" + id, "Audio Driver", caption, colors.textPrimary);
        if (availableDrivers.empty()) {
            const Font small = systemTextFont(SystemTextStyle::caption2);
            line.trailing(textSize("No audio source", small));
            text("driver-none-" + id, "No audio source", small, colors.textSecondary);
            return;
        }
        // The "Assign" menu: its label at its own size, the drivers' names as its items.
        line.trailing(labelButtonSize("plus.circle", "Assign", caption));
        const bool open = labelButton("driver-assign-" + id, "plus.circle", "Assign", caption, colors.accent);
        // Read at once, while the button is still ImGui's last item; the menu opens from its lower
        // left corner.
        const ImVec2 below(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
        ImFont* captionFont = ds::font(caption);
        // Keeps the popups of several parameters apart although they share the name "##assign".
        // OpenPopup and BeginPopup must both run under this ID to mean the same popup.
        ImGui::PushID(id.c_str());
        if (open) ImGui::OpenPopup("##assign");
        MenuLook look(colors);
        ImGui::SetNextWindowPos(below);
        if (ImGui::BeginPopup("##assign")) {
            ImGui::PushFont(captionFont);
            for (const AudioDriverOption& option : availableDrivers) {
                // The index keeps two drivers with the same name distinct for ImGui.
                ImGui::PushID(int(option.index));
                if (ImGui::Selectable(option.name.c_str())) assign(option.name, c);
                ui::setNextControlId("driver-option-" + id + "-" + std::to_string(option.index));
                ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), option.name, true);
                ImGui::PopID();
            }
            ImGui::PopFont();
            ImGui::EndPopup();
        }
        ImGui::PopID();
    });
}

// ---------------------------------------------------------------------------------------------
// MIDI

MidiControlsView::MidiControlsView(const ParameterInfo& p, ParameterRecords records, InspectorContext& c)
    : paramId_(p.id), records_(records), graph_(c.graph), edits_(c.edits) {
    // Opening the panel of an unbound parameter starts listening at once, without a press on
    // Learn.
    if (!p.hasMidiBinding) startLearning();
    // A parameter refresh may bring the binding just learnt, and this callback is how the
    // listening state then ends.
    refreshToken_ = ui::NotificationCenter::shared().observe(
        ParameterRefreshName, [this](const ui::Notification&) { syncFromInspector(*graph_.inspectorParameters); });
}

MidiControlsView::~MidiControlsView() {
    // The view is destroyed once its panel has closed, so listening that is still on is stopped
    // here. After a finished or cancelled learning there is nothing to stop.
    if (isLearning) edits_.stopMidiLearning(paramId_, {});
}

void MidiControlsView::startLearning() {
    edits_.beginMidiLearning(paramId_);
    isLearning = true;
}

void MidiControlsView::cancelLearning() {
    edits_.stopMidiLearning();
    isLearning = false;
}

void MidiControlsView::unbind() {
    // The record is cleared without waiting for the engine, so the panel can offer Learn again at
    // once. The refresh is asked for after the edit, so that its read already reflects the
    // removal.
    edits_.edit(&VeloranEngine::removeMidiBinding, paramId_);
    records_.change(paramId_, [](ParameterInfo& record) {
        record.hasMidiBinding = false;
        record.midiDescriptor.reset();
    });
    graph_.refreshInspector();
}

void MidiControlsView::syncFromInspector(const std::vector<ParameterInfo>& parameters) {
    // This only ends learning and never starts it. A parameter missing from the read, as after
    // another node is selected, leaves the state as it is.
    const ParameterInfo* fresh = findById(parameters, paramId_);
    if (fresh && isLearning && fresh->hasMidiBinding) isLearning = false;
}

void MidiControlsView::draw(const ParameterInfo& p, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    const std::string& id = p.id;
    const Font caption = systemTextFont(SystemTextStyle::caption);
    framed("midi-controls-" + id, 8, 6, c.purple().withOpacity(0.06), std::nullopt, panelHeight_, [&](float width) {
        ControlLine line(width, 22);
        const auto closeButton = [&](const char* prefix, auto action) {
            line.trailing(symbolButtonSize("xmark.circle.fill", SystemTextStyle::caption));
            if (symbolButton(prefix + id, "xmark.circle.fill", colors.textSecondary, false, SystemTextStyle::caption))
                action();
        };
        // Three states are tested in order: listening, bound, and otherwise the line that offers
        // Learn. Since listening comes first, the spinner stays until syncFromInspector has seen
        // the binding or the user cancels.
        if (isLearning) {
            // An indeterminate spinner: a quarter arc going round.
            line.leading({12, 12});
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImDrawList* list = ImGui::GetWindowDrawList();
            // One turn per unit of the clock: 2.25 gives 4.5π, wrapped to 0.5π. The wrap is done
            // in double before narrowing, as a large clock value would lose its fraction in a
            // float and the spinner would jerk.
            const float start = float(std::fmod(c.now * 2 * std::numbers::pi, 2 * std::numbers::pi));
            list->PathArcTo(ImVec2(at.x + 6, at.y + 6), 5, start, start + 4.4f, 16);
            list->PathStroke(ds::u32(c.purple()), 0, 1.5f);
            ui::requestAnimationFrame();  // it turns while learning
            // Strokes on the draw list take up no room, so an item of the spinner's size is laid
            // down for them.
            ImGui::Dummy(ImVec2(12, 12));
            line.leading(textSize("Listening for MIDI...", caption), 8);
            text("midi-listening-" + id, "Listening for MIDI...", caption, c.purple());
            closeButton("midi-cancel-", [&] { cancelLearning(); });
            return;
        }
        if (p.hasMidiBinding && p.midiDescriptor) {
            const Font icon = systemTextFont(SystemTextStyle::caption2);
            line.leading(textSize(ui::symbolText("pianokeys"), icon));
            ds::drawText(ImGui::GetWindowDrawList(), ds::symbols(icon.size), ImGui::GetCursorScreenPos(),
                         ds::u32(c.purple()), ui::symbolText("pianokeys"));
            const Font nameFont = systemTextFont(SystemTextStyle::caption, FontWeight::medium);
            const std::string shown = formatMidiDescriptor(*p.midiDescriptor);
            line.leading(textSize(shown, nameFont), 8);
            text("midi-binding-" + id, shown, nameFont, colors.textPrimary);
            // Comes last in the branch, because unbind resets the descriptor in the record, which
            // may be the very one being drawn.
            closeButton("midi-remove-", [&] { unbind(); });
            return;
        }
        line.leading(textSize("MIDI", caption));
        text("midi-title-" + id, "MIDI", caption, colors.textPrimary);
        line.trailing(labelButtonSize("pianokeys", "Learn", caption));
        const bool learn = labelButton("midi-learn-" + id, "pianokeys", "Learn", caption, colors.accent);
        if (learn) startLearning();
    });
}

// ---------------------------------------------------------------------------------------------
// The toggles and their panels

Modulation::Modulation(const ParameterInfo& p, Opening opening, ParameterRecords records)
    : showAudioDriver(p.hasDriver), showMidi(p.hasMidiBinding), opening_(opening), records_(records) {}

Modulation::~Modulation() = default;

// Opening the panel also switches the oscillator on, while closing it leaves the oscillator as it
// is. Opening closes the audio driver's panel too, but the MIDI panel only for Opening::axis.
void Modulation::pressOscillator(const ParameterInfo& p, InspectorContext& c) {
    showOscillator = !showOscillator;
    if (!showOscillator) return;
    showAudioDriver = false;
    if (opening_ == Opening::axis) showMidi = false;
    if (!p.oscillatorEnabled) {
        const std::string id = p.id;
        records_.change(id, [](ParameterInfo& record) { record.oscillatorEnabled = true; });
        EditorEdits& edits = c.edits;
        // Uses Modulation's own line, because the oscillator view with its lines may not exist
        // until drawPanels makes it.
        oscillatorLine_.holdWhileBusy(records_.hold(id, ParameterField::oscillatorEnabled));
        oscillatorLine_.send([&edits, id](EditorDone done) { edits.edit(&VeloranEngine::setOscillatorEnabled, id, true, done); });
    }
}

// Opening this panel closes the other two. Unlike the oscillator's press, it sends nothing to the
// engine.
void Modulation::pressAudioDriver() {
    showAudioDriver = !showAudioDriver;
    if (showAudioDriver) showOscillator = showMidi = false;
}

// Sends nothing itself, but for an unbound parameter the view starts learning when drawPanels
// makes it.
void Modulation::pressMidi() {
    showMidi = !showMidi;
    if (showMidi) showOscillator = showAudioDriver = false;
}

ui::Vec2 Modulation::togglesSize(const ParameterInfo& p) const {
    ui::Vec2 size{0, 0};
    const char* symbols[] = {"waveform.circle", "music.note", "pianokeys"};
    // Skips the oscillator's symbol just as drawToggles does, and adds the widths without a gap
    // because the buttons are drawn without spacing. The two methods have to change together.
    for (size_t i = p.hasOscillator ? 0 : 1; i < 3; ++i) {
        const ui::Vec2 s = symbolButtonSize(symbols[i]);
        size.x += s.x;
        size.y = std::max(size.y, s.y);
    }
    return size;
}

void Modulation::drawToggles(const ParameterInfo& p, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    struct Toggle {
        bool shown;
        const char* prefix;
        bool on;
        const char *offSymbol, *onSymbol;
        Color onColor;
    };
    // A lit toggle tells that the source is active on the parameter, not that its panel is open.
    // The position in this table is the index tested after the loop, and it holds even when the
    // oscillator is left out.
    const Toggle toggles[] = {
        {p.hasOscillator, "osc-toggle-", p.oscillatorEnabled, "waveform.circle", "waveform.circle.fill", colors.accent},
        {true, "driver-toggle-", p.hasDriver, "music.note", "music.note.list", colors.warning},
        {true, "midi-toggle-", p.hasMidiBinding, "pianokeys", "pianokeys.inverse", c.purple()},
    };
    ImGui::BeginGroup();
    // The press is only noted in the loop and acted on after the group, so all the toggles are
    // drawn from the same state.
    int pressed = -1;
    bool first = true;
    for (int i = 0; i < 3; ++i) {
        const Toggle& t = toggles[i];
        if (!t.shown) continue;
        if (!first) ImGui::SameLine(0, 0);
        first = false;
        if (symbolButton(t.prefix + p.id, t.on ? t.onSymbol : t.offSymbol, t.on ? t.onColor : colors.textSecondary, t.on))
            pressed = i;
    }
    ImGui::EndGroup();
    if (pressed == 0) pressOscillator(p, c);
    if (pressed == 1) pressAudioDriver();
    if (pressed == 2) pressMidi();
}

void Modulation::drawPanels(const ParameterInfo& p, InspectorContext& c) {
    // On the first draw a panel that starts open, as for a parameter that already has a driver,
    // appears in place without the move.
    const bool animated = !first_;
    first_ = false;
    // The view is made when first wanted and kept while the panel leaves, so there is something to
    // draw until the move ends. Then it is destroyed, which stops any MIDI learning and lets the
    // next opening start afresh.
    const auto panel = [&](auto& made, Reveal& reveal, bool show, auto make, auto draw) {
        if (show && !made) made = make();
        reveal.setOpen(show, animated);
        if (reveal.visible() && made) {
            ImGui::Dummy(ImVec2(1, 4));
            reveal.draw([&] { draw(*made); });
        }
        if (!reveal.visible()) made.reset();
    };
    // The flag alone is not enough: without an oscillator on the parameter the panel stays closed,
    // and one already open leaves.
    panel(oscillator_, oscillatorReveal_, showOscillator && p.hasOscillator,
          [&] { return std::make_unique<OscillatorControlsView>(); },
          [&](OscillatorControlsView& v) { v.draw(p, records_, c); });
    panel(audioDriver_, audioDriverReveal_, showAudioDriver, [&] { return std::make_unique<AudioDriverControlsView>(p, c); },
          [&](AudioDriverControlsView& v) { v.draw(p, records_, c); });
    panel(midi_, midiReveal_, showMidi, [&] { return std::make_unique<MidiControlsView>(p, records_, c); },
          [&](MidiControlsView& v) { v.draw(p, c); });
}

}  // namespace inspector
