#pragma once
// The front end's copies of the bridge's records: plain values, each made by one converter from
// one record and never pointing into bridge memory. Text fields follow one of four kinds (required,
// null gives empty, null gives absent, empty gives absent); a required text that is null anyway
// gives the empty text. 32-bit integers widen with their sign, 32-bit flags are true when non-zero,
// floats are copied, and an enumeration value out of range falls back to one case per enumeration.
// Mirrors with an id are compared and hashed by that id alone.
//
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/client/BridgeValues.h"
#include "engine/runtime/bridge/veloran_bridge.h"

// ---------------------------------------------------------------------------------------------
// Enumerations whose raw values cross the bridge

enum class WaveShape : int {
    sine = 0,
    square,
    sawtooth,
    triangle,
    pulseTrain,
    exponentialSine,
    harmonicStack,
    rectifiedSine,
    noiseModulatedSine,
    bitcrushedSine,
    moireOscillation
};
enum class BpmMode : int { auto_ = 0, manual, link };
enum class SmoothingMode : int { exponential = 0, movingAverage, none, peakHold };
enum class AudioSourceType : int { microphone = 0, file, system };

// Per enumeration: its cases in raw-value order, the case a converter uses for a value out of
// range, and (where the interface shows them) the display names.
template <class E>
struct EnumCases;
// The cases of an enumeration whose raw values run from 0 to `last` without a gap.
template <class E, E last, E fallbackCase>
struct ContiguousCases {
    static constexpr auto all = [] {
        std::array<E, static_cast<size_t>(last) + 1> cases{};
        for (size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
        return cases;
    }();
    static constexpr E fallback = fallbackCase;
};

template <>
struct EnumCases<WaveShape> : ContiguousCases<WaveShape, WaveShape::moireOscillation, WaveShape::sine> {
    static constexpr std::array<const char*, 11> names = {"Sine",        "Square",     "Sawtooth", "Triangle",
                                                          "Pulse Train", "Exp Sine",   "Harmonic", "Rectified",
                                                          "Noise Sine",  "Bitcrushed", "Moire"};
};
template <>
struct EnumCases<BpmMode> : ContiguousCases<BpmMode, BpmMode::link, BpmMode::auto_> {
    static constexpr std::array<const char*, 3> names = {"Auto", "Manual", "Link"};
};
template <>
struct EnumCases<SmoothingMode>
    : ContiguousCases<SmoothingMode, SmoothingMode::peakHold, SmoothingMode::movingAverage> {
    static constexpr std::array<const char*, 4> names = {"Exponential", "Mov. Avg", "None", "Peak Hold"};
};
template <>
struct EnumCases<AudioSourceType>
    : ContiguousCases<AudioSourceType, AudioSourceType::system, AudioSourceType::microphone> {};

// The cases of the enumeration in raw-value order.
template <class E>
constexpr const auto& allCases() {
    return EnumCases<E>::all;
}
template <class E>
constexpr int64_t rawValue(E value) {
    return static_cast<int64_t>(value);
}
// Construction from a raw value: only the listed raw values give a case.
template <class E>
constexpr std::optional<E> fromRawValue(int64_t raw) {
    for (E value : EnumCases<E>::all)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}
// A raw value read from a record: out of range gives the enumeration's fallback case.
template <class E>
constexpr E fromRecordValue(int64_t raw) {
    return fromRawValue<E>(raw).value_or(EnumCases<E>::fallback);
}
template <class E>
requires requires { EnumCases<E>::names; }
std::string displayName(E value) { return EnumCases<E>::names[static_cast<size_t>(value)]; }

// Mirrors equal and hash alike exactly when their ids do.
template <class T>
struct IdHash {
    size_t operator()(const T& value) const { return std::hash<std::string>{}(value.id); }
};
template <class T, class... Listed>
constexpr bool isOneOf = (std::is_same_v<T, Listed> || ...);

// ---------------------------------------------------------------------------------------------
// The graph and parameters

struct ParameterInfo {
    enum class ParameterType : int { standard = 0, int_, bool_, color, hidden, text };
    struct Color {
        float r = 0, g = 0, b = 0, a = 0;
    };

