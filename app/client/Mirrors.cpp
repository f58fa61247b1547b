#include "app/client/Mirrors.h"

#include <cctype>

using namespace bridgevalues;

ParameterInfo ParameterInfo::fromRecord(const VLRParameterInfo& r) {
    ParameterInfo p;
    p.id = text(r.id);
    p.name = text(r.name);
    p.value = r.value;
    p.minValue = r.minValue;
    p.maxValue = r.maxValue;
    p.parameterType = fromRecordValue<ParameterType>(r.parameterType);
    p.intValue = r.intValue;
    p.boolValue = r.boolValue != 0;
    p.isFavorited = r.isFavorited != 0;
    p.color = {r.color[0], r.color[1], r.color[2], r.color[3]};
    p.stringValue = text(r.stringValue);
    p.hasOscillator = r.hasOscillator != 0;
    p.oscillatorEnabled = r.oscillatorEnabled != 0;
    p.oscillatorFrequency = r.oscillatorFrequency;
    p.oscillatorMinOutput = r.oscillatorMinOutput;
    p.oscillatorMaxOutput = r.oscillatorMaxOutput;
    p.oscillatorWaveShape = fromRecordValue<WaveShape>(r.oscillatorWaveShape);
    p.hasDriver = r.hasDriver != 0;
    p.driverName = optionalText(r.driverName);
    p.driverShift = r.driverShift;
    p.driverScale = r.driverScale;
    p.hasMidiBinding = r.hasMidiBinding != 0;
    p.midiDescriptor = optionalText(r.midiDescriptor);
    p.options = textList(r.options, r.optionCount);
    p.hiddenFromNode = r.hiddenFromNode != 0;
    return p;
}

ConnectableInfo ConnectableInfo::fromRecord(const VLRConnectableInfo& r) {
    return {text(r.id),   text(r.name), r.shaderTypeRaw, fromRecordValue<ConnectableType>(r.connectableType),
            r.inputCount, r.posX,       r.posY};
}

ConnectionInfo ConnectionInfo::fromRecord(const VLRConnectionInfo& r) {
    return {text(r.id),  text(r.startId), text(r.endId), fromRecordValue<ConnectionType>(r.connectionType),
            r.inputSlot, r.outputSlot};
}

VideoSourceInfo VideoSourceInfo::fromRecord(const VLRVideoSourceInfo& r) {
    return {text(r.id), text(r.name), r.sourceType, r.inputCount, r.posX, r.posY};
}

AvailableShaderInfo AvailableShaderInfo::fromRecord(const VLRAvailableShaderInfo& r) {
    return {text(r.id), text(r.name), optionalText(r.category), r.shaderTypeRaw, r.isFavorited != 0};
}

AvailableNonShaderSourceInfo AvailableNonShaderSourceInfo::fromRecord(const VLRAvailableNonShaderSourceInfo& r) {
    return {text(r.id), text(r.name), text(r.icon), r.sourceType, r.isFavorited != 0};
}

ActiveOscillatorInfo ActiveOscillatorInfo::fromRecord(const VLRActiveOscillatorInfo& r) {
    return {text(r.paramId),
            text(r.paramName),
            text(r.ownerName),
            text(r.connectableId),
            r.enabled != 0,
            r.frequency,
            r.minOutput,
            r.maxOutput,
            fromRecordValue<WaveShape>(r.waveShape),
            r.paramMin,
            r.paramMax,
            r.currentValue};
}

AudioDriverOption AudioDriverOption::fromRecord(const VLRAudioDriverOption& r) { return {text(r.name), r.index}; }

const ExtendedAudioAnalysisSnapshot& ExtendedAudioAnalysisSnapshot::empty() {
    static const ExtendedAudioAnalysisSnapshot snapshot = [] {
        ExtendedAudioAnalysisSnapshot s;
        s.bpm = 120;
        s.bpmEnabled = true;
        s.smoothingMode = SmoothingMode::movingAverage;
        s.frequencyRelease = 0.7f;
        s.frequencyScale = 1.0f;
        s.loudnessRelease = 0.6f;
        s.loudnessScale = 1.0f;
        return s;
    }();
    return snapshot;
}

namespace {

// A decimal integer with an optional sign and at least one digit, nothing else.
std::optional<long long> readInteger(const std::string& piece) {
    size_t i = piece.empty() || (piece[0] != '+' && piece[0] != '-') ? 0 : 1;
    if (i == piece.size() || piece.size() - i > 18) return std::nullopt;
    long long value = 0;
    for (size_t k = i; k < piece.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(piece[k]))) return std::nullopt;
        value = value * 10 + (piece[k] - '0');
    }
    return piece[0] == '-' ? -value : value;
}

}  // namespace

// A descriptor reads "<port number>:<port name>:<status>:<channel>:<controller>:$", and port names
// may hold ":" themselves ("Midi Through:Midi Through Port-0 14:0"): the port number is read from
// the front, the status, channel and controller from the end, and the name is what lies between.
std::string MidiAssignmentInfo::displayDescriptor() const {
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t colon = midiDescriptor.find(':', start);
        pieces.push_back(midiDescriptor.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    if (!pieces.empty() && pieces.back() == "$") pieces.pop_back();
    // The port number, at least one piece of name, the status, the channel and the controller.
    if (pieces.size() < 5 || pieces.front().empty()) return midiDescriptor;
    const size_t n = pieces.size();
    std::string port = pieces[1];
    for (size_t i = 2; i + 3 < n; ++i) port += ":" + pieces[i];
    if (readInteger(pieces[n - 3]) == 224) return "Pitch Bend on " + port;
    return "CC " + pieces[n - 1] + " on " + port;
}
