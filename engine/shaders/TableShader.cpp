/*
 * Turns a row of text, a TableKind, into a working shader: its program, the uniforms it receives,
 * its clock, the way it clears and draws, and its settings panel. The uniform list is parsed into
 * Uniform entries held in a process-wide cache, and the constructor binds them to parameters of
 * one settings object as steps. Call setup() before the first shade(), because it fills the
 * library options, picks the first pictures and loads the program where that has not been done.
 * Each shade() then refreshes time, audio and pictures, sends the steps in list order and draws
 * the frame into the canvas. canvasCoverage() predicts what shade() leaves on the canvas, so a
 * change to the clearing or drawing order in one must be matched in the other. checkTableKind()
 * and tableUniforms() read the same text without needing a shader.
 */
#include "engine/shaders/TableShader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/nodes/Connection.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

// ---- The uniform list --------------------------------------------------------------------------

enum class Value : uint8_t {
    texture,
    time,
    dimensions,
    audio,
    // Sent as a float after the entry's conversion. An int parameter is clamped to its range
    // first, see sentValue.
    floatParam,
    intTruncated,
    intValue,
    // Goes through integerReading(), which falls back to the parameter's float when its intValue
    // holds nothing.
    integerReading,
    color3,
    color4,
    vec2Params,
    vec3Params,
    colorWithAlpha,
    constFloat,
    constInt,
    lows,
    highs,
    boolInt,
    color4Opaque,
    // Left unset when there is no second input, whereas secondInputOrFrame binds the frame in its
    // place.
    secondInput,
    secondInputOrFrame,
    // The input frame again, but bound to unit 0 instead of 4 and switched to repeating wrap
    // before the pass.
    repeatTexture,
    library,
};

// The two list forms upload from the same buffers as spectrum and wave, but count as available
// only when the analysis holds at least `count` values in the matching list.
enum class AudioArray : uint8_t { spectrum, mel, wave, spectrumList, waveList };
enum class Conversion : uint8_t { none, degreesToRadians, timesPi, oneMinus, times, plus, maxMinus };

// One parsed entry of the list. It holds names rather than parameters, so shaders of the same kind
// can share it; the binding to a given settings object lives in TableShader::Step.
struct Uniform {
    std::string name;
    Value value = Value::floatParam;
    std::string parameter;   // the parameter read, or the first of two
    std::string parameter2;  // vec2Params, vec3Params, colorWithAlpha: the second
    std::string parameter3;  // vec3Params: the third
    std::string defaultName;  // library: the picture a new kind starts on
    bool zeroIsDefault = false;  // library: choice 0 always stands for defaultName
    bool noneFirst = false;      // library: "No Texture" is choice 0, the library's names follow
    AudioArray array = AudioArray::spectrum;
    // Number of floats uploaded for an audio array, and the array size tableUniforms() reports.
    // parseEntry keeps it between 1 and the size of the analysis buffer.
    int count = 256;
    Conversion conversion = Conversion::none;
    double operand = 0;  // the constant of constFloat / constInt, or of times / plus
    // Written `?on`: the entry is sent only while there is an analysis and the row's audio switch,
    // if it has one, is on.
    bool whenAudioOn = false;
    // Written `!number`. The fallback is used only when an entry is inactive, so it has an effect
    // just on entries that depend on audio.
    bool hasFallback = false;
    float fallback = 0;
};

// Values written `prefix:Parameter` (or a number for the constants).
struct PrefixedValue {
    std::string_view prefix;
    Value value;
};
// The first match wins in parseEntry. Each prefix ends at its own colon, so none is the beginning
// of another and the order here is free; a new prefix has to keep that property.
constexpr PrefixedValue PrefixedValues[] = {
    {"f:", Value::floatParam},
    {"b:", Value::boolInt},
    {"c4o:", Value::color4Opaque},
    {"lib:", Value::library},
    {"i:", Value::intTruncated},
    {"n:", Value::intValue},
    {"r:", Value::integerReading},
    {"c3:", Value::color3},
    {"c4:", Value::color4},
    {"v2:", Value::vec2Params},
    {"v3:", Value::vec3Params},
    {"ca:", Value::colorWithAlpha},
    {"k:", Value::constFloat},
    {"ki:", Value::constInt},
};

// Values written as a word, with the uniform name they take when the entry names none.
struct WordValue {
    std::string_view word;
    Value value;
    // Null means the entry must name its uniform itself, or parsing fails.
    const char* defaultName;
};
constexpr WordValue WordValues[] = {
    {"tex", Value::texture, "tex"},
    {"tex0", Value::repeatTexture, "tex"},
    {"input2", Value::secondInput, "tex2"},
    {"input2self", Value::secondInputOrFrame, "tex2"},
    {"time", Value::time, "time"},
    {"dimensions", Value::dimensions, "dimensions"},
    {"audio", Value::audio, "audio"},
    {"lows", Value::lows, nullptr},
    {"highs", Value::highs, nullptr},
};

struct NamedArray {
    std::string_view name;
    AudioArray array;
};
constexpr NamedArray AudioArrays[] = {
    {"spectrum", AudioArray::spectrum},
    {"mel", AudioArray::mel},
    {"wave", AudioArray::wave},
    {"spectrumList", AudioArray::spectrumList},
    {"waveList", AudioArray::waveList},
};

struct NamedConversion {
    std::string_view name;
    Conversion conversion;
};
// Looked up before the general `x<number>` form, which is why `xpi` is not read as a
// multiplication by the unreadable number "pi".
constexpr NamedConversion Conversions[] = {
    {"max-", Conversion::maxMinus},
    {"rad", Conversion::degreesToRadians},
    {"xpi", Conversion::timesPi},
    {"1-", Conversion::oneMinus},
};

