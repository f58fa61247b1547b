#pragma once
// Parameter: the engine's one value type. Every knob of a node, every sub-value of an oscillator
// or audio driver and the global time values are parameters, always held by std::shared_ptr.
//
// The value has three views kept together by setValue / setIntValue / setBoolValue:
//   from a float v: value = v, intValue = v truncated toward zero, boolValue = v > 0.0001;
//   from an int i:  intValue = i, value = float(i), boolValue = float(i) > 0.0001;
//   from a bool b:  boolValue = b, value = 1 or 0, intValue = 1 or 0.
//
// Threads: bridge setters write values from the front end's thread while the engine thread reads
// and writes them, so the scalar views are atomics (each write is of one whole value). The text,
// the colour and the option labels are guarded by a small per-parameter mutex and are reached only
// through their accessors (getStringValue / setStringValue, getColor / setColor, getOptions /
// setOptions). The other strings and pointers are engine-thread state.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Lifecycle.h"

enum class ParameterType : int {
    standard = 0,  // float between min and max
    int_ = 1,      // whole number (selectors, counts)
    bool_ = 2,     // on/off
    color = 3,     // colour in the parameter's colour
    hidden = 4,    // internal value, no control (oscillator sub-values)
    text = 5,      // text in the parameter's string value
};

// Numbers of a document read into float values. Null, NaN and numbers that no float holds (the
// infinities and anything beyond the float range) give nothing, so the reader keeps the current
// value and one bad number never costs its node. Other types raise the JSON library's type error,
// as get<float>() does.
std::optional<float> finiteFloat(const nlohmann::json& j);
// How many numbers finiteFloat has refused on the calling thread so far (null is no number): a
// load counts those it read among the entries it could not load.
uint64_t unreadNumbersSoFar();
// Stores the document's number in the target when finiteFloat gives one.
void readFinite(const nlohmann::json& j, std::atomic<float>& target);
// A float as documents carry it: never a NaN or an infinity (the fallback stands in for those).
float finiteOr(float value, float fallback);

class Parameter : public std::enable_shared_from_this<Parameter> {
public:
    // Value 0, range 0..1.
    Parameter(const std::string& name, ParameterType type);
    // Range 0..1; boolValue = value > 0.0001.
    Parameter(const std::string& name, float value, ParameterType type);
    // Range min..max; boolValue = value != 0.
    Parameter(const std::string& name, float value, float min, float max,
              ParameterType type = ParameterType::standard);

    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    void setValue(float v);
    void setIntValue(int i);
    void setBoolValue(bool b);
    void resetToDefault();
    // The float value kept inside min..max, NaN as min: the form in which counts (steps, layers,
    // boids, bars) are used, so a document or the bridge cannot ask for 1e9 of them.
    float clampedValue() const;

    std::string getStringValue() const;
    void setStringValue(const std::string& text);
    std::array<float, 4> getColor() const;
    void setColor(const std::array<float, 4>& rgba);
    std::vector<std::string> getOptions() const;
    void setOptions(std::vector<std::string> labels);

    // Audio driver: attach (fresh "shift" 0.5 in 0..1 and "scale" 1 in 0..2, and listing with
    // ParameterService), detach, and the per-frame application. setDriver and removeDriver need
    // the parameter to be owned by a shared_ptr (std::bad_weak_ptr otherwise).
    void setDriver(std::shared_ptr<Parameter> newDriver);
    void removeDriver();
    void applyDriver();

    // {"name", "paramId", "midiDescriptor", "value", "intValue", "boolValue", "favorited",
    //  "stringValue" (only when not empty), "r", "g", "b", "a" (left out when all four are 0)}.
    // A value that is not finite is written as the default value, a colour channel as 0.
    nlohmann::json serialize() const;
    // Reads the form above (each key only when present) or a bare number. A null or non-finite
    // number (see finiteFloat) keeps the current value. A wrongly typed field raises the JSON
    // library's type error; fields read before it keep their new values.
    void deserialize(const nlohmann::json& j);

    std::string name;
    std::string settingsName;
    std::string settingsId;
    std::string paramId;  // name + "-" + eight random hex digits; replaced when JSON carries "paramId"
    std::string midiDescriptor;
    float defaultValue = 0.0f;
    std::atomic<float> value{0.0f};
    std::atomic<int> intValue{0};
    std::atomic<bool> boolValue{false};
    std::atomic<bool> favorited{false};
    bool expanded = false;
    bool inUse = false;  // per-frame mark, owned by ParameterService
    std::atomic<bool> hiddenFromNode{false};  // written by the engine each pass, read by bridge lists
    std::shared_ptr<Parameter> driver;
    std::shared_ptr<Parameter> shift;
    std::shared_ptr<Parameter> scale;
    ParameterType type = ParameterType::standard;
    float min = 0.0f;
    float max = 1.0f;

private:
    mutable std::mutex fieldsLock;  // guards stringValue, color and options
    std::string stringValue;
    std::vector<std::string> options;
    std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};

    lifecycle::Tracker tracker{"Parameter"};
};
