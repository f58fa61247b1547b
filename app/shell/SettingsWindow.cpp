#include "app/shell/SettingsWindow.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "app/client/EditorEdits.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/Theme.h"
#include "app/shell/AppEntry.h"
#include "app/shell/ScreenshotService.h"
#include "platform/ui/Context.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Symbols.h"

namespace {

// The platform's colours for a destructive action and an open port.
constexpr ImU32 DestructiveColor = IM_COL32(255, 59, 48, 255);
constexpr ImU32 OpenColor = IM_COL32(52, 199, 89, 255);
// The platform's caption size, for the symbols (the form uses no design tokens).
constexpr double CaptionSize = 10;

// Records the last ImGui item in the control table.
void recordLast(const std::string& id, const std::string& text, bool enabled = true, bool selected = false) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, enabled, selected);
}

void secondaryText(const std::string& id, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
    recordLast(id, text);
}

// A combo whose list has the popups' padding.
bool paddedCombo(const char* id, const char* shown) {
    ui::PopupPaddingScope padded;
    return ImGui::BeginCombo(id, shown);
}

void section(const char* title) {
    ImGui::Spacing();
    ImGui::TextUnformatted(title);
    recordLast(std::string("settings-section-") + title, title);
    ImGui::Separator();
}

}  // namespace

const std::vector<SettingsView::ResolutionOption>& SettingsView::resolutionOptions() {
    static const std::vector<ResolutionOption> options = {{"240p", 0}, {"360p", 1},  {"480p", 2}, {"720p", 3},
                                                          {"1080p", 4}, {"1440p", 5}, {"4K", 6}};
    return options;
}

SettingsView::SettingsView(ThemeManager& theme, EditorEdits& edits, std::shared_ptr<ShellScreenshotService> screenshots)
    : theme_(theme),
      edits_(edits),
      screenshots_(std::move(screenshots)),
      folderPanel_(std::make_unique<ui::FileDialog>()) {}

SettingsView::~SettingsView() = default;

ShellScreenshotService* SettingsView::screenshots() const {
    if (screenshots_) return screenshots_.get();
    return dynamic_cast<ShellScreenshotService*>(&ScreenshotService::shared());
}

void SettingsView::changeScreenshotFolder() {
    ShellScreenshotService* service = screenshots();
    if (!service) return;
    service->chooseFolder(
        [this](std::optional<std::filesystem::path> chosen) {
            // A dismissed panel leaves the shown folder as it was.
            if (chosen) screenshotFolderPath = screenshots()->currentFolderPath();
        },
        folderPanel_.get());
}

std::optional<ScreenshotFormat> SettingsView::screenshotFormat() const {
    if (ShellScreenshotService* service = screenshots()) return service->format();
    return std::nullopt;
}

void SettingsView::setScreenshotFormat(ScreenshotFormat format) {
    if (ShellScreenshotService* service = screenshots()) service->setFormat(format);
}

bool SettingsView::showNodeHints() { return ui::UserDefaults::standard().boolForKey(VeloranApp::ShowNodeHintsKey, true); }
bool SettingsView::autoAdvanceOutputWindow() { return ui::UserDefaults::standard().boolForKey(AutoAdvanceKey, true); }
double SettingsView::outputWindowFadeDuration() {
    const double stored = ui::UserDefaults::standard().doubleForKey(FadeDurationKey, 0.3);
    return std::isfinite(stored) ? stored : 0.3;
}

std::string SettingsView::fadeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1fs", seconds);
    return text;
}

std::string SettingsView::durationText(double ms) {
    char text[32];
    if (ms >= 1000)
        std::snprintf(text, sizeof(text), "%.2f s", ms / 1000);
    else
        std::snprintf(text, sizeof(text), "%.0f ms", ms);
    return text;
}

void SettingsView::load() {
    const EditorEdits::EngineSettings engine = edits_.engineSettings();
    resolutionIndex = engine.resolutionIndex;
    midiSmoothingEnabled = engine.midiSmoothingEnabled;
    midiSmoothingDurationMs = double(engine.midiSmoothingDurationMs);
    reloadMidiLists();
    if (ShellScreenshotService* service = screenshots()) screenshotFolderPath = service->currentFolderPath();
}

void SettingsView::reloadMidiLists() {
    edits_.readMidiLists([this](std::vector<MidiInputInfo> inputs, std::vector<MidiAssignmentInfo> assignments) {
        midiInputs = std::move(inputs);
        midiAssignments = std::move(assignments);
    });
}

