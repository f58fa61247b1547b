// The design system: one headless frame of the gallery of every control, and a font atlas build
// of the fonts one theme's text styles use.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_freetype.h>

#include "app/design/DSControls.h"
#include "bench/BenchMain.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "tests/app/design/DesignGallery.h"

static void BM_GalleryFrame(benchmark::State& state) {
    ui::Context context;
    ui::Context::Scope scope(context);
    // No renderer backend runs here, so nothing would give the atlas a texture id. Any nonzero
    // value will do, since the draw lists are built but not submitted, and an id already set on
    // the shared atlas is kept.
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    ThemeManager theme;
    GalleryState gallery;
    double last = 0;
    auto frame = [&] {
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("gallery", nullptr, ImGuiWindowFlags_NoDecoration);
        {
            // The inner block ends the theme scope before the window is closed and the frame
            // rendered.
            DSThemeScope scope(theme);
            drawDesignGallery(gallery);
        }
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();  // fonts baked
    for (auto _ : state) frame();
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMicrosecond);

// The atlas is local to the iteration, so each pass reads the font files, rasterises and packs
// from nothing, and the timing includes freeing the atlas.
static void BM_AtlasBuild(benchmark::State& state) {
    const TypographyTokens& type = DesignTokens::midnight().typography;
    const Font fonts[] = {type.h1Font(), type.h2Font(), type.h3Font(), type.h4Font(),
                          type.bodyLargeFont(), type.bodyFont(), type.captionFont()};
    for (auto _ : state) {
        ImFontAtlas atlas;
        // Must be set before Build(), which otherwise falls back to ImGui's default rasteriser.
        atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
        // One font is added per text style, seven in all, without merging styles whose specs are
        // equal.
        for (const Font& font : fonts) {
            const ui::FontSpec spec = font.spec();
            atlas.AddFontFromFileTTF(ui::FontAtlas::fontPath(spec.family, spec.weight), spec.size);
        }
        atlas.Build();
        benchmark::DoNotOptimize(atlas.TexPixelsAlpha8);
    }
}
BENCHMARK(BM_AtlasBuild)->Unit(benchmark::kMillisecond);

VELORAN_BENCHMARK_MAIN()