    std::string id;
    std::string name;
    float value = 0;
    float minValue = 0;
    float maxValue = 0;
    ParameterType parameterType = ParameterType::standard;
    int64_t intValue = 0;
    bool boolValue = false;
    bool isFavorited = false;
    Color color;
    std::string stringValue;
    bool hasOscillator = false;
    bool oscillatorEnabled = false;
    float oscillatorFrequency = 0;
    float oscillatorMinOutput = 0;
    float oscillatorMaxOutput = 0;
    WaveShape oscillatorWaveShape = WaveShape::sine;
    bool hasDriver = false;
    std::optional<std::string> driverName;
    float driverShift = 0;
    float driverScale = 0;
    bool hasMidiBinding = false;
    std::optional<std::string> midiDescriptor;
    std::vector<std::string> options;
    bool hiddenFromNode = false;

    static ParameterInfo fromRecord(const VLRParameterInfo& record);
    bool operator==(const ParameterInfo& other) const { return id == other.id; }
};

template <>
struct EnumCases<ParameterInfo::ParameterType>
    : ContiguousCases<ParameterInfo::ParameterType, ParameterInfo::ParameterType::text,
                      ParameterInfo::ParameterType::standard> {};

struct ConnectableInfo {
    enum class ConnectableType : int { source = 0, shader };

    std::string id;
    std::string name;
    int64_t shaderTypeRaw = 0;
    ConnectableType connectableType = ConnectableType::shader;
    int64_t inputCount = 0;
    float posX = 0;
    float posY = 0;

    static ConnectableInfo fromRecord(const VLRConnectableInfo& record);
    bool operator==(const ConnectableInfo& other) const { return id == other.id; }
};

template <>
struct EnumCases<ConnectableInfo::ConnectableType>
    : ContiguousCases<ConnectableInfo::ConnectableType, ConnectableInfo::ConnectableType::shader,
                      ConnectableInfo::ConnectableType::shader> {};

struct ConnectionInfo {
    enum class ConnectionType : int { shader = 0, source };

    std::string id;
    std::string startId;
    std::string endId;
    ConnectionType connectionType = ConnectionType::shader;
    int64_t inputSlot = 0;
    int64_t outputSlot = 0;

    static ConnectionInfo fromRecord(const VLRConnectionInfo& record);
    bool operator==(const ConnectionInfo& other) const { return id == other.id; }
};

template <>
struct EnumCases<ConnectionInfo::ConnectionType>
    : ContiguousCases<ConnectionInfo::ConnectionType, ConnectionInfo::ConnectionType::source,
                      ConnectionInfo::ConnectionType::shader> {};

struct VideoSourceInfo {
    std::string id;
    std::string name;
    int64_t sourceType = 0;
    int64_t inputCount = 0;
    float posX = 0;
    float posY = 0;

    static VideoSourceInfo fromRecord(const VLRVideoSourceInfo& record);
    bool operator==(const VideoSourceInfo& other) const { return id == other.id; }
};

struct AvailableShaderInfo {
    std::string id;
    std::string name;
    std::optional<std::string> category;
    int64_t shaderTypeRaw = 0;
    bool isFavorited = false;

    static AvailableShaderInfo fromRecord(const VLRAvailableShaderInfo& record);
    bool operator==(const AvailableShaderInfo& other) const { return id == other.id; }
};

struct AvailableNonShaderSourceInfo {
    std::string id;
    std::string name;
    std::string icon;  // a symbol name
    int64_t sourceType = 0;
    bool isFavorited = false;