void SettingsView::setResolutionIndex(int64_t index) {
    if (index == resolutionIndex) return;
    resolutionIndex = index;
    edits_.edit(&VeloranEngine::setResolution, index);
}

void SettingsView::setMidiSmoothingEnabled(bool enabled) {
    if (enabled == midiSmoothingEnabled) return;
    midiSmoothingEnabled = enabled;
    edits_.edit(&VeloranEngine::setMidiSmoothingEnabled, enabled);
}

void SettingsView::setMidiSmoothingDurationMs(double ms) {
    if (ms == midiSmoothingDurationMs) return;
    midiSmoothingDurationMs = ms;
    edits_.edit(&VeloranEngine::setMidiSmoothingDurationMs, float(ms));
}

void SettingsView::removeAssignment(const std::string& paramId) {
    edits_.edit(&VeloranEngine::removeMidiBinding, paramId, [this](bool) { reloadMidiLists(); });
}

void SettingsView::draw() {
    ImGui::PushItemWidth(-1);
    section("Display");
    {
        std::vector<DSPickerOption<int64_t>> options;
        for (const auto& option : resolutionOptions()) options.push_back({option.index, option.name});
        int64_t selection = resolutionIndex;
        ui::setNextControlId("settings-resolution");
        DSPicker(selection, options, std::string("Resolution"), DSPickerStyle::menu, DSPickerSize::md);
        setResolutionIndex(selection);
    }
    {
        const ThemePreset current = theme_.preset();
        ImGui::TextUnformatted("Theme");
        ImGui::SameLine(120);
        ImGui::SetNextItemWidth(-1);
        if (paddedCombo("##theme", ThemePresets::displayName(current).c_str())) {
            for (ThemePreset preset : {ThemePreset::default_, ThemePreset::ember, ThemePreset::arctic, ThemePreset::forest})
                if (ImGui::Selectable(ThemePresets::displayName(preset).c_str(), preset == current)) theme_.setPreset(preset);
            ImGui::EndCombo();
        }
        recordLast("settings-theme", ThemePresets::displayName(current));
    }
    bool hints = showNodeHints();
    if (ImGui::Checkbox("Show Node Hints", &hints)) ui::UserDefaults::standard().setBool(VeloranApp::ShowNodeHintsKey, hints);
    recordLast("settings-show-node-hints", "Show Node Hints", true, hints);
    bool advance = autoAdvanceOutputWindow();
    if (ImGui::Checkbox("Automatically advance output window", &advance))
        ui::UserDefaults::standard().setBool(AutoAdvanceKey, advance);
    recordLast("settings-auto-advance", "Automatically advance output window", true, advance);
    {
        ImGui::TextUnformatted("Advance Fade");
        ImGui::SameLine(120);
        float fade = float(outputWindowFadeDuration());
        ImGui::BeginDisabled(!advance);
        ImGui::SetNextItemWidth(-48);
        if (ImGui::SliderFloat("##fade", &fade, 0.f, 2.f, "")) ui::UserDefaults::standard().setDouble(FadeDurationKey, fade);
        recordLast("settings-fade", fadeText(outputWindowFadeDuration()), advance);
        ImGui::EndDisabled();
        ImGui::SameLine();
        secondaryText("settings-fade-value", fadeText(outputWindowFadeDuration()));
    }

    drawScreenshots();

    section("MIDI Smoothing");
    bool smoothing = midiSmoothingEnabled;
    if (ImGui::Checkbox("Enable Smoothing", &smoothing)) setMidiSmoothingEnabled(smoothing);
    recordLast("settings-smoothing", "Enable Smoothing", true, midiSmoothingEnabled);
    {
        ImGui::TextUnformatted("Duration");
        ImGui::SameLine(120);
        float ms = float(midiSmoothingDurationMs);
        ImGui::BeginDisabled(!midiSmoothingEnabled);
        ImGui::SetNextItemWidth(-64);
        if (ImGui::SliderFloat("##duration", &ms, 0.f, 4000.f, "")) setMidiSmoothingDurationMs(ms);
        recordLast("settings-duration", durationText(midiSmoothingDurationMs), midiSmoothingEnabled);
        ImGui::EndDisabled();
        ImGui::SameLine();
        secondaryText("settings-duration-value", durationText(midiSmoothingDurationMs));
    }
    secondaryText("settings-smoothing-note",
                  "Eases MIDI knob/fader changes over the chosen duration. Helpful for 7-bit CC stepping; bypassed for "
                  "toggles.");

    section("MIDI Devices");
    if (midiInputs.empty()) secondaryText("settings-no-devices", "No MIDI devices connected");
    for (const MidiInputInfo& input : midiInputs) {
        ImGui::TextUnformatted(input.name.c_str());
        recordLast("settings-device-" + std::to_string(input.port), input.name, true, input.isOpen);
        ImGui::SameLine(ImGui::GetContentRegionMax().x - 12);
        const ImVec2 centre(ImGui::GetCursorScreenPos().x + 5, ImGui::GetCursorScreenPos().y + ImGui::GetTextLineHeight() / 2);
        if (input.isOpen)
            ImGui::GetWindowDrawList()->AddCircleFilled(centre, 4, OpenColor);
        else
            ImGui::GetWindowDrawList()->AddCircle(centre, 4, ImGui::GetColorU32(ImGuiCol_TextDisabled));
        ImGui::NewLine();
    }

    section("MIDI Assignments");
    if (midiAssignments.empty()) secondaryText("settings-no-assignments", "No MIDI assignments");
    std::string removing;
    for (const MidiAssignmentInfo& assignment : midiAssignments) {
        ImGui::PushID(assignment.paramId.c_str());
        ImGui::BeginGroup();
        const std::string title = assignment.ownerName + " / " + assignment.paramName;
        ImGui::TextUnformatted(title.c_str());
        recordLast("settings-assignment-" + assignment.paramId, title);
        secondaryText("settings-assignment-descriptor-" + assignment.paramId, assignment.displayDescriptor());
        ImGui::EndGroup();
        // A borderless trash button in the destructive colour.
        ImGui::SameLine(ImGui::GetContentRegionMax().x - 24);
        ImGui::PushFont(ds::symbols(CaptionSize));
        ImGui::PushStyleColor(ImGuiCol_Text, DestructiveColor);
        ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
        if (ImGui::SmallButton(ui::symbolText("trash").c_str())) removing = assignment.paramId;
        ImGui::PopStyleColor(2);
        ImGui::PopFont();
        recordLast("settings-remove-" + assignment.paramId, "trash");
        ImGui::PopID();
    }
    if (!removing.empty()) removeAssignment(removing);
    ImGui::PopItemWidth();
    if (folderPanel_->isOpen()) folderPanel_->draw();
}

