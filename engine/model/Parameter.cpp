/*
 * Keeps a value readable as float, int and bool, and moves it to and from JSON. The setters derive
 * two of these views from the one given, while deserialize can also store each by itself.
 * finiteFloat screens the floats read from JSON, so NaN, infinities and numbers too large for a
 * float are not taken over. Text, colour and options are guarded by fieldsLock, the three views
 * are atomics. A driven parameter registers with ParameterService, and applyDriver computes its
 * value from the driver's.
 */
#include "engine/model/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/model/ParameterService.h"

namespace {

// Truncation toward zero that stays defined for NaN (0) and for values beyond the int range.
int truncateToInt(double v) {
    if (std::isnan(v)) return 0;
    // Converting a double outside the int range is undefined, so both ends are caught first: 3e9
    // gives 2147483647, while -1.9 just truncates to -1.
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Negative values and NaN read as false, and so do positive ones up to 0.0001.
bool boolView(float v) { return static_cast<double>(v) > 0.0001; }

// A colour channel: a missing member raises the library's type error; null or a non-finite
// number keeps the current channel.
float channelMember(const nlohmann::json& j, const char* key, float current) {
    auto it = j.find(key);
    // Reading a float from a null JSON value is what raises the type error.
    if (it == j.end()) return nlohmann::json().get<float>();
    return finiteFloat(*it).value_or(current);
}

}  // namespace

namespace {
// One count per thread, so a caller can compare it before and after a load without seeing numbers
// skipped on other threads.
thread_local uint64_t unreadNumbers = 0;
}  // namespace

std::optional<float> finiteFloat(const nlohmann::json& j) {
    if (j.is_null()) return std::nullopt;
    if (j.is_boolean()) return j.get<bool>() ? 1.0f : 0.0f;  // as get<float>() reads it
    const double v = j.get<double>();
    // A double such as 1e39 is finite yet does not fit a float, so it is counted and dropped like
    // an infinity. Null returns earlier and is not counted; a string throws at the get above.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        ++unreadNumbers;
        return std::nullopt;
    }
    return static_cast<float>(v);
}

uint64_t unreadNumbersSoFar() { return unreadNumbers; }

void readFinite(const nlohmann::json& j, std::atomic<float>& target) {
    if (auto v = finiteFloat(j)) target = *v;
}

// The fallback is returned unchecked, which is why callers nest two calls when the default may not
// be finite either.
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

Parameter::Parameter(const std::string& name, ParameterType type) : Parameter(name, 0.0f, type) {}

Parameter::Parameter(const std::string& name, float value, ParameterType type) : name(name), type(type) {
    defaultValue = value;
    setValue(value);
    paramId = name + "-" + randomHexBytes(4);
}

Parameter::Parameter(const std::string& name, float value, float min, float max, ParameterType type)
    : name(name), type(type), min(min), max(max) {
    defaultValue = value;
    this->value = value;
    intValue = truncateToInt(value);
    // Any non-zero start value counts as true here, whereas setValue applies the boolView
    // threshold. The value is not clamped to min..max.
    boolValue = value != 0.0f;
    paramId = name + "-" + randomHexBytes(4);
}

// The views are three separate atomic stores, so another thread may briefly see the new float
// beside the old int. 2.7 is stored as 2.7, 2 and true, without clamping to the range.
void Parameter::setValue(float v) {
    value = v;
    intValue = truncateToInt(v);
    boolValue = boolView(v);
}

void Parameter::setIntValue(int i) {
    intValue = i;
    // A float holds whole numbers exactly only up to 16777216; beyond that intValue keeps the
    // exact number and value is rounded.
    value = static_cast<float>(i);
    boolValue = boolView(static_cast<float>(i));
}

void Parameter::setBoolValue(bool b) {
    boolValue = b;
    value = b ? 1.0f : 0.0f;
    intValue = b ? 1 : 0;
}

void Parameter::resetToDefault() { setValue(defaultValue); }

std::string Parameter::getStringValue() const {
    // The getters return copies, so the caller's data stays valid when another thread sets the
    // field after the lock is released.
    std::lock_guard<std::mutex> guard(fieldsLock);
    return stringValue;
}

void Parameter::setStringValue(const std::string& text) {
    std::lock_guard<std::mutex> guard(fieldsLock);
    stringValue = text;
}

std::array<float, 4> Parameter::getColor() const {
    std::lock_guard<std::mutex> guard(fieldsLock);
    return color;
}

void Parameter::setColor(const std::array<float, 4>& rgba) {
    std::lock_guard<std::mutex> guard(fieldsLock);
    color = rgba;
}

std::vector<std::string> Parameter::getOptions() const {
    std::lock_guard<std::mutex> guard(fieldsLock);
    return options;
}

