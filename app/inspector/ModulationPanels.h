#pragma once
// What drives a parameter, panel by panel, below its row or its pad's axis line: the oscillator
// (switch, wave shape, frequency, output range, with a moving preview of its curve), the audio
// driver (assign one of the selected audio source's analysis values, its shift and scale) and
// MIDI (learn the next control that moves, show and remove the binding). The three toggles that
// open them, and the panels' coming and going, are `Modulation`.
//
// Each panel draws from the parameter's record that its host hands in (the one copy of the values,
// which the inspector reads from the engine again and again) and writes only what the user changes
// into it, then sends it, each control through its own edit line; a value read from the engine is
// never sent back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorEdits.h"
#include "app/client/Mirrors.h"
#include "app/inspector/InspectorKit.h"
#include "app/widgets/WaveformPreview.h"

namespace inspector {

class OscillatorControlsView {
public:
    // The switch, the wave shape, the frequency and the output range are the record's: the
    // switch's change greys the host's slider with it.
    void draw(const ParameterInfo& p, const ParameterRecords& records, InspectorContext& c);

private:
    WaveformPreviewView preview_;
    float panelHeight_ = 0;
    EditLine enabledLine_, shapeLine_, frequencyLine_, minLine_, maxLine_;
};

class AudioDriverControlsView {
public:
    // Reads the driver options once (the panel shows "No audio source" until they come, and
    // when there are none).
    AudioDriverControlsView(const ParameterInfo& p, InspectorContext& c);
    // The assigned driver, its shift and its scale are the record's.
    void draw(const ParameterInfo& p, const ParameterRecords& records, InspectorContext& c);

    std::vector<AudioDriverOption> availableDrivers;

    // What the menu and the remove button do.
    void assign(const std::string& driverName, InspectorContext& c);
    void remove(InspectorContext& c);

private:
    std::string paramId_;
    float panelHeight_ = 0;
    EditLine shiftLine_, scaleLine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MidiControlsView {
public:
    // Comes on screen: an unbound parameter starts learning at once. The binding shown is the
    // record's (in `records`).
    MidiControlsView(const ParameterInfo& p, ParameterRecords records, InspectorContext& c);
    // Leaves the screen: learning this panel started stops, unless another parameter has begun
    // learning since.
    ~MidiControlsView();
    MidiControlsView(const MidiControlsView&) = delete;
    MidiControlsView& operator=(const MidiControlsView&) = delete;
    void draw(const ParameterInfo& p, InspectorContext& c);
    // "parameterRefresh": learning ends once the engine's record has a binding.
    void syncFromInspector(const std::vector<ParameterInfo>& parameters);

    bool isLearning = false;

    void startLearning();
    void cancelLearning();
    void unbind();

private:
    std::string paramId_;
    ParameterRecords records_;
    float panelHeight_ = 0;
    EditorGraph& graph_;
    EditorEdits& edits_;
    std::shared_ptr<void> refreshToken_;
};

// A parameter's three modulation toggles (oscillator, audio driver, MIDI; the oscillator's only
// when it has one) and the panels they open below it.
class Modulation {
public:
    // Which panels close when one opens: under a parameter row the oscillator closes only the
    // audio driver's; under a pad's axis line each closes the other two.
    enum class Opening { row, axis };
    // `records` is the list the parameter's record lives in: the toggles show its states.
    Modulation(const ParameterInfo& p, Opening opening, ParameterRecords records);
    ~Modulation();
    Modulation(const Modulation&) = delete;
    Modulation& operator=(const Modulation&) = delete;

    // The panels asked open.
    bool showOscillator = false, showAudioDriver, showMidi;

    ui::Vec2 togglesSize(const ParameterInfo& p) const;
    // The toggles in a line at the cursor.
    void drawToggles(const ParameterInfo& p, InspectorContext& c);
    // The panels that are open or leaving, one below the other.
    void drawPanels(const ParameterInfo& p, InspectorContext& c);

    // What the toggles do (inside the panels' 0.2 s move).
    void pressOscillator(const ParameterInfo& p, InspectorContext& c);
    void pressAudioDriver();
    void pressMidi();

    OscillatorControlsView* oscillatorPanel() const { return oscillator_.get(); }
    AudioDriverControlsView* audioDriverPanel() const { return audioDriver_.get(); }
    MidiControlsView* midiPanel() const { return midi_.get(); }

private:
    Opening opening_;
    ParameterRecords records_;
    std::unique_ptr<OscillatorControlsView> oscillator_;
    std::unique_ptr<AudioDriverControlsView> audioDriver_;
    std::unique_ptr<MidiControlsView> midi_;
    Reveal oscillatorReveal_, audioDriverReveal_, midiReveal_;
    EditLine oscillatorLine_;
    bool first_ = true;
};

}  // namespace inspector