// Strips spaces only; tabs and line breaks stay part of the text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Parts are trimmed and empty ones dropped, so a trailing separator or a doubled one does no harm:
// "a; ;b;" gives "a" and "b". The views point into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Equality is allowed so that a text ending in the separator gets one last round, which finds
    // an empty part and stops.
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        const std::string_view part = trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// Every syntax error leaves through here as std::invalid_argument. The constructor and
// checkTableKind catch it; tableUniforms lets it through to its caller.
[[noreturn]] void fail(std::string_view entry, const char* why) {
    throw std::invalid_argument("uniform entry \"" + std::string(entry) + "\": " + why);
}

double number(std::string_view text, std::string_view entry) {
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be consumed, so "2px" is refused rather than read as 2. from_chars
    // also accepts no leading space or plus sign.
    if (error != std::errc() || end != text.data() + text.size()) fail(entry, "not a number");
    return v;
}

// Cuts the suffix that starts at the last `mark` off `text`; empty when there is none.
std::string_view cutSuffix(std::string_view& text, char mark) {
    // The text is shortened and trimmed even when nothing follows the mark, and the caller then
    // sees an empty suffix, the same as when there is no mark. The suffix itself is not trimmed.
    const size_t at = text.rfind(mark);
    if (at == std::string_view::npos) return {};
    std::string_view suffix = text.substr(at + 1);
    text = trim(text.substr(0, at));
    return suffix;
}

// Peels the entry from the outside in: fallback, `?on`, uniform name, conversion, then the value.
// For "level=f:Level|x2?on!0" it takes fallback 0, sets whenAudioOn, names the uniform "level",
// stores times with operand 2 and is left with "f:Level". With audio on and Level at 0.4 the
// program gets 0.8, otherwise 0. The order matters: `!` must go first, or the text would not end
// in "?on".
Uniform parseEntry(std::string_view entry) {
    Uniform u;
    std::string_view rest = entry;
    if (const std::string_view fallback = cutSuffix(rest, '!'); !fallback.empty()) {
        u.hasFallback = true;
        u.fallback = number(fallback, entry);
    }
    if (rest.ends_with("?on")) {
        u.whenAudioOn = true;
        rest = trim(rest.substr(0, rest.size() - 3));
    }
    // The first equals sign splits off the name. Without one the name stays empty here, and only a
    // word value with a default name can still supply it.
    if (const size_t eq = rest.find('='); eq != std::string_view::npos) {
        u.name = std::string(trim(rest.substr(0, eq)));
        rest = trim(rest.substr(eq + 1));
        if (u.name.empty()) fail(entry, "empty uniform name");
    }
    if (const size_t bar = rest.find('|'); bar != std::string_view::npos) {
        const std::string_view conversion = trim(rest.substr(bar + 1));
        rest = trim(rest.substr(0, bar));
        for (const auto& named : Conversions)
            if (named.name == conversion) u.conversion = named.conversion;
        // Reached when no named conversion matched. "x0.5" becomes times with operand 0.5 and "+1"
        // becomes plus with operand 1; "+-1" subtracts, since the sign belongs to the number.
        if (u.conversion == Conversion::none && conversion.size() > 1 &&
            (conversion.front() == 'x' || conversion.front() == '+')) {
            u.conversion = conversion.front() == 'x' ? Conversion::times : Conversion::plus;
            u.operand = number(conversion.substr(1), entry);
        }
        if (u.conversion == Conversion::none) fail(entry, "unknown conversion");
    }

    bool matched = false;
    for (const auto& prefixed : PrefixedValues) {
        if (!rest.starts_with(prefixed.prefix)) continue;
        matched = true;
        u.value = prefixed.value;
        const std::string_view argument = trim(rest.substr(prefixed.prefix.size()));
        if (argument.empty()) fail(entry, "missing parameter");
        // Constants put their number in operand and leave the parameter name empty, so no lookup
        // in the settings follows.
        if (u.value == Value::constFloat || u.value == Value::constInt) {
            u.operand = number(argument, entry);
        } else if (u.value == Value::vec2Params || u.value == Value::vec3Params || u.value == Value::colorWithAlpha) {
            const auto names = split(argument, ',');
            // split() has dropped empty names already, so "v2:X," arrives as one name and is
            // refused here.
            if (names.size() != (u.value == Value::vec3Params ? 3u : 2u)) fail(entry, "wrong number of parameters");
            u.parameter = std::string(names[0]);
            u.parameter2 = std::string(names[1]);
            if (names.size() == 3) u.parameter3 = std::string(names[2]);
        } else if (u.value == Value::library) {
            // The parameter comes first and a default picture may stand only directly after it,
            // for instance "lib:Picture,Clouds,+always". Options start with a plus sign, which is
            // how they are told apart from a picture name.
            const auto parts = split(argument, ',');
            u.parameter = std::string(parts.front());
            for (size_t i = 1; i < parts.size(); ++i) {
                if (parts[i] == "+always") {
                    u.zeroIsDefault = true;
                } else if (parts[i] == "+none") {
                    u.noneFirst = true;
                } else if (i == 1 && !parts[i].starts_with('+')) {
                    u.defaultName = std::string(parts[i]);
                } else {
                    fail(entry, "a library entry takes a parameter, a default picture, +always and +none");
                }
            }
            // The two options give choice 0 different meanings. `+always` makes it the default
            // picture and so needs one, while `+none` makes it "No Texture" and so allows none.
            if (u.zeroIsDefault && u.defaultName.empty()) fail(entry, "+always needs a default picture");
            if (u.noneFirst && !u.defaultName.empty()) fail(entry, "+none takes no default picture");
        } else {
            u.parameter = std::string(argument);
        }
        break;
    }
    if (!matched) {
        std::string_view word = rest;
        std::string_view detail;
        // Splits a word from its audio detail and keeps the separator in the detail.
        // "audio:mel/64" gives the word "audio" and ":mel/64"; cutting at the slash then yields
        // count 64 and ":mel". "audio/64" leaves an empty detail, so the array stays spectrum.
        if (const size_t colon = rest.find_first_of(":/"); colon != std::string_view::npos) {
            word = rest.substr(0, colon);
            detail = rest.substr(colon);
        }
        for (const auto& named : WordValues) {
            if (named.word != word) continue;
            matched = true;
            u.value = named.value;
            // A name written in the entry takes precedence over the word's default.
            if (u.name.empty() && named.defaultName) u.name = named.defaultName;
        }
        if (!matched) fail(entry, "unknown value");
        if (u.name.empty()) fail(entry, "needs a uniform name");
        if (!detail.empty() && u.value != Value::audio) fail(entry, "only audio takes an array or a count");
        if (const std::string_view count = cutSuffix(detail, '/'); !count.empty()) {
            u.count = static_cast<int>(number(count, entry));
            // shade() uploads this many floats straight from an analysis buffer, so a count above
            // the buffer size would read past its end. A fraction has been truncated by the cast
            // before this test.
            if (u.count < 1 || u.count > static_cast<int>(AudioAnalysisFrame::kBufferSize))
                fail(entry, "count outside 1..256");
        }
        if (detail.starts_with(':')) {
            const std::string_view array = detail.substr(1);
            bool known = false;
            for (const auto& named : AudioArrays)
                if (named.name == array) u.array = named.array, known = true;
            if (!known) fail(entry, "unknown audio array");
        } else if (!detail.empty()) {
            fail(entry, "unreadable audio detail");
        }
    }
    if (u.name.empty()) fail(entry, "needs a uniform name");
    // Only these values pass through convert() when sent. An integer, colour or texture entry with
    // a conversion is refused instead of having it silently ignored.
    const bool floatSend = u.value == Value::floatParam || u.value == Value::constFloat ||
                           u.value == Value::vec2Params || u.value == Value::vec3Params;
    if (u.conversion != Conversion::none && !floatSend) fail(entry, "conversions apply to float sends only");
    // `max-` needs the range of one parameter, which convert() does not receive, so the vector and
    // constant forms cannot use it.
    if (u.conversion == Conversion::maxMinus && u.value != Value::floatParam) fail(entry, "max- needs a parameter");
    return u;
}