void SettingsView::drawScreenshots() {
    section("Screenshots");
    ImGui::TextUnformatted("Folder");
    ImGui::SameLine(120);
    {
        // The path on one line, cut at its head so that its end stays visible.
        const char* button = "Change\u2026";
        const float buttonWidth = ImGui::CalcTextSize(button).x + ImGui::GetStyle().FramePadding.x * 2;
        const float room = ImGui::GetContentRegionAvail().x - buttonWidth - 6;
        std::string shown = screenshotFolderPath ? *screenshotFolderPath : NoFolderText;
        if (screenshotFolderPath) shown = ds::fittedText(ImGui::GetFont(), shown, room, ds::TextCut::start);
        if (!screenshotFolderPath) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(shown.c_str());
        if (!screenshotFolderPath) ImGui::PopStyleColor();
        recordLast("settings-screenshot-folder", screenshotFolderPath ? *screenshotFolderPath : NoFolderText);
        ImGui::SameLine(0, 6);
        ImGui::SetCursorPosX(ImGui::GetContentRegionMax().x - buttonWidth);
        if (ImGui::SmallButton(button)) changeScreenshotFolder();
        recordLast("settings-screenshot-change", button, screenshots() != nullptr);
    }
    {
        ImGui::TextUnformatted("Format");
        ImGui::SameLine(120);
        ImGui::SetNextItemWidth(-1);
        const std::optional<ScreenshotFormat> current = screenshotFormat();
        const char* names[] = {"PNG", "JPEG"};
        const char* shown = current ? names[*current == ScreenshotFormat::png ? 0 : 1] : "";
        if (paddedCombo("##screenshot-format", shown)) {
            for (const ScreenshotFormatInfo& info : ScreenshotFormats) {
                const char* name = names[info.format == ScreenshotFormat::png ? 0 : 1];
                if (ImGui::Selectable(name, current == info.format)) setScreenshotFormat(info.format);
                recordLast(std::string("settings-screenshot-format-") + info.rawValue, name, true, current == info.format);
            }
            ImGui::EndCombo();
        }
        recordLast("settings-screenshot-format", shown);
    }
    secondaryText("settings-screenshot-note", "In a preview window: S to save, Shift+S to choose folder, C to copy.");
}