void Parameter::setOptions(std::vector<std::string> labels) {
    std::lock_guard<std::mutex> guard(fieldsLock);
    options = std::move(labels);
}

void Parameter::setDriver(std::shared_ptr<Parameter> newDriver) {
    driver = std::move(newDriver);
    shift = std::make_shared<Parameter>("shift", 0.5f, 0.0f, 1.0f);
    scale = std::make_shared<Parameter>("scale", 1.0f, 0.0f, 2.0f);
    // shared_from_this needs this parameter to be owned by a shared_ptr already, so setDriver
    // cannot be called from a constructor. Each call also starts with fresh shift and scale
    // settings.
    ParameterService::getInstance()->addDrivenParameter(shared_from_this());
}

void Parameter::removeDriver() {
    driver.reset();
    shift.reset();
    scale.reset();
    ParameterService::getInstance()->removeDrivenParameter(shared_from_this());
}

void Parameter::applyDriver() {
    if (!driver || paramId.size() < 6) return;
    const float lo = min;
    const float hi = max;
    const float r = hi - lo;
    const float shiftValue = shift ? shift->value.load() : 0.5f;
    const float scaleValue = scale ? scale->value.load() : 1.0f;
    // The driver is centred on 0.5 and, at scale 1, moves the value across a tenth of the range.
    // For 0..10 with shift 0.5, a driver at 1 gives 0.5 + 5 = 5.5.
    float v = ((((driver->value.load() - 0.5f) * r) * scaleValue) * 0.1f) + ((shiftValue * r) + lo);
    v = std::min(hi, v);  // a NaN gives the maximum
    v = std::max(v, lo);  // then the minimum wins when min > max
    setValue(v);
}

nlohmann::json Parameter::serialize() const {
    nlohmann::json j = nlohmann::json::object();
    j["name"] = name;
    j["paramId"] = paramId;
    j["midiDescriptor"] = midiDescriptor;
    j["value"] = static_cast<double>(finiteOr(value.load(), finiteOr(defaultValue, 0.0f)));
    j["intValue"] = intValue.load();
    j["boolValue"] = boolValue.load();
    j["favorited"] = favorited.load();
    // Covers the text and colour read below. They are read directly because the getters would lock
    // the same non-recursive mutex again.
    std::lock_guard<std::mutex> guard(fieldsLock);
    if (!stringValue.empty()) j["stringValue"] = stringValue;
    const bool allZero = color[0] == 0.0f && color[1] == 0.0f && color[2] == 0.0f && color[3] == 0.0f;
    if (!allZero) {
        j["r"] = static_cast<double>(finiteOr(color[0], 0.0f));
        j["g"] = static_cast<double>(finiteOr(color[1], 0.0f));
        j["b"] = static_cast<double>(finiteOr(color[2], 0.0f));
        j["a"] = static_cast<double>(finiteOr(color[3], 0.0f));
    }
    return j;
}

void Parameter::deserialize(const nlohmann::json& j) {
    if (j.is_number()) {
        if (auto v = finiteFloat(j)) setValue(*v);
        return;
    }
    if (!j.is_object()) return;
    // The value comes first because setValue overwrites all three views; a stored intValue or
    // boolValue then replaces the derived one. {"value": 0.5, "boolValue": false} ends as 0.5 and
    // false.
    if (auto it = j.find("value"); it != j.end())
        if (auto v = finiteFloat(*it)) setValue(*v);
    if (auto it = j.find("intValue"); it != j.end() && !it->is_null()) intValue = truncateToInt(it->get<double>());
    if (auto it = j.find("boolValue"); it != j.end()) boolValue = it->get<bool>();
    if (auto it = j.find("stringValue"); it != j.end()) setStringValue(it->get<std::string>());
    if (auto it = j.find("midiDescriptor"); it != j.end()) midiDescriptor = it->get<std::string>();
    // A registry that files this parameter under its id must be told of the change, as
    // OscillationService::rekeyOscillator does for oscillators.
    if (auto it = j.find("paramId"); it != j.end()) paramId = it->get<std::string>();
    // "r" decides whether a colour is present; the other three channels are then required. All
    // four are read before the colour is set, so an error leaves the old one whole.
    if (j.contains("r")) {
        const std::array<float, 4> current = getColor();
        std::array<float, 4> rgba{channelMember(j, "r", current[0]), channelMember(j, "g", current[1]),
                                  channelMember(j, "b", current[2]), channelMember(j, "a", current[3])};
        setColor(rgba);
    }
    if (auto it = j.find("favorited"); it != j.end()) favorited = it->get<bool>();
}

float Parameter::clampedValue() const {
    const float v = value.load();
    // NaN fails both comparisons below and would be returned as it is. The stored value is left
    // unchanged.
    if (std::isnan(v)) return min;
    return v < min ? min : (v > max ? max : v);
}