std::vector<Uniform> parseUniforms(const char* list) {
    std::vector<Uniform> uniforms;
    // A row without a list is valid and yields no uniforms.
    if (!list) return uniforms;
    for (const std::string_view entry : split(list, ';')) uniforms.push_back(parseEntry(entry));
    return uniforms;
}

// Each row's list is read once and kept.
const std::vector<Uniform>& uniformsOf(const TableKind& kind) {
    // Guards the lookup and the insertion. The returned reference outlives the lock because
    // std::map does not move its elements on insertion and nothing here changes or erases them;
    // the uniform pointers in the steps depend on the same property.
    static std::mutex mutex;
    // Keyed by the row's address, not its content, so a row must stay in place, unchanged, for as
    // long as the program uses it.
    static std::map<const TableKind*, std::vector<Uniform>> parsed;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = parsed.find(&kind);
    // parseUniforms runs before the insertion. If it throws, nothing is stored, and the next
    // shader of that kind parses the list and fails again.
    if (it == parsed.end()) it = parsed.emplace(&kind, parseUniforms(kind.uniforms)).first;
    return it->second;
}

// Decides whether a shader asks for an audio snapshot at all. `?on` counts for any value, since
// the switch also depends on an analysis being present.
bool readsAnalysis(const Uniform& u) {
    return u.whenAudioOn || u.value == Value::audio || u.value == Value::lows || u.value == Value::highs;
}

float convert(const Uniform& u, double v) {
    switch (u.conversion) {
        case Conversion::none: return static_cast<float>(v);
        case Conversion::degreesToRadians: return static_cast<float>(v * std::numbers::pi / 180.0);
        case Conversion::timesPi: return static_cast<float>(v * std::numbers::pi);
        case Conversion::oneMinus: return static_cast<float>(1.0 - v);
        case Conversion::times: return static_cast<float>(v * u.operand);
        case Conversion::plus: return static_cast<float>(v + u.operand);
        case Conversion::maxMinus: return static_cast<float>(v);  // needs the parameter: see convertParameter
    }
    return static_cast<float>(v);
}

// A parameter's float as it is sent: counts (int kinds) inside their range.
float sentValue(const Parameter& p) { return p.type == ParameterType::int_ ? p.clampedValue() : p.value.load(); }

// Integers are counts, loop bounds or indexes in the programs: always sent inside the parameter's
// range, whatever its kind, so a document cannot ask for a billion steps. `i:` truncates the float
// value (NaN as the minimum), `n:` takes intValue.
int sentIntValue(const Parameter& p, Value value) {
    if (value == Value::intTruncated) return static_cast<int>(p.clampedValue());
    // Rounds inwards so the result respects a fractional range: 0.5 to 3.7 allows 1 to 3. If no
    // whole number lies in the range, as in 0.2 to 0.8, low is 1 and high is 0; the std::max then
    // makes both bounds 1, because std::clamp requires ordered bounds.
    const int low = static_cast<int>(std::ceil(p.min)), high = static_cast<int>(std::floor(p.max));
    return std::clamp(value == Value::integerReading ? integerReading(p) : p.intValue.load(), low, std::max(low, high));
}

// The one place where `max-` is computed: with a maximum of 10 and a value of 3 it sends 7.
float convertParameter(const Uniform& u, const Parameter& p) {
    return u.conversion == Conversion::maxMinus ? p.max - sentValue(p) : convert(u, sentValue(p));
}

// ---- Settings access -------------------------------------------------------------------------

std::shared_ptr<Parameter> findParameter(ShaderSettings& settings, const std::string& name) {
    // Catalogue settings are searched through the parameters they have made, and a miss there is
    // final; the general parameter list is not tried afterwards.
    if (auto* catalogue = dynamic_cast<CatalogueSettings*>(&settings)) {
        for (const auto& p : catalogue->madeParameters())
            if (p->name == name) return p;
        return nullptr;
    }
    for (const auto& p : settings.parameters)
        if (p && p->name == name) return p;
    return nullptr;
}

