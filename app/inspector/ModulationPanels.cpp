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

// Writes the value when it differs (a NaN always differs): the states follow the engine quietly.
template <class T>
void follow(T& state, const T& value) {
    if (!(state == value)) state = value;
}

// A panel: the content inset on every side over a rounded fill (at the height the panel had the
// frame before), outlined when a stroke is given, recorded under the id.
void framed(const std::string& id, float inset, float radius, const Color& fill, const std::optional<Color>& stroke,
            float& height, const std::function<void(float width)>& content) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(2 * inset + 1, ImGui::GetContentRegionAvail().x);
    ui::draw::fillRoundedRect(list, min, ImVec2(min.x + width, min.y + height), radius, ds::u32(fill));
    ImGui::SetCursorScreenPos(ImVec2(min.x + inset, min.y + inset));
    ImGui::BeginGroup();
    {
        WidthScope room(width - 2 * inset);
        content(width - 2 * inset);
    }
    ImGui::EndGroup();
    height = ImGui::GetItemRectMax().y - min.y + inset;
    const ImVec2 max(min.x + width, min.y + height);
    if (stroke) ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(*stroke), 1.f);
    ui::setNextControlId(id);
    ds::recordControl(min, max, std::string(), DSEnvironment::isEnabled());
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height));
}

// A slider with its label and value text across the room, recorded as a whole under the id;
// `set` gets each value the user's drag or typing gives.
void labelledSlider(const std::string& id, const std::string& label, const float& value, float lower, float upper,
                    const std::function<void(float)>& set) {
    const SliderRange range = sliderRange(lower, upper);
    const bool usable = range.usable;
    float shown = value;
    {
        DSEnabledScope enabled(usable);
        // The bound value's address keeps the slider's drag state across frames.
        DSSlider(DSBinding<float>([&] { return shown; }, [&](const float& v) { shown = v; }, &value), range.lower,
                 range.upper, std::nullopt, label, true);
    }
    ui::setNextControlId(id);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), label, usable);
    if (usable && !(shown == value)) set(shown);
}

