// Replays inputs through one loader as its fuzz target would take them, without the fuzzer:
// `fuzz_replay <loader> <file or folder>...`. The suite runs the inputs of every fault found and
// mended (fuzz/regressions/<loader>) through it; a crash, an abort or a hang fails the run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzLoaders.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <loader> <file or folder>...\n", argv[0]);
        return 2;
    }
    const FuzzLoader* loader = findFuzzLoader(argv[1]);
    if (!loader) {
        std::fprintf(stderr, "fuzz replay: no loader named %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path given = fs::absolute(argv[i]);
        if (fs::is_directory(given)) {
            for (const auto& entry : fs::directory_iterator(given))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(given)) {
            inputs.push_back(given);
        } else {
            std::fprintf(stderr, "fuzz replay: %s is neither a file nor a folder\n", given.c_str());
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz replay: no inputs\n");
        return 2;
    }
    // Read before the process is moved into its own folders.
    std::vector<std::vector<uint8_t>> contents;
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    prepareFuzzProcess(loader->needsEngine);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::fprintf(stderr, "fuzz replay: %s\n", inputs[i].filename().c_str());
        loader->load(contents[i].data(), contents[i].size());
    }
    std::fprintf(stderr, "fuzz replay: %zu input(s) of %s loaded\n", inputs.size(), argv[1]);
    return 0;
}
