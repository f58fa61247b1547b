// The libFuzzer entry points of one loader, named at compile time (VELORAN_FUZZ_LOADER).
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzLoaders.h"

namespace {
const FuzzLoader* loader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loader = findFuzzLoader(VELORAN_FUZZ_LOADER);
    if (!loader) {
        std::fprintf(stderr, "fuzz: no loader named %s\n", VELORAN_FUZZ_LOADER);
        std::exit(1);
    }
    prepareFuzzProcess(loader->needsEngine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loader->load(data, size);
    return 0;
}
