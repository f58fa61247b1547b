#include "app/browsers/OscillatorsSidebar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/browsers/BrowserControls.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/TextStyles.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Pad = 10, Spacing = 8, WaveHeight = 80, PickerWidth = 90;

// A labelled slider's height, as the design system draws it.
float sliderHeight(const ThemeManager& theme) {
    const float caption = ds::pointSize(ds::font(theme.typography().captionFont()));
    const float value = ds::pointSize(ds::font(Font::mono(theme.typography().captionSize, FontWeight::medium))) + 4;
    return std::max(caption, value) + float(theme.spacing().xs) + float(theme.sizing().sliderThumbSize);
}

std::string fieldId(const char* what, const std::string& paramId) { return std::string("sidebar-osc-") + what + "-" + paramId; }
}  // namespace

OscillatorRowView::OscillatorRowView(const ActiveOscillatorInfo& record)
    : enabled(record.enabled),
      waveShape(record.waveShape),
      frequency(record.frequency),
      minOutput(record.minOutput),
      maxOutput(record.maxOutput),
      record_(record) {}

bool OscillatorRowView::inFlight(Field field) const {
    auto it = sending_.find(field);
    return it != sending_.end() && it->second.inFlight;
}

bool OscillatorRowView::rangeUsable() const {
    return std::isfinite(record_.paramMin) && std::isfinite(record_.paramMax) && record_.paramMin < record_.paramMax;
}

float OscillatorRowView::value(Field field) const {
    switch (field) {
        case Field::enabled: return enabled ? 1.f : 0.f;
        case Field::waveShape: return float(rawValue(waveShape));
        case Field::frequency: return frequency;
        case Field::minOutput: return minOutput;
        case Field::maxOutput: return maxOutput;
    }
    return 0;
}

void OscillatorRowView::set(Field field, float v) {
    switch (field) {
        case Field::enabled: enabled = v != 0; break;
        case Field::waveShape: waveShape = fromRecordValue<WaveShape>(int64_t(v)); break;
        case Field::frequency: frequency = v; break;
        case Field::minOutput: minOutput = v; break;
        case Field::maxOutput: maxOutput = v; break;
    }
}

void OscillatorRowView::update(const ActiveOscillatorInfo& fresh) {
    const ActiveOscillatorInfo engine = fresh;
    record_ = fresh;
    // The engine's values are shown, never sent back; a field being edited keeps the user's.
    const std::pair<Field, float> fields[] = {{Field::enabled, engine.enabled ? 1.f : 0.f},
                                              {Field::waveShape, float(rawValue(engine.waveShape))},
                                              {Field::frequency, engine.frequency},
                                              {Field::minOutput, engine.minOutput},
                                              {Field::maxOutput, engine.maxOutput}};
    for (const auto& [field, v] : fields) {
        if (inFlight(field) || dragging_[field]) continue;
        set(field, v);
    }
}

void OscillatorRowView::send(EditorEdits& edits, Field field, float v) {
    Sending& sending = sending_[field];
    if (sending.inFlight) {
        sending.next = v;  // follows the set in flight
        return;
    }
    sending.inFlight = true;
    std::weak_ptr<int> life = life_;
    auto done = [this, life, field, &edits](bool) {
        if (!life.lock()) return;
        Sending& s = sending_[field];
        s.inFlight = false;
        if (s.next) {
            const float next = *std::exchange(s.next, std::nullopt);
            send(edits, field, next);
        }
    };
    const std::string& id = record_.paramId;
    switch (field) {
        case Field::enabled: edits.edit(&VeloranEngine::setOscillatorEnabled, id, v != 0, done); break;
        case Field::waveShape: edits.edit(&VeloranEngine::setOscillatorWaveShape, id, fromRecordValue<WaveShape>(int64_t(v)), done); break;
        case Field::frequency: edits.edit(&VeloranEngine::setOscillatorFrequency, id, v, done); break;
        case Field::minOutput: edits.edit(&VeloranEngine::setOscillatorMinOutput, id, v, done); break;
        case Field::maxOutput: edits.edit(&VeloranEngine::setOscillatorMaxOutput, id, v, done); break;
    }
}

void OscillatorRowView::edit(EditorEdits& edits, Field field, float v) {
    set(field, v);
    send(edits, field, v);
}

