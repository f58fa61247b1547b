#pragma once
// The main of every benchmark program: the run gets home, data, configuration and temporary
// folders of its own in a temporary folder (removed at exit), so a benchmark never reads or writes
// the user's files, then Google Benchmark runs and `after` prints what the program adds.
#include <benchmark/benchmark.h>

#include <functional>

#include "tests/support/IsolatedFolders.h"

namespace veloran::bench {

inline int runBenchmarks(int argc, char** argv, const std::function<void()>& after = {}) {
    veloran::support::isolateFolders("veloran-bench");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after) after();
    return 0;
}

}  // namespace veloran::bench

// One benchmark program's main when it adds nothing of its own.
#define VELORAN_BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return veloran::bench::runBenchmarks(argc, argv); }
