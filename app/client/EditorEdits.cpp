// The engine edits that are not graph gestures: parameters, what drives them, and the engine's
// settings, each one job of the engine client's worker.
#include "app/client/EditorEdits.h"

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"

void EditorEdits::setParameterValue(const std::string& p, float v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterValue(p, v); }, std::move(done));
}
void EditorEdits::setParameterIntValue(const std::string& p, int64_t v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterIntValue(p, v); }, std::move(done));
}
void EditorEdits::setParameterBoolValue(const std::string& p, bool v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterBoolValue(p, v); }, std::move(done));
}
void EditorEdits::setParameterColor(const std::string& p, float r, float g, float b, float a, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterColor(p, r, g, b, a); }, std::move(done));
}
void EditorEdits::setParameterText(const std::string& p, const std::string& text, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterStringValue(p, text); }, std::move(done));
}
void EditorEdits::resetParameter(const std::string& p, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.resetParameter(p); }, std::move(done));
}
void EditorEdits::resetNodeParameters(const std::string& nodeId, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.resetConnectableParameters(nodeId); }, std::move(done));
}
void EditorEdits::toggleParameterFavorite(const std::string& p, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.toggleParameterFavorite(p); }, std::move(done));
}

void EditorEdits::setOscillatorEnabled(const std::string& p, bool enabled, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setOscillatorEnabled(p, enabled); }, std::move(done));
}
void EditorEdits::setOscillatorFrequency(const std::string& p, float v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setOscillatorFrequency(p, v); }, std::move(done));
}
void EditorEdits::setOscillatorMinOutput(const std::string& p, float v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setOscillatorMinOutput(p, v); }, std::move(done));
}
void EditorEdits::setOscillatorMaxOutput(const std::string& p, float v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setOscillatorMaxOutput(p, v); }, std::move(done));
}
void EditorEdits::setOscillatorWaveShape(const std::string& p, WaveShape shape, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setOscillatorWaveShape(p, shape); }, std::move(done));
}
void EditorEdits::setParameterDriver(const std::string& p, const std::string& driverName, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterDriver(p, driverName); }, std::move(done));
}
void EditorEdits::removeParameterDriver(const std::string& p, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.removeParameterDriver(p); }, std::move(done));
}
void EditorEdits::setParameterDriverShift(const std::string& p, float v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterDriverShift(p, v); }, std::move(done));
}
void EditorEdits::setParameterDriverScale(const std::string& p, float v, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setParameterDriverScale(p, v); }, std::move(done));
}
void EditorEdits::beginMidiLearning(const std::string& p, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.beginMidiLearning(p); }, std::move(done));
}
void EditorEdits::stopMidiLearning(EditorDone done) {
    model().edit([](VeloranEngine& e) { e.stopMidiLearning(); }, std::move(done));
}
void EditorEdits::removeMidiBinding(const std::string& p, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.removeMidiBinding(p); }, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// The engine's settings

EditorEdits::EngineSettings EditorEdits::engineSettings() const {
    VeloranEngine& e = model().engine;
    return {e.getResolutionIndex(), e.getMidiSmoothingEnabled(), e.getMidiSmoothingDurationMs()};
}

void EditorEdits::readMidiLists(MidiLists done) {
    using Lists = std::pair<std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>>;
    model().run<Lists>([](VeloranEngine& e) { return Lists{e.getMidiInputs(), e.getMidiAssignments()}; },
                       [done = std::move(done)](NodeEditorViewModel&, Lists lists) {
                           if (done) done(std::move(lists.first), std::move(lists.second));
                       });
}

void EditorEdits::setResolution(int64_t presetIndex, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setResolution(presetIndex); }, std::move(done));
}
void EditorEdits::setMidiSmoothingEnabled(bool enabled, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setMidiSmoothingEnabled(enabled); }, std::move(done));
}
void EditorEdits::setMidiSmoothingDurationMs(float ms, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setMidiSmoothingDurationMs(ms); }, std::move(done));
}
void EditorEdits::setClearOnDisconnect(bool clear, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setClearOnDisconnect(clear); }, std::move(done));
}

double EditorEdits::engineFps() const { return double(model().engine.getEngineFps()); }