float OscillatorRowView::draw(ViewContext& context, float width, const std::function<void()>& onTapHeader) {
    const ColorTokens& colors = context.theme.colors();
    const std::string& id = record_.paramId;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float inner = width - 2 * Pad;
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    float y = origin.y + Pad;
    const float x = origin.x + Pad;

    // 1. Header.
    {
        const Font nameFont = Font::system(10, FontWeight::semibold);
        const Font onFont = systemTextFont(SystemTextStyle::caption2);
        const Font ownerFont = systemTextFont(SystemTextStyle::caption);
        const float height = ds::pointSize(ds::font(nameFont)) * 1.25f;
        bool hovered = false, held = false;
        ImGui::PushID(id.c_str());
        const bool clicked = ds::hitArea("##header", ImVec2(x, y), ImVec2(x + inner, y + height), true, &hovered, &held);
        ImGui::PopID();
        const float cy = y + height / 2;
        ui::draw::fillCircle(list, ImVec2(x + 3, cy), 3, ds::u32(enabled ? colors.accent : colors.textTertiary));
        float tx = x + 6 + 6;
        const auto text = [&](const std::string& t, const Font& f, const Color& ink) {
            ImFont* font = ds::font(f);
            const ImVec2 s = ds::textSize(font, t);
            ds::drawText(list, font, ImVec2(tx, cy - s.y / 2), ds::u32(ink), t);
            tx += s.x + 6;
        };
        text(record_.paramName, nameFont, colors.textPrimary);
        text("on", onFont, colors.textTertiary);
        text(record_.ownerName, ownerFont, colors.textSecondary);
        ImFont* chevron = ds::symbols(8);
        const std::string glyph = ui::symbolText("chevron.right");
        const ImVec2 cs = ds::textSize(chevron, glyph);
        ds::drawText(list, chevron, ImVec2(x + inner - cs.x, cy - cs.y / 2), ds::u32(colors.textTertiary), glyph);
        ui::ControlTable::shared().record(fieldId("header", id), ui::Rect{x, y, inner, height},
                                          record_.paramName + " on " + record_.ownerName, true, enabled);
        if (clicked && onTapHeader) onTapHeader();
        y += height + Spacing;
    }
    // 2. The wave, the inspector's preview of an oscillator over the card's width.
    {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        ImGui::BeginChild(fieldId("wave-area", id).c_str(), ImVec2(inner, WaveHeight), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
        wave_.draw(fieldId("wave", id), waveShape, enabled, frequency, minOutput, maxOutput, record_.paramMin,
                   record_.paramMax, context.theme, context.now);
        ImGui::EndChild();
    }
    y += WaveHeight + Spacing;
    // 3. The switch and the wave shape.
    {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        bool on = enabled;
        ui::setNextControlId(fieldId("toggle", id));
        DSToggle(on, std::optional<std::string>("Osc"), DSToggleStyle::switch_, DSToggleSize::sm);
        float rowBottom = ImGui::GetItemRectMax().y;
        if (on != enabled) edit(context.edits, Field::enabled, on ? 1.f : 0.f);
        if (enabled) {
            std::vector<DSPickerOption<WaveShape>> options;
            for (WaveShape shape : allCases<WaveShape>()) options.push_back({shape, displayName(shape)});
            WaveShape chosen = waveShape;
            const float height = browserui::pickerHeight(context.theme, false);
            browserui::within(ui::Vec2{x + inner - PickerWidth, y}, PickerWidth, height, [&] {
                ui::setNextControlId(fieldId("shape", id));
                DSPicker(chosen, options, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
            });
            rowBottom = std::max(rowBottom, y + height);
            if (chosen != waveShape) edit(context.edits, Field::waveShape, float(rawValue(chosen)));
        }
        y = rowBottom + Spacing;
    }
    // 4. The sliders.
    if (enabled) {
        struct SliderRow {
            Field field;
            const char* label;
            const char* what;
            float* value;
            bool range;  // bounded by the parameter's range
        };
        const SliderRow rows[] = {{Field::frequency, "Frequency", "frequency", &frequency, false},
                                  {Field::minOutput, "Min", "min", &minOutput, true},
                                  {Field::maxOutput, "Max", "max", &maxOutput, true}};
        for (const auto& row : rows) {
            const bool usable = !row.range || rangeUsable();
            const float lower = row.range ? record_.paramMin : 0.f, upper = row.range ? record_.paramMax : 12.f;
            float edited = *row.value;
            const float height = sliderHeight(context.theme);
            ImGuiID track = 0;
            browserui::within(ui::Vec2{x, y}, inner, height, [&] {
                DSEnabledScope scope(usable);
                ui::setNextControlId(fieldId(row.what, id));
                DSSlider(DSBinding<float>([&] { return edited; }, [&](const float& v) { edited = v; }, row.value),
                         usable ? lower : 0.f, usable ? upper : 1.f, std::nullopt, std::string(row.label), true, "%.2f");
                ImGui::PushID(row.value);
                track = ImGui::GetID("##track");
                ImGui::PopID();
            });
            // Held: the engine's values wait until the drag ends.
            dragging_[row.field] = ImGui::GetActiveID() == track && ImGui::IsMouseDown(0);
            if (usable && edited != *row.value) edit(context.edits, row.field, edited);
            y += height + Spacing;
        }
    } else {
        for (Field f : {Field::frequency, Field::minOutput, Field::maxOutput}) dragging_[f] = false;
    }
    const float height = y - Spacing + Pad - origin.y;
    list->ChannelsSetCurrent(0);
    const ImVec2 min = origin, max(origin.x + width, origin.y + height);
    const float radius = float(context.theme.radii().lg);
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(colors.surface));
    ui::draw::strokeRoundedRectInside(list, min, max, radius,
                                      ds::u32(enabled ? colors.accent.withOpacity(0.3) : colors.borderSubtle), 1);
    list->ChannelsMerge();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, height));
    return height;
}

