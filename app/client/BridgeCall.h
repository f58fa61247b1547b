#pragma once
// One call of the bridge made from front-end values: every argument converted as the bridge takes
// it, the call made, and its result converted back. The engine client's plain operations are one
// such call each (VeloranEngine.h).
//
// Arguments: a text gives its characters (valid for the call), an absent text gives null, a
// 64-bit integer the nearest 32-bit one, an enumeration its raw value (so narrowed), and floats,
// flags and the functions the bridge calls back go as they are. Results: a text the bridge
// returned becomes a Text and is released once (takeText); any other value is handed back as the
// bridge gave it, for the operation's own return type to take.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/client/BridgeValues.h"

inline const char* bridgeArg(const std::string& value) { return value.c_str(); }
inline const char* bridgeArg(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }
inline int bridgeArg(int64_t value) { return bridgevalues::narrow(value); }
template <class E>
requires std::is_enum_v<E>
int bridgeArg(E value) {
    return bridgevalues::narrow(static_cast<int64_t>(value));
}
template <class T>
requires std::is_floating_point_v<T> || std::is_same_v<T, bool>
T bridgeArg(T value) {
    return value;
}
// A function the bridge calls back.
template <class F>
requires std::is_function_v<F>
F* bridgeArg(F* callback) {
    return callback;
}

// The bridge's result as the front end keeps it.
inline std::optional<std::string> bridgeResult(char* returned) { return bridgevalues::takeText(returned); }
template <class T>
requires(!std::is_pointer_v<T>)
T bridgeResult(T value) {
    return value;
}

// Calls `fn` with the arguments converted and gives its result converted.
template <class Fn, class... Args>
auto bridgeCall(Fn* fn, const Args&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<Fn*, decltype(bridgeArg(args))...>>)
        fn(bridgeArg(args)...);
    else
        return bridgeResult(fn(bridgeArg(args)...));
}

// The result of bridgeCall(fn, args...): what an operation that makes it returns.
template <class Fn, class... Args>
using BridgeCallResult = decltype(bridgeCall(std::declval<Fn*>(), std::declval<const Args&>()...));

// A list function of the bridge (its last argument takes the count) called with the arguments
// converted, its records made into mirrors and released once (listOf).
template <class Mirror, class Get, class Release, class... Args>
std::vector<Mirror> bridgeList(Get* get, Release release, const Args&... args) {
    return bridgevalues::listOf<Mirror>([&](int* count) { return get(bridgeArg(args)..., count); }, release);
}

// An id list function of the bridge (its last argument takes the count): the ids, released once.
template <class Get, class... Args>
std::vector<std::string> bridgeIds(Get* get, const Args&... args) {
    int count = 0;
    char** ids = get(bridgeArg(args)..., &count);
    return bridgevalues::takeIds(ids, count);
}