// The popup menus' look: the theme's surface under the items.
struct MenuLook {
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

OscillatorControlsView::OscillatorControlsView(const ParameterInfo& p)
    : waveShape(p.oscillatorWaveShape),
      frequency(p.oscillatorFrequency),
      minOutput(p.oscillatorMinOutput),
      maxOutput(p.oscillatorMaxOutput),
      seen_{p.oscillatorWaveShape, p.oscillatorFrequency, p.oscillatorMinOutput, p.oscillatorMaxOutput} {}

void OscillatorControlsView::follow(const ParameterInfo& p) {
    const auto take = [](auto& seen, auto fresh, auto& local, const EditLine& line) {
        if (seen == fresh) return;
        seen = fresh;
        if (!line.busy()) local = fresh;
    };
    take(seen_.shape, p.oscillatorWaveShape, waveShape, shapeLine_);
    take(seen_.frequency, p.oscillatorFrequency, frequency, frequencyLine_);
    take(seen_.minOutput, p.oscillatorMinOutput, minOutput, minLine_);
    take(seen_.maxOutput, p.oscillatorMaxOutput, maxOutput, maxLine_);
}

void OscillatorControlsView::draw(const ParameterInfo& p, bool& enabled, InspectorContext& c) {
    follow(p);
    const ColorTokens& colors = c.colors();
    const std::string& id = p.id;
    EditorEdits& edits = c.edits;
    framed("osc-controls-" + id, 10, float(c.theme.radii().lg), colors.surface,
           enabled ? colors.accent.withOpacity(0.3) : colors.borderSubtle, panelHeight_, [&](float width) {
               preview_.draw("osc-preview-" + id, waveShape, enabled, frequency, minOutput, maxOutput, p.minValue,
                             p.maxValue, c.theme, c.now);
               ImGui::Dummy(ImVec2(width, 8));
               const float lineHeight = float(c.theme.sizing().buttonHeightSm);
               {
                   ControlLine line(width, lineHeight);
                   bool on = enabled;
                   line.leading(smallSwitchSize("Oscillator", c.theme));
                   ui::setNextControlId("osc-enable-" + id);
                   DSToggle(on, std::string("Oscillator"), DSToggleStyle::switch_, DSToggleSize::sm);
                   if (on != enabled) {
                       enabled = on;
                       enabledLine_.send([&edits, id, on](EditorDone done) { edits.edit(&VeloranEngine::setOscillatorEnabled, id, on, done); });
                   }
                   if (enabled) {
                       line.trailing({100, lineHeight});
                       WidthScope picker(100);
                       std::vector<DSPickerOption<WaveShape>> options;
                       for (WaveShape shape : allCases<WaveShape>()) options.push_back({shape, displayName(shape)});
                       WaveShape chosen = waveShape;
                       ui::setNextControlId("osc-waveshape-" + id);
                       DSPicker(chosen, options, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
                       if (chosen != waveShape) {
                           waveShape = chosen;
                           shapeLine_.send(
                               [&edits, id, chosen](EditorDone done) { edits.edit(&VeloranEngine::setOscillatorWaveShape, id, chosen, done); });
                       }
                   }
               }
               if (!enabled) return;
               struct SliderRow {
                   const char* idPrefix;
                   const char* label;
                   float* value;
                   float lower, upper;
                   EditLine* line;
                   EngineOp<const std::string&, float> send;
               };
               const SliderRow sliders[] = {
                   {"osc-frequency-", "Frequency", &frequency, 0, 12, &frequencyLine_, &VeloranEngine::setOscillatorFrequency},
                   {"osc-min-", "Min", &minOutput, p.minValue, p.maxValue, &minLine_, &VeloranEngine::setOscillatorMinOutput},
                   {"osc-max-", "Max", &maxOutput, p.minValue, p.maxValue, &maxLine_, &VeloranEngine::setOscillatorMaxOutput},
               };
               for (const SliderRow& row : sliders) {
                   ImGui::Dummy(ImVec2(width, 8));
                   labelledSlider(row.idPrefix + id, row.label, *row.value, row.lower, row.upper, [&](float v) {
                       *row.value = v;
                       row.line->send([&edits, id, v, send = row.send](EditorDone done) { edits.edit(send, id, v, done); });
                   });
               }
           });
}

// ---------------------------------------------------------------------------------------------
// Audio driver

AudioDriverControlsView::AudioDriverControlsView(const ParameterInfo& p, InspectorContext& c)
    : isActive(p.hasDriver),
      activeName(p.driverName),
      shift(p.driverShift),
      scale(p.driverScale),
      paramId_(p.id) {
    std::weak_ptr<bool> alive = alive_;
    c.edits.readAudioDriverOptions([this, alive](std::vector<AudioDriverOption> options) {
        if (alive.lock()) availableDrivers = std::move(options);
    });
    EditorGraph* graph = &c.graph;
    refreshToken_ = ui::NotificationCenter::shared().observe(
        ParameterRefreshName, [this, graph](const ui::Notification&) { syncFromInspector(*graph->inspectorParameters); });
}

void AudioDriverControlsView::syncFromInspector(const std::vector<ParameterInfo>& parameters) {
    const ParameterInfo* fresh = findById(parameters, paramId_);
    if (!fresh) return;
    follow(isActive, fresh->hasDriver);
    follow(activeName, fresh->driverName);
    // A value the user is still sending is not taken back from an older read.
    if (!shiftLine_.busy()) follow(shift, fresh->driverShift);
    if (!scaleLine_.busy()) follow(scale, fresh->driverScale);
}

void AudioDriverControlsView::assign(const std::string& driverName, InspectorContext& c) {
    EditorGraph* graph = &c.graph;
    c.edits.edit(&VeloranEngine::setParameterDriver, paramId_, driverName, [graph](bool) { graph->refreshInspector(); });
}

void AudioDriverControlsView::remove(InspectorContext& c) {
    EditorGraph* graph = &c.graph;
    c.edits.edit(&VeloranEngine::removeParameterDriver, paramId_, [graph](bool) { graph->refreshInspector(); });
}

void AudioDriverControlsView::draw(const ParameterInfo& p, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    const std::string& id = p.id;
    EditorEdits& edits = c.edits;
    const Font caption = systemTextFont(SystemTextStyle::caption);
    framed("driver-controls-" + id, 8, 6, c.orange().withOpacity(0.06), std::nullopt, panelHeight_, [&](float width) {
        const float lineHeight = 22;
        if (isActive && activeName) {
            {
                ControlLine line(width, lineHeight);
                const ui::Vec2 icon = textSize(ui::symbolText("waveform.path"), systemTextFont(SystemTextStyle::caption2));
                line.leading(icon);
                ds::drawText(ImGui::GetWindowDrawList(), ds::symbols(systemTextFont(SystemTextStyle::caption2).size),
                             ImGui::GetCursorScreenPos(), ds::u32(c.orange()), ui::symbolText("waveform.path"));
                const Font nameFont = systemTextFont(SystemTextStyle::caption, FontWeight::medium);
                line.leading(textSize(*activeName, nameFont), 8);
                text("driver-name-" + id, *activeName, nameFont, colors.textPrimary);
                line.trailing(symbolButtonSize("xmark.circle.fill", SystemTextStyle::caption));
                if (symbolButton("driver-remove-" + id, "xmark.circle.fill", colors.textSecondary, false,
                                 SystemTextStyle::caption))
                    remove(c);
            }
            ImGui::Dummy(ImVec2(width, 6));
            labelledSlider("driver-shift-" + id, "Shift", shift, 0, 1, [&](float v) {
                shift = v;
                shiftLine_.send([&edits, id, v](EditorDone done) { edits.edit(&VeloranEngine::setParameterDriverShift, id, v, done); });
            });
            ImGui::Dummy(ImVec2(width, 6));
            labelledSlider("driver-scale-" + id, "Scale", scale, 0, 2, [&](float v) {
                scale = v;
                scaleLine_.send([&edits, id, v](EditorDone done) { edits.edit(&VeloranEngine::setParameterDriverScale, id, v, done); });
            });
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
        const ImVec2 below(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
        ImFont* captionFont = ds::font(caption);
        ImGui::PushID(id.c_str());
        if (open) ImGui::OpenPopup("##assign");
        MenuLook look(colors);
        ImGui::SetNextWindowPos(below);
        if (ImGui::BeginPopup("##assign")) {
            ImGui::PushFont(captionFont);
            for (const AudioDriverOption& option : availableDrivers) {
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

MidiControlsView::MidiControlsView(const ParameterInfo& p, InspectorContext& c)
    : hasMidi(p.hasMidiBinding),
      descriptor(p.midiDescriptor),
      paramId_(p.id),
      graph_(c.graph),
      edits_(c.edits) {
    if (!hasMidi && !isLearning) startLearning();
    refreshToken_ = ui::NotificationCenter::shared().observe(
        ParameterRefreshName, [this](const ui::Notification&) { syncFromInspector(*graph_.inspectorParameters); });
}

MidiControlsView::~MidiControlsView() {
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
    edits_.edit(&VeloranEngine::removeMidiBinding, paramId_);
    hasMidi = false;
    descriptor.reset();
    graph_.refreshInspector();
}

void MidiControlsView::syncFromInspector(const std::vector<ParameterInfo>& parameters) {
    const ParameterInfo* fresh = findById(parameters, paramId_);
    if (!fresh) return;
    follow(hasMidi, fresh->hasMidiBinding);
    follow(descriptor, fresh->midiDescriptor);
    if (isLearning && fresh->hasMidiBinding) isLearning = false;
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
        if (isLearning) {
            // An indeterminate spinner: a quarter arc going round.
            line.leading({12, 12});
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImDrawList* list = ImGui::GetWindowDrawList();
            const float start = float(std::fmod(c.now * 2 * std::numbers::pi, 2 * std::numbers::pi));
            list->PathArcTo(ImVec2(at.x + 6, at.y + 6), 5, start, start + 4.4f, 16);
            list->PathStroke(ds::u32(c.purple()), 0, 1.5f);
            ui::requestAnimationFrame();  // it turns while learning
            ImGui::Dummy(ImVec2(12, 12));
            line.leading(textSize("Listening for MIDI...", caption), 8);
            text("midi-listening-" + id, "Listening for MIDI...", caption, c.purple());
            closeButton("midi-cancel-", [&] { cancelLearning(); });
            return;
        }
        if (hasMidi && descriptor) {
            const Font icon = systemTextFont(SystemTextStyle::caption2);
            line.leading(textSize(ui::symbolText("pianokeys"), icon));
            ds::drawText(ImGui::GetWindowDrawList(), ds::symbols(icon.size), ImGui::GetCursorScreenPos(),
                         ds::u32(c.purple()), ui::symbolText("pianokeys"));
            const Font nameFont = systemTextFont(SystemTextStyle::caption, FontWeight::medium);
            const std::string shown = formatMidiDescriptor(*descriptor);
            line.leading(textSize(shown, nameFont), 8);
            text("midi-binding-" + id, shown, nameFont, colors.textPrimary);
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

Modulation::Modulation(const ParameterInfo& p, Opening opening)
    : oscEnabled(p.oscillatorEnabled),
      driverActive(p.hasDriver),
      midiActive(p.hasMidiBinding),
      showAudioDriver(p.hasDriver),
      showMidi(p.hasMidiBinding),
      opening_(opening) {}

Modulation::~Modulation() = default;

void Modulation::follow(const ParameterInfo& fresh) {
    inspector::follow(oscEnabled, fresh.oscillatorEnabled);
    inspector::follow(driverActive, fresh.hasDriver);
    inspector::follow(midiActive, fresh.hasMidiBinding);
}

void Modulation::pressOscillator(const ParameterInfo& p, InspectorContext& c) {
    showOscillator = !showOscillator;
    if (!showOscillator) return;
    showAudioDriver = false;
    if (opening_ == Opening::axis) showMidi = false;
    if (!oscEnabled) {
        oscEnabled = true;
        const std::string id = p.id;
        EditorEdits& edits = c.edits;
        oscillatorLine_.send([&edits, id](EditorDone done) { edits.edit(&VeloranEngine::setOscillatorEnabled, id, true, done); });
    }
}

void Modulation::pressAudioDriver() {
    showAudioDriver = !showAudioDriver;
    if (showAudioDriver) showOscillator = showMidi = false;
}

void Modulation::pressMidi() {
    showMidi = !showMidi;
    if (showMidi) showOscillator = showAudioDriver = false;
}

ui::Vec2 Modulation::togglesSize(const ParameterInfo& p) const {
    ui::Vec2 size{0, 0};
    const char* symbols[] = {"waveform.circle", "music.note", "pianokeys"};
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
    const Toggle toggles[] = {
        {p.hasOscillator, "osc-toggle-", oscEnabled, "waveform.circle", "waveform.circle.fill", colors.accent},
        {true, "driver-toggle-", driverActive, "music.note", "music.note.list", colors.warning},
        {true, "midi-toggle-", midiActive, "pianokeys", "pianokeys.inverse", c.purple()},
    };
    ImGui::BeginGroup();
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
    const bool animated = !first_;
    first_ = false;
    const auto panel = [&](auto& made, Reveal& reveal, bool show, auto make, auto draw) {
        if (show && !made) made = make();
        reveal.setOpen(show, animated);
        if (reveal.visible() && made) {
            ImGui::Dummy(ImVec2(1, 4));
            reveal.draw([&] { draw(*made); });
        }
        if (!reveal.visible()) made.reset();
    };
    panel(oscillator_, oscillatorReveal_, showOscillator && p.hasOscillator,
          [&] { return std::make_unique<OscillatorControlsView>(p); },
          [&](OscillatorControlsView& v) { v.draw(p, oscEnabled, c); });
    panel(audioDriver_, audioDriverReveal_, showAudioDriver, [&] { return std::make_unique<AudioDriverControlsView>(p, c); },
          [&](AudioDriverControlsView& v) { v.draw(p, c); });
    panel(midi_, midiReveal_, showMidi, [&] { return std::make_unique<MidiControlsView>(p, c); },
          [&](MidiControlsView& v) { v.draw(p, c); });
}

}  // namespace inspector
