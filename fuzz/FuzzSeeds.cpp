// Writes the seed corpus: `fuzz_seeds <folder>` saves real documents of every loader's kind, made
// by the engine's own save code, into <folder>/<loader name>/.
#include <cstdio>
#include <filesystem>

#include "fuzz/FuzzLoaders.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = std::filesystem::absolute(argv[1]);
    prepareFuzzProcess(true);
    for (const FuzzLoader& loader : fuzzLoaders()) {
        const auto folder = root / loader.name;
        std::filesystem::create_directories(folder);
        loader.writeSeeds(folder);
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
        if (count == 0) {
            std::fprintf(stderr, "fuzz seeds: nothing written for %.*s\n", static_cast<int>(loader.name.size()),
                         loader.name.data());
            return 1;
        }
        std::fprintf(stderr, "fuzz seeds: %zu file(s) for %.*s\n", count, static_cast<int>(loader.name.size()),
                     loader.name.data());
    }
    return 0;
}
