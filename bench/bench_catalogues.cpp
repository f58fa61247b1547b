// The start-up cost of the two catalogues whose entries render a preview of their kind: the
// shader catalogue (every entry the factory makes, applied to the Octahedron sample) and the
// source catalogue's generator entries. Each iteration builds the whole catalogue again, with the
// preview cache off (every preview rendered: cached:0) or filled (every preview read: cached:1).
// Run by hand under a display: xvfb-run -a build/bench/bench_catalogues
//
//   BM_ShaderCatalogue/cached:0|1   ms per build; "previews": entries with a picture
//   BM_SourceCatalogue/cached:0|1   the same for the generator entries of the source catalogue
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/SourceCatalogue.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofTexture.h"

namespace {

bool engineReady() {
    static const bool ready = vlr_initialize();
    return ready;
}

// The preview cache as the benchmark's argument asks: off, or filled by one build first.
template <class Build>
void useCache(const benchmark::State& state, Build build) {
    PreviewCache::shared().setFolder(state.range(0) ? PreviewCache::defaultFolder() : "");
    if (state.range(0)) build();
}

void BM_ShaderCatalogue(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context");
    useCache(state, [] { buildAvailableShaderLists(); });
    size_t previews = 0;
    for (auto _ : state) {
        const auto lists = buildAvailableShaderLists();
        glFinish();
        previews = 0;
        for (const auto& entry : lists[ShaderCategory_All]) previews += entry->preview.has() ? 1 : 0;
    }
    state.counters["previews"] = static_cast<double>(previews);
}
BENCHMARK(BM_ShaderCatalogue)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SourceCatalogue(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context");
    auto* sources = VideoSourceService::getInstance();
    useCache(state, [sources] { sources->buildCatalogue(); });
    size_t previews = 0;
    for (auto _ : state) {
        sources->buildCatalogue();
        glFinish();
        previews = 0;
        for (const auto& entry : sources->generatorEntries) previews += entry->previewReady ? 1 : 0;
    }
    state.counters["previews"] = static_cast<double>(previews);
}
BENCHMARK(BM_SourceCatalogue)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

VELORAN_BENCHMARK_MAIN()