// Finds the waveform oscillator that drives the named parameter, or null. Panel rows keep the
// result so that their slider or pad can show it.
std::shared_ptr<WaveformOscillator> findOscillator(ShaderSettings& settings, const std::string& name) {
    if (auto* catalogue = dynamic_cast<CatalogueSettings*>(&settings)) return catalogue->tableOscillator(name);
    for (const auto& oscillator : settings.oscillators) {
        auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(oscillator);
        if (waveform && waveform->parameter && waveform->parameter->name == name) return waveform;
    }
    return nullptr;
}

// The names a library entry offers, in the order its parameter's intValue indexes them.
std::vector<std::string> libraryChoices(const Uniform& u) {
    std::vector<std::string> names = TextureLibrary::getInstance()->textureNames();
    // Shifts the library's own names up by one, so intValue 1 is the first picture.
    // choosePicture() and the dropdown options both use this list, which keeps their indexes in
    // agreement.
    if (u.noneFirst) names.insert(names.begin(), "No Texture");
    return names;
}

bool isLibrary(const Uniform& u) { return u.value == Value::library; }

// A library entry named "tex" stands in for the input on its unit; any other is a second picture.
int libraryUnit(const Uniform& u) { return u.name == "tex" ? 4 : 8; }

// An opaque mid grey, bound where a library picture is missing so that the sampler never shows
// whatever another node left on its unit.
const ofTexture& neutralTexture() { return onePixelTexture(128, 128, 128, 255); }

}  // namespace

// Reads an integer from a parameter that may hold it in either field. A nonzero intValue, or a set
// boolValue, returns intValue; otherwise the float is truncated, so 3.7 with intValue 0 gives 3.
// Non-finite floats and those of 2.0e9 or more in magnitude give 0, because converting a float
// outside the range of int is undefined.
int integerReading(const Parameter& parameter) {
    const int i = parameter.intValue.load();
    if (i != 0 || parameter.boolValue.load()) return i;
    const float v = parameter.value.load();
    return std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<int>(v) : 0;
}

// ---- Rows ----------------------------------------------------------------------------------------

const TableKind* findTableKind(int shaderType) {
    const ShaderKind* kind = findShaderKind(shaderType);
    // The row is embedded in the kind's record, and a null stem marks a record that has no table
    // program.
    return kind && kind->program.stem ? &kind->program : nullptr;
}

// Lists what the program has to declare, with types matching the calls shade() makes. It parses
// the list afresh instead of using the cache, and a malformed list throws std::invalid_argument.
std::vector<TableUniform> tableUniforms(const TableKind& kind) {
    std::vector<TableUniform> result;
    for (const Uniform& u : parseUniforms(kind.uniforms)) {
        TableUniform t{u.name, UniformType::float1, 1};
        switch (u.value) {
            case Value::texture:
            case Value::repeatTexture:
            case Value::secondInput:
            case Value::secondInputOrFrame:
            case Value::library: t.type = UniformType::sampler2D; break;
            case Value::dimensions:
            case Value::vec2Params: t.type = UniformType::vec2; break;
            case Value::color3:
            case Value::vec3Params: t.type = UniformType::vec3; break;
            case Value::color4:
            case Value::color4Opaque:
            case Value::colorWithAlpha: t.type = UniformType::vec4; break;
            case Value::intTruncated:
            case Value::intValue:
            case Value::integerReading:
            case Value::boolInt:
            case Value::constInt: t.type = UniformType::int1; break;
            case Value::audio: t.arraySize = u.count; break;
            // The remaining values, such as time, float parameters, lows and highs, are single
            // floats, which is what the entry starts as.
            default: break;
        }
        bool seen = false;
        // A list may send the same uniform twice, for example under different conditions, but it
        // can be declared once. The first entry decides its type and size.
        for (const auto& earlier : result) seen = seen || earlier.name == t.name;
        if (!seen) result.push_back(std::move(t));
    }
    return result;
}

// ---- The shader ----------------------------------------------------------------------------------

struct TableShader::Step {
    // Points into the cache behind uniformsOf(), so the step does not own it.
    const Uniform* uniform;
    std::shared_ptr<Parameter> parameter;
    std::shared_ptr<Parameter> parameter2;
    std::shared_ptr<Parameter> parameter3;
    // Library entries: the chosen picture and the parameter value it was chosen for.
    std::shared_ptr<Texture> picture;
    // shade() compares this with the current value and chooses a new picture only when they
    // differ.
    float chosenFor = 0;
};

// One line of the settings panel, bound once in the constructor. Apart from subtitles, which carry
// only text, a kept row has a non-null parameter, and a pad has both; drawSettings() relies on
// that.
struct TableShader::PanelRow {
    enum class Widget : uint8_t { byKind, slider, intSlider, checkbox, color, subtitle, pad, options };
    Widget widget = Widget::byKind;
    std::string text;
    std::shared_ptr<Parameter> parameter;
    std::shared_ptr<Parameter> parameter2;
    std::shared_ptr<WaveformOscillator> oscillator;
    std::shared_ptr<WaveformOscillator> oscillator2;
    // Hides the row while this bool parameter is off. Null means the row is always shown.
    std::shared_ptr<Parameter> shownWhile;
    const Uniform* library = nullptr;  // options of a library entry's parameter: that entry
};

namespace {

struct PanelPrefix {
    std::string_view prefix;
    uint8_t widget;  // TableShader::PanelRow::Widget
};

}  // namespace

