#pragma once
// The loaders of outside input under the fuzzer: one row each. A row's `load` hands the fuzzer's
// bytes to the loader the way the engine receives them (a file it opens, or text it is given);
// its `writeSeeds` saves real documents of that kind, made by the engine's own save code, into a
// folder as the seed corpus. A new loader adds a row in FuzzLoaders.cpp and its name to the list
// in fuzz/CMakeLists.txt.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

struct FuzzLoader {
    std::string_view name;
    bool needsEngine;  // true: the engine is started first (hidden window, services, strings)
    void (*load)(const uint8_t* data, size_t size);
    void (*writeSeeds)(const std::filesystem::path& folder);
};

// The row of that name; null when there is none.
const FuzzLoader* findFuzzLoader(std::string_view name);
// Every row, for the seed writer.
std::span<const FuzzLoader> fuzzLoaders();

// Isolates the process in its own home, data and temporary folders below a fresh folder (removed
// at exit), quiets the engine's logging, then starts the engine when asked (exits the process
// when it cannot).
void prepareFuzzProcess(bool startEngine);