    static AvailableNonShaderSourceInfo fromRecord(const VLRAvailableNonShaderSourceInfo& record);
    bool operator==(const AvailableNonShaderSourceInfo& other) const { return id == other.id; }
};

// Identified by paramId; not comparable.
struct ActiveOscillatorInfo {
    std::string paramId;
    std::string paramName;
    std::string ownerName;
    std::string connectableId;
    bool enabled = false;
    float frequency = 0;
    float minOutput = 0;
    float maxOutput = 0;
    WaveShape waveShape = WaveShape::sine;
    float paramMin = 0;
    float paramMax = 0;
    float currentValue = 0;

    static ActiveOscillatorInfo fromRecord(const VLRActiveOscillatorInfo& record);
    const std::string& id() const { return paramId; }
};

// ---------------------------------------------------------------------------------------------
// Source controls

// Not comparable.
struct LibrarySourceState {
    int64_t state = 0;  // 0 and 1 while the clip is not downloaded yet, 2 once it is
    float progress = 0;
    bool isPaused = false;
    std::optional<std::string> libraryFileId;

    bool isDownloadPending() const { return state == 0 || state == 1; }

    // Absent for exactly the answer about a node that is no library source: state 2, progress 0,
    // no file id.
    static std::optional<LibrarySourceState> fromRecord(const VLRLibrarySourceState& r);
};

// Not comparable.
struct FileSourceState {
    float volume = 0;
    float speed = 0;
    float position = 0;
    float duration = 0;
    bool isMuted = false;
    bool isPlaying = false;
    bool cacheAvailable = false;
    bool useCachedMode = false;
    int64_t cachedFrameCount = 0;

    static std::optional<FileSourceState> fromRecord(const VLRFileSourceState& r);
};

struct TextSourceState {
    std::string text;
    int64_t fontSize = 0;
    float xPosition = 0;
    float yPosition = 0;
    int64_t fontIndex = 0;
    std::vector<std::string> fontNames;

    bool operator==(const TextSourceState&) const = default;

    static std::optional<TextSourceState> fromRecord(const VLRTextSourceState& r);
};

struct IconInfo {
    int64_t id = 0;  // the icon's position in the list
    std::string name;
    std::string path;
    std::string category;
};

// Not comparable.
struct IconSourceState {
    int64_t selectedIndex = 0;
    std::vector<IconInfo> icons;

    // Every position of the three parallel arrays gives one icon (null texts give ""); a missing
    // array gives no icons.
    static std::optional<IconSourceState> fromRecord(const VLRIconSourceState& r);
};

// ---------------------------------------------------------------------------------------------
// Audio

struct AudioSourceInfo {
    std::string id;
    std::string name;
    int64_t sourceType = 0;  // an AudioSourceType raw value

    static AudioSourceInfo fromRecord(const VLRAudioSourceInfo& r);
    bool operator==(const AudioSourceInfo& other) const { return id == other.id; }
};

// Identified by index; compared over both fields.
struct AudioDriverOption {
    std::string name;
    int64_t index = 0;

    static AudioDriverOption fromRecord(const VLRAudioDriverOption& record);
    bool operator==(const AudioDriverOption&) const = default;
};

// Identified by index; not comparable.
struct AudioTrackInfo {
    std::string name;
    std::string path;
    int64_t bpm = 0;
    int64_t index = 0;

    static AudioTrackInfo fromRecord(const VLRAudioTrackInfo& r);
};

// Not comparable. Every number is 0 when the current audio input is no file source.
struct FileAudioState {
    float volume = 0;
    bool isPaused = false;
    float playbackPosition = 0;
    float totalDuration = 0;
    bool isFileSource = false;
    int64_t selectedTrackIndex = 0;