// Resolves each name in the row to a parameter once, so drawing does no lookups by name. An
// unknown name is logged and costs only the uniform or panel row that uses it. The steps have to
// be built before the panel, because a panel row looks among them for its library entry.
TableShader::TableShader(const ShaderKind& record, ShaderSettings* settings)
    : Shader(settings), record(record), kind(record.program), typedSettings(settings) {
    // Without settings the shader keeps no steps and no panel rows, and the load at construction
    // is skipped too; setup() can still load the program.
    if (!settings) return;
    auto parameter = [&](const std::string& name) {
        auto p = findParameter(*settings, name);
        if (!p) ofLogError("TableShader") << kind.stem << " has no parameter \"" << name << "\"";
        return p;
    };
    try {
        for (const Uniform& u : uniformsOf(kind)) {
            Step step{&u, nullptr, nullptr, nullptr, nullptr, 0};
            if (!u.parameter.empty() && u.value != Value::constFloat && u.value != Value::constInt) {
                step.parameter = parameter(u.parameter);
                if (!step.parameter) continue;
            }
            // Assigns and tests in one go: a named second parameter that cannot be found drops the
            // entire uniform, so shade() may dereference it without a check.
            if (!u.parameter2.empty() && !(step.parameter2 = parameter(u.parameter2))) continue;
            if (!u.parameter3.empty() && !(step.parameter3 = parameter(u.parameter3))) continue;
            readsAudio = readsAudio || readsAnalysis(u);
            steps.push_back(std::move(step));
        }
    } catch (const std::invalid_argument& error) {
        // A syntax error anywhere in the list leaves the shader without any list uniforms, but the
        // panel is still built.
        ofLogError("TableShader") << kind.stem << ": " << error.what();
        steps.clear();
    }
    if (kind.clockParameter) clockParameter = parameter(kind.clockParameter);
    if (kind.audioSwitch) audioSwitch = parameter(kind.audioSwitch);
    if (kind.overlaySwitch) overlaySwitch = parameter(kind.overlaySwitch);

    using Widget = PanelRow::Widget;
    // A row without a panel text gets one line per parameter, with the widget chosen from the
    // parameter's type at drawing time.
    if (!kind.panel) {
        for (const auto& p : settings->parameters) {
            if (!p) continue;
            panelRows.push_back({Widget::byKind, {}, p, nullptr, findOscillator(*settings, p->name), nullptr, nullptr});
        }
    } else {
        static constexpr PanelPrefix prefixes[] = {
            {"list:", static_cast<uint8_t>(Widget::options)},
            {"sub:", static_cast<uint8_t>(Widget::subtitle)},
            {"pad:", static_cast<uint8_t>(Widget::pad)},
            {"color:", static_cast<uint8_t>(Widget::color)},
            {"int:", static_cast<uint8_t>(Widget::intSlider)},
            {"slider:", static_cast<uint8_t>(Widget::slider)},
            {"check:", static_cast<uint8_t>(Widget::checkbox)},
            {"options:", static_cast<uint8_t>(Widget::options)},
        };
        for (std::string_view entry : split(kind.panel, ';')) {
            PanelRow row;
            // The gate is a suffix and comes off first, so that the rest of the entry is just a
            // prefix and a name. "slider:Speed?Animate" shows a slider for Speed while Animate is
            // on.
            if (const std::string_view gate = cutSuffix(entry, '?'); !gate.empty())
                row.shownWhile = parameter(std::string(gate));
            for (const auto& prefix : prefixes) {
                if (!entry.starts_with(prefix.prefix)) continue;
                row.widget = static_cast<Widget>(prefix.widget);
                entry = trim(entry.substr(prefix.prefix.size()));
                break;
            }
            if (row.widget == Widget::subtitle) {
                row.text = std::string(entry);
            } else if (row.widget == Widget::pad) {
                const size_t colon = entry.find(':');
                // With "pad:" already removed, "Center:X,Y" gives the label "Center" and the
                // parameters X and Y. A missing colon yields no names and ends in the error below.
                const auto names = split(colon == std::string_view::npos ? std::string_view{} : entry.substr(colon + 1), ',');
                if (names.size() != 2) {
                    ofLogError("TableShader") << kind.stem << ": unreadable pad \"" << entry << "\"";
                    continue;
                }
                row.text = std::string(entry.substr(0, colon));
                row.parameter = parameter(std::string(names[0]));
                row.parameter2 = parameter(std::string(names[1]));
                if (!row.parameter || !row.parameter2) continue;
                row.oscillator = findOscillator(*settings, row.parameter->name);
                row.oscillator2 = findOscillator(*settings, row.parameter2->name);
            } else {
                row.parameter = parameter(std::string(entry));
                if (!row.parameter) continue;
                row.oscillator = findOscillator(*settings, row.parameter->name);
                // Links the row to the uniform fed by the same parameter, which lets the dropdown
                // name the default picture.
                for (const Step& step : steps)
                    if (isLibrary(*step.uniform) && step.parameter == row.parameter) row.library = step.uniform;
            }
            panelRows.push_back(std::move(row));
        }
    }
    if (kind.flags & TableFlag::LoadOnConstruction) shader.load(shaderPath());
}

TableShader::~TableShader() = default;

// Fills the dropdown options before choosing pictures, then loads the program. It can run again:
// it refreshes the library names and repeats the choice with the rule for a new kind. Library
// steps have a parameter here because the constructor dropped those without one.
void TableShader::setup() {
    for (Step& step : steps) {
        if (!isLibrary(*step.uniform)) continue;
        step.parameter->setOptions(libraryChoices(*step.uniform));
        choosePicture(step, true);
    }
    // A kind that loads at construction loads again only after its program was given back.
    if ((kind.flags & TableFlag::LoadOnConstruction) && shader.isLoaded()) return;
    shader.load(shaderPath());
}

// Sets the step's picture from its parameter, or null for none, which shade() replaces with
// neutral grey. Zero is tested on the float value, while other choices are indexed by intValue, so
// whoever changes the parameter must keep the two in step.
void TableShader::choosePicture(Step& step, bool atSetup) {
    const Uniform& u = *step.uniform;
    auto* library = TextureLibrary::getInstance();
    const float value = step.parameter->value.load();
    // Recorded before any early return, so a choice that yields no picture is not looked up again
    // on each pass.
    step.chosenFor = value;
    step.picture = nullptr;
    if (value == 0.0f) {
        // A new kind (or a row whose choice 0 always means it) shows the default picture.
        if ((atSetup || u.zeroIsDefault) && !u.defaultName.empty()) step.picture = library->textureNamed(u.defaultName);
        return;
    }
    const std::vector<std::string> names = libraryChoices(u);
    const int index = step.parameter->intValue.load();
    // An index outside the current list means no picture, and so does the "No Texture" entry at 0.
    if (index < 0 || static_cast<size_t>(index) >= names.size() || (u.noneFirst && index == 0)) return;
    step.picture = library->textureNamed(names[static_cast<size_t>(index)]);
}