// ---------------------------------------------------------------------------------------------

OscillatorsSidebarView::OscillatorsSidebarView() {
    std::weak_ptr<int> life = life_;
    timer_ = ui::MainQueue::shared().schedule(PollInterval, true, [this, life](ui::Timer&) {
        if (life.lock()) due_ = true;
    });
}

OscillatorsSidebarView::~OscillatorsSidebarView() {
    if (timer_) timer_->cancel();
}

OscillatorRowView* OscillatorsSidebarView::card(const std::string& paramId) {
    auto it = cards_.find(paramId);
    return it == cards_.end() ? nullptr : it->second.get();
}

void OscillatorsSidebarView::refresh(ViewContext& context) {
    context.browsers.refreshActiveOscillators();
    apply(context);
}

void OscillatorsSidebarView::apply(ViewContext& context) {
    const uint64_t revision = context.browsers.activeOscillatorList.revision();
    if (revision == appliedRevision_) return;
    appliedRevision_ = revision;
    const auto& records = context.browsers.activeOscillators();
    std::map<std::string, std::unique_ptr<OscillatorRowView>> kept;
    order_.clear();
    for (const auto& record : records) {
        auto it = cards_.find(record.paramId);
        if (it != cards_.end()) {
            it->second->update(record);
            kept[record.paramId] = std::move(it->second);
        } else if (!kept.count(record.paramId)) {
            kept[record.paramId] = std::make_unique<OscillatorRowView>(record);
        }
        order_.push_back(record.paramId);
    }
    cards_ = std::move(kept);
}

void OscillatorsSidebarView::draw(ui::Rect area, ViewContext& context) {
    // The timer marks a poll due; the poll runs here, where the model is at hand.
    if (due_) {
        due_ = false;
        context.browsers.refreshActiveOscillators();
    }
    apply(context);
    // Nothing to say before the first read is back.
    if (!context.browsers.activeOscillatorList->has_value()) return;
    const ColorTokens& colors = context.theme.colors();
    if (order_.empty()) {
        browserui::emptyState("sidebar-osc-empty", area,
                              {"waveform.path", 32, colors.textTertiary, "No active Oscillators",
                               systemTextFont(SystemTextStyle::caption), colors.textTertiary,
                               {"Enable an oscillator on any parameter", "to see it here"},
                               systemTextFont(SystemTextStyle::caption2), colors.textSecondary});
        return;
    }
    ImGui::SetCursorScreenPos(ImVec2(area.x, area.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 10));
    ImGui::BeginChild("sidebar-oscillators", ImVec2(area.w, std::max(1.f, area.h)), false, ImGuiWindowFlags_NoBackground);
    const float width = ImGui::GetContentRegionAvail().x;
    for (const auto& paramId : order_) {
        OscillatorRowView* row = card(paramId);
        if (!row) continue;
        ImGui::PushID(paramId.c_str());
        const std::string node = row->record().connectableId;
        row->draw(context, width, [&context, node] { context.graph.selectNode(node); });
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}