    static FileAudioState fromRecord(const VLRFileAudioState& r);
};

// Not comparable.
struct ExtendedAudioAnalysisSnapshot {
    float rms = 0;
    float lows = 0;
    float mids = 0;
    float highs = 0;
    float bpm = 0;
    float beatPulse = 0;
    uint32_t beatCount = 0;
    BpmMode bpmMode = BpmMode::auto_;
    bool bpmLocked = false;
    float bpmNudge = 0;
    bool bpmEnabled = false;
    SmoothingMode smoothingMode = SmoothingMode::exponential;
    float frequencyRelease = 0;
    float frequencyScale = 0;
    float loudnessRelease = 0;
    float loudnessScale = 0;
    bool audioActive = false;
    AudioSourceType audioSourceType = AudioSourceType::microphone;
    std::vector<float> melSpectrum;
    std::vector<float> waveform;

    // What the audio panel shows before its first refresh.
    static const ExtendedAudioAnalysisSnapshot& empty();

    // The lists take the first count values of the record's fixed arrays, the count cut to their
    // capacity.
    static ExtendedAudioAnalysisSnapshot fromRecord(const VLRExtendedAudioAnalysisSnapshot& r);
};

// ---------------------------------------------------------------------------------------------
// MIDI

// Identified by port; not comparable.
struct MidiInputInfo {
    std::string name;
    int64_t port = 0;
    bool isOpen = false;

    static MidiInputInfo fromRecord(const VLRMidiInputInfo& r);
};

// Identified by paramId; not comparable.
struct MidiAssignmentInfo {
    std::string paramId;
    std::string paramName;
    std::string ownerName;
    std::string midiDescriptor;

    // How the assignment list shows the control: "CC <controller> on <port name>", or
    // "Pitch Bend on <port name>"; a descriptor that does not read shows as it stands.
    std::string displayDescriptor() const;

    static MidiAssignmentInfo fromRecord(const VLRMidiAssignmentInfo& r);
};

// ---------------------------------------------------------------------------------------------
// Clip library and strands

struct LibraryFileInfo {
    std::string id;
    std::string name;
    std::string category;
    std::optional<std::string> thumbnailPath;
    bool isDownloaded = false;
    bool isDownloading = false;
    bool isPaused = false;
    float downloadProgress = 0;

    static LibraryFileInfo fromRecord(const VLRLibraryFileInfo& r);
    bool operator==(const LibraryFileInfo& other) const { return id == other.id; }
};

struct StrandInfo {
    std::string id;
    std::string name;
    std::optional<std::string> imagePath;

    static StrandInfo fromRecord(const VLRStrandInfo& r);
    bool operator==(const StrandInfo& other) const { return id == other.id; }
};

// Identified by slug.
struct SharedStrandInfo {
    std::string slug;
    std::string title;
    std::optional<std::string> description;
    std::optional<std::string> previewUrl;
    std::optional<std::string> author;
    int64_t upvotes = 0;
    int64_t downvotes = 0;
    int64_t score = 0;
    int64_t views = 0;
    int64_t opens = 0;
    std::string createdAt;
    std::optional<std::string> userVote;

    static SharedStrandInfo fromRecord(const VLRSharedStrandInfo& r);
    const std::string& id() const { return slug; }
    bool operator==(const SharedStrandInfo& other) const { return slug == other.slug; }
};

// The mirrors hashed by their id.
template <class T>
requires isOneOf<T, ParameterInfo, ConnectableInfo, ConnectionInfo, VideoSourceInfo, AvailableShaderInfo,
                 AvailableNonShaderSourceInfo, AudioSourceInfo, LibraryFileInfo, StrandInfo>
struct std::hash<T> : IdHash<T> {};
template <>
struct std::hash<SharedStrandInfo> {
    size_t operator()(const SharedStrandInfo& value) const { return std::hash<std::string>{}(value.slug); }
};
template <>
struct std::hash<AudioDriverOption> {
    size_t operator()(const AudioDriverOption& value) const {
        return std::hash<std::string>{}(value.name) ^ (std::hash<int64_t>{}(value.index) * 31u);
    }
};