// Gives the picture of the first library entry in the list and ignores later ones. It is null when
// there is no such entry or nothing is chosen.
std::shared_ptr<Texture> TableShader::libraryPicture() const {
    for (const Step& step : steps)
        if (isLibrary(*step.uniform)) return step.picture;
    return nullptr;
}

std::shared_ptr<ofFbo> TableShader::secondInput() { return drawableInputFrame(1); }

// Returns the time to send for this pass. The scale is 1 without a clock parameter and affects
// only the scaledGlobal and privateClock kinds.
float TableShader::advanceTime(float globalTime) {
    const float scale = clockParameter ? clockParameter->value.load() : 1.0f;
    switch (kind.clock) {
        case ShaderClock::none: return 0;
        case ShaderClock::global: return globalTime;
        case ShaderClock::elapsed: return ofGetElapsedTimef();
        // The scale applies to the whole elapsed time, so changing it makes the result jump: at
        // global time 100, going from 1 to 2 moves it from 100 to 200. The private clock avoids
        // this by scaling each step.
        case ShaderClock::scaledGlobal: return globalTime * scale;
        case ShaderClock::privateClock: {
            // The first call has no earlier time to compare with and adds nothing.
            float step = hasLastGlobalTime ? globalTime - lastGlobalTime : 0.0f;
            lastGlobalTime = globalTime;
            hasLastGlobalTime = true;
            // A backward step or one above 0.25 counts as no time, so the animation resumes where
            // it stopped after a pause or a reset. At scale 2, going from 10.0 to 10.1 adds 0.2,
            // while going from 10.0 to 12.0 adds 0.
            if (step < 0 || step > 0.25f) step = 0;
            clockTime += step * scale;
            return clockTime;
        }
    }
    return 0;
}

// Reports how much of the canvas shade() is sure to overwrite: opaque when the program covers it
// with opaque pixels, whole when a clear covers it, and partial otherwise, when earlier content
// may remain.
Shader::Coverage TableShader::canvasCoverage(const ofFbo& frame, const ofFbo& canvas) {
    using namespace TableFlag;
    if (kind.flags & DrawsNothing) return Coverage::partial;
    // Without a second input such a row draws the frame as it is, without the program.
    const bool plain = (kind.flags & PlainWithoutSecondInput) && !secondInput();
    // Each drawing of the program (the blank pass too) covers a rectangle of the frame's size.
    const bool framesCanvas = frame.getWidth() == canvas.getWidth() && frame.getHeight() == canvas.getHeight();
    // All three conditions are needed: the program really runs, its rectangle has the size of the
    // canvas, and its output is opaque by itself.
    if (!plain && framesCanvas && programWritesOnlyOpaque()) return Coverage::opaque;
    // The first two clears happen before the shortcut for a missing second input in shade(), so
    // they always count. ClearOpaqueBeforeDraw comes after that shortcut and counts only when the
    // program runs.
    const bool clearsItself = (kind.flags & (ClearOpaqueFirst | ClearTransparentFirst)) ||
                              (!plain && (kind.flags & ClearOpaqueBeforeDraw));
    return clearsItself ? Coverage::whole : Coverage::partial;
}

