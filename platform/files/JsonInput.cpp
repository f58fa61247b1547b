#include "platform/files/JsonInput.h"

#include <algorithm>
#include <istream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/kit/ofLog.h"

using json = nlohmann::json;

namespace {

// Thrown by the parser callback at the first array or object below the bound: the parse stops
// there, and what it built so far is at most MaxJsonDepth deep.
struct NestedTooDeep {};

JsonInputStatus refuseTooDeep(json& document, const std::string& origin, std::string* error) {
    const std::string why = "arrays or objects nested deeper than " + std::to_string(MaxJsonDepth) + " levels";
    ofLogError("JSON") << "Refusing " << (origin.empty() ? "a JSON document" : origin) << ": " << why;
    if (error) *error = why;
    document = json::value_t::discarded;
    return JsonInputStatus::tooDeep;
}

// The deepest nesting of arrays and objects in the text, brackets inside strings not counted.
int nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

template <class Input>
JsonInputStatus parseBounded(Input&& input, json& document, const std::string& origin, std::string* error) {
    // `depth` is the number of arrays and objects around the one that starts.
    const json::parser_callback_t refuseDeepNesting = [](int depth, json::parse_event_t event, json&) {
        if (depth >= MaxJsonDepth &&
            (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start))
            throw NestedTooDeep{};
        return true;
    };
    try {
        document = json::parse(std::forward<Input>(input), refuseDeepNesting, true, false);
        return JsonInputStatus::ok;
    } catch (const json::exception& e) {
        // Not only syntax errors: a number too large for a double ("1e999") is out of range.
        if (error) *error = e.what();
        document = json::value_t::discarded;
        return JsonInputStatus::invalid;
    } catch (const NestedTooDeep&) {
        return refuseTooDeep(document, origin, error);
    }
}

}  // namespace

JsonInputStatus parseJsonInput(std::string_view text, json& document, const std::string& origin,
                               std::string* error) {
    return parseBounded(text, document, origin, error);
}

JsonInputStatus parseJsonInput(std::istream& in, json& document, const std::string& origin,
                               std::string* error) {
    return parseBounded(in, document, origin, error);
}

JsonInputStatus parseFirstJsonValue(std::string_view text, json& document, const std::string& origin,
                                    std::string* error) {
    // The stream form of the parser reads one value and stops, but takes no callback: the depth is
    // measured before it runs.
    if (nestingDepth(text) > MaxJsonDepth) return refuseTooDeep(document, origin, error);
    std::istringstream in{std::string(text)};
    try {
        in >> document;
        return JsonInputStatus::ok;
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        document = json::value_t::discarded;
        return JsonInputStatus::invalid;
    }
}
