/*
 * Turns bridge records into self-contained values the front end can keep, one fromRecord() per
 * type. Texts and lists go through the bridgevalues helpers and typed enumerations through
 * fromRecordValue(), while the source-state converters return nothing when the record describes
 * another kind of node. The rest serves the interface: a starting audio snapshot, and the
 * splitting of a MIDI descriptor into a readable label.
 */
#include "app/client/Mirrors.h"

#include <cctype>
#include <iterator>

using namespace bridgevalues;

ParameterInfo ParameterInfo::fromRecord(const VLRParameterInfo& r) {
    ParameterInfo p;
    p.id = text(r.id);
    p.name = text(r.name);
    p.value = r.value;
    p.minValue = r.minValue;
    p.maxValue = r.maxValue;
    // An unlisted number becomes standard, so a type added on the bridge side alone is still
    // accepted: 6 is past text (5) and falls back.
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

// The braces fill the members in their declaration order, here and in the similar converters
// below. Reordering posX and posY in the struct would still compile and swap the two values.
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

std::optional<LibrarySourceState> LibrarySourceState::fromRecord(const VLRLibrarySourceState& r) {
    // All three tests must hold. State 2 with progress 0 and a file id is kept, and so is state 2
    // with progress 1 and no id.
    if (r.state == 2 && r.progress == 0.0f && !r.libraryFileId) return std::nullopt;
    return LibrarySourceState{r.state, r.progress, r.isPaused != 0, optionalText(r.libraryFileId)};
}

std::optional<FileSourceState> FileSourceState::fromRecord(const VLRFileSourceState& r) {
    // An absent result keeps a node of another kind distinct from a file source whose numbers are
    // all 0.
    if (!r.isFileSource) return std::nullopt;
    return FileSourceState{r.volume,
                           r.speed,
                           r.position,
                           r.duration,
                           r.isMuted != 0,
                           r.isPlaying != 0,
                           r.cacheAvailable != 0,
                           r.useCachedMode != 0,
                           r.cachedFrameCount};
}

std::optional<TextSourceState> TextSourceState::fromRecord(const VLRTextSourceState& r) {
    if (!r.isTextSource) return std::nullopt;
    // Inside this struct the plain name "text" finds the data member, so the helper needs its
    // namespace in front.
    return TextSourceState{bridgevalues::text(r.text),
                           r.fontSize,
                           r.xPosition,
                           r.yPosition,
                           r.fontIndex,
                           textList(r.fontNames, r.fontCount)};
}

std::optional<IconSourceState> IconSourceState::fromRecord(const VLRIconSourceState& r) {
    if (!r.isIconSource) return std::nullopt;
    IconSourceState state{r.selectedIndex, {}};
    // The three arrays are read in parallel, so one missing array leaves the list empty while
    // selectedIndex is still returned. The count test also protects the cast below: -1 as size_t
    // would ask reserve() for a huge block.
    if (!r.iconNames || !r.iconPaths || !r.iconCategories || r.iconCount <= 0) return state;
    state.icons.reserve(static_cast<size_t>(r.iconCount));
    for (int64_t i = 0; i < r.iconCount; ++i)
        state.icons.push_back({i, text(r.iconNames[i]), text(r.iconPaths[i]),
                               text(r.iconCategories[i])});
    return state;
}

AudioSourceInfo AudioSourceInfo::fromRecord(const VLRAudioSourceInfo& r) {
    return {text(r.id), text(r.name), r.sourceType};
}

AudioTrackInfo AudioTrackInfo::fromRecord(const VLRAudioTrackInfo& r) {
    return {text(r.name), text(r.path), r.bpm, r.index};
}

FileAudioState FileAudioState::fromRecord(const VLRFileAudioState& r) {
    return {r.volume,        lowestBit(r.isPaused),     r.playbackPosition,
            r.totalDuration, lowestBit(r.isFileSource), r.selectedTrackIndex};
}

ExtendedAudioAnalysisSnapshot ExtendedAudioAnalysisSnapshot::fromRecord(const VLRExtendedAudioAnalysisSnapshot& r) {
    ExtendedAudioAnalysisSnapshot s;
    s.rms = r.rms;
    s.lows = r.lows;
    s.mids = r.mids;
    s.highs = r.highs;
    s.bpm = r.bpm;
    s.beatPulse = r.beatPulse;
    s.beatCount = r.beatCount;
    s.bpmMode = fromRecordValue<BpmMode>(r.bpmMode);
    s.bpmLocked = lowestBit(r.bpmLocked);
    s.bpmNudge = r.bpmNudge;
    s.bpmEnabled = lowestBit(r.bpmEnabled);
    s.smoothingMode = fromRecordValue<SmoothingMode>(r.smoothingMode);
    s.frequencyRelease = r.frequencyRelease;
    s.frequencyScale = r.frequencyScale;
    s.loudnessRelease = r.loudnessRelease;
    s.loudnessScale = r.loudnessScale;
    s.audioActive = lowestBit(r.audioActive);
    s.audioSourceType = fromRecordValue<AudioSourceType>(r.audioSourceType);
    // std::size() takes the capacity from the array's type, so the limit follows the record's
    // declaration. The two lists are counted separately and may differ in length.
    const size_t mel = clampCount(r.melSpectrumCount, std::size(r.melSpectrum));
    s.melSpectrum.assign(r.melSpectrum, r.melSpectrum + mel);
    const size_t wave = clampCount(r.waveformCount, std::size(r.waveform));
    s.waveform.assign(r.waveform, r.waveform + wave);
    return s;
}

MidiInputInfo MidiInputInfo::fromRecord(const VLRMidiInputInfo& r) {
    return {text(r.name), r.port, r.isOpen != 0};
}

MidiAssignmentInfo MidiAssignmentInfo::fromRecord(const VLRMidiAssignmentInfo& r) {
    return {text(r.paramId), text(r.paramName), text(r.ownerName),
            text(r.midiDescriptor)};
}

LibraryFileInfo LibraryFileInfo::fromRecord(const VLRLibraryFileInfo& r) {
    return {text(r.id),
            text(r.name),
            text(r.category),
            nonEmptyText(r.thumbnailPath),
            r.isDownloaded != 0,
            r.isDownloading != 0,
            r.isPaused != 0,
            r.downloadProgress};
}

StrandInfo StrandInfo::fromRecord(const VLRStrandInfo& r) {
    return {text(r.id), text(r.name), nonEmptyText(r.imagePath)};
}

SharedStrandInfo SharedStrandInfo::fromRecord(const VLRSharedStrandInfo& r) {
    return {text(r.slug),
            text(r.title),
            nonEmptyText(r.description),
            nonEmptyText(r.previewUrl),
            nonEmptyText(r.author),
            r.upvotes,
            r.downvotes,
            r.score,
            r.views,
            r.opens,
            text(r.createdAt),
            nonEmptyText(r.userVote)};
}

const ExtendedAudioAnalysisSnapshot& ExtendedAudioAnalysisSnapshot::empty() {
    // A function-local static is built once, on the first call, even when threads race, and the
    // reference stays valid until program exit. Members not set here keep their defaults, such as
    // rms 0 and two empty lists.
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
    // Rejects an empty text or a lone sign, which also makes piece[0] below valid. Eighteen digits
    // reach at most 999,999,999,999,999,999, which fits a 64-bit long long, so the loop cannot
    // overflow.
    if (i == piece.size() || piece.size() - i > 18) return std::nullopt;
    long long value = 0;
    for (size_t k = i; k < piece.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(piece[k]))) return std::nullopt;
        // "-42" builds 4, then 42, and the sign is applied at the end.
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
    // Splits at each colon and keeps empty pieces, so n colons give n + 1 pieces.
    for (size_t start = 0;;) {
        const size_t colon = midiDescriptor.find(':', start);
        pieces.push_back(midiDescriptor.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    // The endings ":7:$", ":7:$:" and ":7" all leave 7 as the last piece, so the end mark is
    // optional.
    if (!pieces.empty() && pieces.back() == "$") pieces.pop_back();
    // The port number, at least one piece of name, the status, the channel and the controller.
    if (pieces.size() < 5 || pieces.front().empty()) return midiDescriptor;
    // At least five pieces remain here, so n - 3 cannot wrap below zero and lands on the status.
    const size_t n = pieces.size();
    std::string port = pieces[1];
    // For "20:Midi Through:Midi Through Port-0 14:0:176:0:7:$", n is 7 and i takes 2 and 3, which
    // puts the name's own colons back: "Midi Through:Midi Through Port-0 14:0". The label is then
    // "CC 7 on " and that name.
    for (size_t i = 2; i + 3 < n; ++i) port += ":" + pieces[i];
    // 224 is 0xE0, the MIDI pitch bend status with its channel bits clear. A status that is not a
    // number gives an empty optional, which differs from 224 and so takes the CC form.
    if (readInteger(pieces[n - 3]) == 224) return "Pitch Bend on " + port;
    return "CC " + pieces[n - 1] + " on " + port;
}