// Runs one pass: gather inputs, open the canvas, clear, bind the program, send the uniforms, draw,
// then optionally overlay the plain frame. The order of clears and draws is what canvasCoverage()
// describes.
void TableShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    // Returns before the clock is advanced, so such a kind leaves both the canvas and its private
    // time untouched.
    if (kind.flags & TableFlag::DrawsNothing) return;
    beforeShade();
    const float time =
        kind.clock == ShaderClock::none ? 0.0f : advanceTime(GlobalTimeParameters::getInstance()->time->value.load());
    // One snapshot of the analysis for the whole pass, held with its source.
    std::shared_ptr<AudioSource> source;
    std::shared_ptr<const AudioAnalysisFrame> analysis;
    if (readsAudio) {
        source = AudioSourceService::getInstance()->currentSource();
        if (source) analysis = source->snapshot();
    }
    // A row without an audio switch counts as switched on, but without a snapshot audio is off
    // whatever the switch says.
    const bool audioOn = analysis && (!audioSwitch || audioSwitch->boolValue.load());
    std::shared_ptr<ofFbo> second;
    for (Step& step : steps) {
        const Value value = step.uniform->value;
        // Fetched at most once when found, and shared by the entries that need it. A list with no
        // such entry leaves `second` null.
        if ((value == Value::secondInput || value == Value::secondInputOrFrame) && !second) second = secondInput();
        if (value == Value::repeatTexture) frame->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
        if (isLibrary(*step.uniform)) {
            // A choice from the inspector, the bridge, MIDI or a loaded document shows at once.
            const float chosen = step.parameter->value.load();
            // NaN compares unequal to itself, so without the second test a NaN value would trigger
            // a new choice on every pass.
            if (chosen != step.chosenFor && !(std::isnan(chosen) && std::isnan(step.chosenFor))) choosePicture(step, false);
        }
    }

    if (kind.flags & TableFlag::AlphaBlending) ofEnableAlphaBlending();
    if (kind.flags & TableFlag::RepeatWrap) {
        frame->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
        canvas->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    }
    canvas->begin();
    if (kind.flags & TableFlag::ClearOpaqueFirst) ofClear(0, 0, 0, 255);
    if (kind.flags & TableFlag::ClearTransparentFirst) ofClear(0, 0, 0, 0);
    // No program is bound yet, so the frame is copied as it is. The canvas has to be closed before
    // this early return.
    if ((kind.flags & TableFlag::PlainWithoutSecondInput) && !second) {
        frame->draw(0, 0);
        canvas->end();
        return;
    }
    // The program must be bound before the uniforms below, since they go to the program in use.
    shader.begin();
    // Drawn with the program bound but before this pass sends any uniforms, so the program runs
    // here with the values it already holds.
    if (kind.flags & TableFlag::BlankPassFirst) {
        ofPushStyle();
        ofSetColor(0, 0, 0, 0);
        ofDrawRectangle(0, 0, frame->getWidth(), frame->getHeight());
        ofPopStyle();  // later textured draws are not tinted
    }
    std::vector<float> filled;
    for (const Step& step : steps) {
        const Uniform& u = *step.uniform;
        // These values are read from the snapshot itself, so they need one even without `?on`. The
        // audio switch affects them only when the entry carries `?on`.
        const bool needsSource = u.value == Value::audio || u.value == Value::lows || u.value == Value::highs;
        bool active = (!u.whenAudioOn || audioOn) && (!needsSource || analysis);
        const float* array = nullptr;
        if (active && u.value == Value::audio) {
            switch (u.array) {
                case AudioArray::spectrum: array = analysis->spectrumBuffer.data(); break;
                case AudioArray::mel: array = analysis->melBuffer.data(); break;
                case AudioArray::wave: array = analysis->waveformBuffer.data(); break;
                case AudioArray::spectrumList:
                    // With fewer values than the entry asks for, the array stays null and the
                    // entry becomes inactive, so its fallback applies if it has one.
                    if (analysis->spectrumValues.size() >= static_cast<size_t>(u.count))
                        array = analysis->spectrumBuffer.data();
                    break;
                case AudioArray::waveList:
                    if (analysis->waveformValues.size() >= static_cast<size_t>(u.count))
                        array = analysis->waveformBuffer.data();
                    break;
            }
            active = array != nullptr;
        }
        if (!active) {
            // Nothing is sent, and the uniform keeps the value the program last received.
            if (!u.hasFallback) continue;
            if (u.value == Value::audio) {
                // An array fallback repeats one number over the whole count, so "audio/64!0"
                // clears 64 elements rather than just the first.
                filled.assign(static_cast<size_t>(u.count), u.fallback);
                shader.setUniform1fv(u.name, filled.data(), u.count);
            } else {
                shader.setUniform1f(u.name, u.fallback);
            }
            continue;
        }
        switch (u.value) {
            // Units are fixed by role: 4 for the input, 0 for its repeating form and 8 for a
            // second picture. Library entries follow the same scheme through libraryUnit(), so two
            // entries that share a unit would replace each other's texture.
            case Value::texture: shader.setUniformTexture(u.name, frame->getTexture(), 4); break;
            case Value::repeatTexture: shader.setUniformTexture(u.name, frame->getTexture(), 0); break;
            case Value::secondInput:
                if (second) shader.setUniformTexture(u.name, second->getTexture(), 8);
                break;
            case Value::secondInputOrFrame:
                shader.setUniformTexture(u.name, second ? second->getTexture() : frame->getTexture(), 8);
                break;
            case Value::library:
                // Without a picture the neutral grey keeps the sampler off whatever another node
                // left on the unit.
                shader.setUniformTexture(u.name,
                                         step.picture && step.picture->fbo.isAllocated() ? step.picture->fbo.getTexture()
                                                                                         : neutralTexture(),
                                         libraryUnit(u));
                break;
            case Value::time: shader.setUniform1f(u.name, time); break;
            case Value::dimensions: shader.setUniform2f(u.name, frame->getWidth(), frame->getHeight()); break;
            case Value::audio: shader.setUniform1fv(u.name, array, u.count); break;
            case Value::floatParam: shader.setUniform1f(u.name, convertParameter(u, *step.parameter)); break;
            case Value::intTruncated:
            case Value::intValue:
            case Value::integerReading: shader.setUniform1i(u.name, sentIntValue(*step.parameter, u.value)); break;
            case Value::boolInt: shader.setUniform1i(u.name, step.parameter->boolValue.load() ? 1 : 0); break;
            case Value::color3: {
                const auto c = step.parameter->getColor();
                shader.setUniform3f(u.name, c[0], c[1], c[2]);
                break;
            }
            case Value::color4:
            case Value::color4Opaque: {
                const auto c = step.parameter->getColor();
                // color4Opaque ignores the alpha stored in the colour, while colorWithAlpha takes
                // it from a separate parameter.
                shader.setUniform4f(u.name, c[0], c[1], c[2], u.value == Value::color4Opaque ? 1.0f : c[3]);
                break;
            }
            case Value::vec2Params:
                shader.setUniform2f(u.name, convert(u, sentValue(*step.parameter)), convert(u, sentValue(*step.parameter2)));
                break;
            case Value::vec3Params:
                shader.setUniform3f(u.name, convert(u, sentValue(*step.parameter)), convert(u, sentValue(*step.parameter2)),
                                    convert(u, sentValue(*step.parameter3)));
                break;
            case Value::colorWithAlpha: {
                const auto c = step.parameter->getColor();
                shader.setUniform4f(u.name, c[0], c[1], c[2], sentValue(*step.parameter2));
                break;
            }
            case Value::constFloat: shader.setUniform1f(u.name, convert(u, u.operand)); break;
            case Value::constInt: shader.setUniform1i(u.name, static_cast<int>(u.operand)); break;
            case Value::lows: shader.setUniform1f(u.name, analysis->lows); break;
            case Value::highs: shader.setUniform1f(u.name, analysis->highs); break;
        }
    }
    // Comes after the list and before drawing, with the program still bound, so a uniform sent
    // here replaces one the list sent under the same name.
    setKindUniforms();
    // Wipes whatever the earlier clears and the blank pass put on the canvas, leaving opaque black
    // under the final draw.
    if (kind.flags & TableFlag::ClearOpaqueBeforeDraw) ofClear(0, 0, 0, 255);
    const float w = frame->getWidth(), h = frame->getHeight();
    if (kind.flags & TableFlag::MirrorLeftHalf) {
        // The left half in place, then once more mirrored left to right over the right half.
        const ofTexture& texture = frame->getTexture();
        texture.drawSubsection(0, 0, w * 0.5f, h, 0, 0);
        ofPushMatrix();
        // Together with the translation this maps x to w - x. At a width of 1920, the left edge
        // lands on 1920 and the middle stays at 960, so the copy fills exactly the right half.
        ofScale(-1, 1, 1);
        ofTranslate(-w, 0, 0);
        texture.drawSubsection(0, 0, w * 0.5f, h, 0, 0);
        ofPopMatrix();
    } else if (kind.flags & TableFlag::UpsideDown) {
        ofPushMatrix();
        // Maps y to h - y, which keeps the flipped frame inside the canvas; the scale alone would
        // put it above the top edge.
        ofTranslate(0, h, 0);
        ofScale(1, -1, 1);
        frame->draw(0, 0);
        ofPopMatrix();
    } else {
        frame->draw(0, 0);
    }
    shader.end();
    // Drawn after the program is released, so the untouched frame lies over the result.
    if (kind.overlaySwitch && overlaySwitch && overlaySwitch->boolValue.load()) frame->draw(0, 0);
    canvas->end();
}

