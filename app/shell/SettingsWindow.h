#pragma once
// The settings window's form: Display (resolution, theme, node hints, output-window advance and
// its fade), Screenshots (the folder and the format the screenshot service keeps), MIDI Smoothing, MIDI Devices and MIDI Assignments. Every change takes effect at once:
// in the engine, in the stored settings or in the shared ThemeManager. Each time the window is
// shown the form loads the engine's current values and lists.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"

class EditorEdits;
class ThemeManager;
class ShellScreenshotService;
enum class ScreenshotFormat;
namespace ui {
class FileDialog;
}

class SettingsView {
public:
    static constexpr const char* AutoAdvanceKey = "autoAdvanceOutputWindow";
    static constexpr const char* FadeDurationKey = "outputWindowFadeDuration";
    static constexpr double FormWidth = 380;

    struct ResolutionOption {
        const char* name;
        int64_t index;
    };
    static const std::vector<ResolutionOption>& resolutionOptions();

    // Without a screenshot service, the installed shared one is used (when it is the shell's).
    // The form's engine settings go through the editor model's edits.
    SettingsView(ThemeManager& theme, EditorEdits& edits, std::shared_ptr<ShellScreenshotService> screenshots = nullptr);
    ~SettingsView();

    // Reads the engine's values and lists (on every showing of the window).
    void load();
    // The form, filling the current ImGui window.
    void draw();

    int64_t resolutionIndex = 3;
    std::vector<MidiInputInfo> midiInputs;
    std::vector<MidiAssignmentInfo> midiAssignments;
    bool midiSmoothingEnabled = false;
    double midiSmoothingDurationMs = 80;
    // The remembered screenshot folder as last read, for display.
    std::optional<std::string> screenshotFolderPath;

    // What the controls do on user input.
    void setResolutionIndex(int64_t index);
    void setMidiSmoothingEnabled(bool enabled);
    void setMidiSmoothingDurationMs(double ms);
    void removeAssignment(const std::string& paramId);
    void reloadMidiLists();
    // "Change…": the folder panel, drawn in this form; a chosen folder is stored and shown.
    void changeScreenshotFolder();
    // The format picker reads and writes the service's stored format; no copy is kept here.
    std::optional<ScreenshotFormat> screenshotFormat() const;
    void setScreenshotFormat(ScreenshotFormat format);
    ui::FileDialog& folderPanel() { return *folderPanel_; }

    static constexpr const char* NoFolderText = "Not set \u2014 chosen on first capture";

    // The stored settings (their declared defaults while never written).
    static bool showNodeHints();
    static bool autoAdvanceOutputWindow();
    static double outputWindowFadeDuration();

    // "0.3s"; "80 ms" below a second, "1.50 s" from a second on.
    static std::string fadeText(double seconds);
    static std::string durationText(double ms);

private:
    ShellScreenshotService* screenshots() const;
    void drawScreenshots();

    ThemeManager& theme_;
    EditorEdits& edits_;
    std::shared_ptr<ShellScreenshotService> screenshots_;
    std::unique_ptr<ui::FileDialog> folderPanel_;
};
