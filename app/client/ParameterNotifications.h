#pragma once
// The payloads of the notifications about the selected parameter that the editor posts on the
// notification bus (platform/ui/Notifications.h) and the parameter controls observe: a typed
// character that begins editing its value, and a keyboard step already written to the engine.
#include <cstdint>
#include <optional>
#include <string>

struct ParameterBeginEdit {
    static constexpr const char* Name = "parameterBeginEdit";
    std::string paramId;
    std::string initialText;  // one character
};

struct ParameterStepAnimated {
    static constexpr const char* Name = "parameterStepAnimated";
    std::string paramId;
    // Exactly one is set.
    std::optional<float> value;
    std::optional<int64_t> intValue;
    std::optional<bool> boolValue;
    bool operator==(const ParameterStepAnimated&) const = default;
};