// Draws the rows bound by the constructor. Gates and parameter types are read on each call, so a
// switch shows or hides its rows at the next drawing.
void TableShader::drawSettings() {
    using Widget = PanelRow::Widget;
    if (kind.title) CommonViews::Title(kind.title, true);
    for (const PanelRow& row : panelRows) {
        if (row.shownWhile && !row.shownWhile->boolValue.load()) continue;
        Widget widget = row.widget;
        if (widget == Widget::byKind) {
            switch (row.parameter->type) {
                case ParameterType::int_: widget = Widget::intSlider; break;
                case ParameterType::bool_: widget = Widget::checkbox; break;
                case ParameterType::color: widget = Widget::color; break;
                // Text parameters have no widget here; this continues the loop over the rows, not
                // the switch.
                case ParameterType::text: continue;
                default: widget = Widget::slider; break;
            }
        }
        switch (widget) {
            case Widget::byKind:
            case Widget::slider: CommonViews::ParameterSlider(row.parameter, row.oscillator); break;
            case Widget::intSlider: CommonViews::IntParameterSlider(row.parameter); break;
            case Widget::checkbox: CommonViews::Checkbox(row.parameter); break;
            case Widget::color: CommonViews::ColorPicker(row.parameter); break;
            case Widget::subtitle: CommonViews::Subtitle(row.text, true); break;
            case Widget::options: {
                // A library whose choice 0 always means the row's own picture offers it under that name;
                // a library choice takes effect at the next pass.
                std::vector<std::string> names = row.parameter->getOptions();
                if (!names.empty() && row.library && row.library->zeroIsDefault)
                    names.front() = "Default (" + row.library->defaultName + ")";
                CommonViews::ParameterDropdown(row.parameter, names, true);
                break;
            }
            case Widget::pad:
                // Adding shaderId keeps the identifiers apart when two shaders show a pad with the
                // same label.
                CommonViews::Position2D(row.text, row.text + "##" + shaderId, row.parameter, row.parameter2,
                                        row.oscillator, row.oscillator2, 0.5625f);
                break;
        }
    }
}

// Checks a row against a settings object and returns the problems as one text, empty when none
// were found. It collects them instead of stopping at the first, except that a syntax error ends
// the check of the uniform list at that entry.
std::string checkTableKind(const TableKind& kind, ShaderSettings& settings) {
    std::string problems;
    try {
        for (const Uniform& u : parseUniforms(kind.uniforms)) {
            for (const std::string* name : {&u.parameter, &u.parameter2, &u.parameter3}) {
                if (name->empty() || u.value == Value::constFloat || u.value == Value::constInt) continue;
                if (!findParameter(settings, *name)) problems += "no parameter \"" + *name + "\"; ";
            }
            if (u.whenAudioOn && !readsAnalysis(u)) problems += "?on on an entry that reads no audio; ";
        }
    } catch (const std::invalid_argument& error) {
        problems += error.what();
        problems += "; ";
    }
    for (const char* name : {kind.clockParameter, kind.audioSwitch, kind.overlaySwitch})
        if (name && !findParameter(settings, name)) problems += std::string("no parameter \"") + name + "\"; ";
    // The private and scaled clocks must name a speed parameter, and the other clocks must not, as
    // advanceTime() would ignore it.
    const bool clocked = kind.clock == ShaderClock::privateClock || kind.clock == ShaderClock::scaledGlobal;
    if (clocked != (kind.clockParameter != nullptr)) problems += "the clock and its parameter disagree; ";
    if (kind.panel) {
        for (std::string_view entry : split(kind.panel, ';')) {
            // Also cuts the gate off the entry, so the name checks below see the parameter name
            // alone.
            if (const std::string_view gate = cutSuffix(entry, '?'); !gate.empty() && !findParameter(settings, std::string(gate)))
                problems += "no panel switch \"" + std::string(gate) + "\"; ";
            if (entry.starts_with("sub:")) continue;
            std::vector<std::string_view> names;
            if (entry.starts_with("pad:")) {
                // The search starts behind the colon of "pad:" itself. In "pad:Center:X,Y" it
                // finds the one at index 10, leaving "X,Y".
                const size_t colon = entry.find(':', 4);
                names = split(colon == std::string_view::npos ? std::string_view{} : entry.substr(colon + 1), ',');
                if (names.size() != 2) problems += "unreadable pad; ";
            } else {
                for (std::string_view prefix : {"color:", "int:", "slider:", "check:", "list:", "options:"})
                    if (entry.starts_with(prefix)) entry.remove_prefix(prefix.size());
                names.push_back(entry);
            }
            for (std::string_view name : names)
                if (!findParameter(settings, std::string(name))) problems += "no panel parameter \"" + std::string(name) + "\"; ";
        }
    }
    return problems;
}
