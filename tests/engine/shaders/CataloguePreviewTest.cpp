// The preview pictures of the shader catalogue and of the source catalogue's generators, and what
// rendering them leaves behind.
#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/shaders/CataloguePreview.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/SourceCatalogue.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"
#include "tests/support/GlTestContext.h"

namespace {

class CataloguePreviewTest : public veloran::test::GlTest {
protected:
    // The pictures of two builds in this process are compared: a cache of its own, not the one the
    // run's tests share and fill meanwhile.
    void SetUp() override {
        GlTest::SetUp();
        const std::filesystem::path folder = PreviewCache::defaultFolder();
        if (std::filesystem::is_symlink(folder)) std::filesystem::remove(folder);
    }
    // The texture's picture, read through a frame buffer.
    static ofPixels pixelsOf(const ofTexture& texture) {
        ofFbo fbo;
        fbo.allocate(static_cast<int>(texture.getWidth()), static_cast<int>(texture.getHeight()), GL_RGBA);
        fbo.begin();
        ofClear(0, 0, 0, 0);
        texture.draw(0, 0);
        fbo.end();
        return read(fbo);
    }
    // The largest spread of a colour channel, and the brightest colour channel.
    static std::pair<int, int> spreadAndBrightest(const ofPixels& pixels) {
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == 3) continue;
            lo[i % 4] = std::min(lo[i % 4], int(pixels[i]));
            hi[i % 4] = std::max(hi[i % 4], int(pixels[i]));
        }
        int spread = 0, brightest = 0;
        for (int c = 0; c < 3; ++c) spread = std::max(spread, hi[c] - lo[c]), brightest = std::max(brightest, hi[c]);
        return {spread, brightest};
    }
    // Two lists of entries of the same kinds in the same order show the same pictures.
    template <class Entry>
    static void expectSamePictures(const std::vector<std::shared_ptr<Entry>>& first,
                                   const std::vector<std::shared_ptr<Entry>>& again) {
        ASSERT_EQ(first.size(), again.size());
        for (size_t i = 0; i < first.size(); ++i) {
            SCOPED_TRACE(first[i]->name);
            ASSERT_EQ(first[i]->name, again[i]->name);
            const auto firstPicture = first[i]->preview.texture(), againPicture = again[i]->preview.texture();
            ASSERT_EQ(firstPicture->isAllocated(), againPicture->isAllocated());
            if (!firstPicture->isAllocated()) continue;
            const ofPixels a = pixelsOf(*firstPicture), b = pixelsOf(*againPicture);
            EXPECT_TRUE(a.size() == b.size() && std::equal(a.getData(), a.getData() + a.size(), b.getData()));
        }
    }
    static size_t registeredParameters() { return ParameterService::getInstance()->parameters.size(); }
    static size_t registeredOscillators() { return OscillationService::getInstance()->oscillators.size(); }

    // Multi-Mix, Switcher and Pie Split.
    inline static const std::set<int> CabledOnlyMixers = {74, 76, 78};
    // Kinds whose first picture is empty by design: On Off starts switched off (transparent) and
    // Scrapbook shows its black page until its first paste.
    inline static const std::set<int> BlankAtFirst = {92, 162};
};

TEST_F(CataloguePreviewTest, EveryEntryTheFactoryMakesShowsItsKindDarkenedAndOthersStayEmpty) {
    const auto lists = buildAvailableShaderLists();
    ASSERT_FALSE(lists[ShaderCategory_All].empty());
    for (const auto& entry : lists[ShaderCategory_All]) {
        SCOPED_TRACE(entry->name);
        const auto picture = entry->preview.texture();
        ASSERT_TRUE(picture);
        if (!ShaderChainerService::canMakeShader(entry->shaderType)) {
            EXPECT_FALSE(entry->preview.has());
            EXPECT_FALSE(picture->isAllocated());
            continue;
        }
        ASSERT_TRUE(picture->isAllocated());
        EXPECT_EQ(picture->getWidth(), CataloguePreviewWidth);
        EXPECT_EQ(picture->getHeight(), CataloguePreviewHeight);
        const auto [spread, brightest] = spreadAndBrightest(pixelsOf(*picture));
        EXPECT_LE(brightest, 128) << "not darkened by half";
        // The mixers that draw only the pictures of their cabled inputs have none here: they
        // show the empty canvas.
        if (CabledOnlyMixers.count(entry->shaderType)) {
            EXPECT_EQ(spread, 0) << "a mixer without cables draws a picture";
            continue;
        }
        if (BlankAtFirst.count(entry->shaderType)) {
            EXPECT_EQ(spread, 0) << "drawn before its time";
            continue;
        }
        EXPECT_GT(spread, 8) << "a flat preview";
    }
    // Built again (the next start), every picture comes from the preview cache as it was drawn.
    const int rendered = cataloguePreviewProgress().rendered;
    expectSamePictures(lists[ShaderCategory_All], buildAvailableShaderLists()[ShaderCategory_All]);
    EXPECT_EQ(cataloguePreviewProgress().rendered, rendered);
}

TEST_F(CataloguePreviewTest, TheSampleFrameIsARealGeneratorPicture) {
    auto sample = makeShaderPreviewSample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->getWidth(), CataloguePreviewWidth);
    EXPECT_GT(spreadAndBrightest(read(*sample)).first, 16);
}

TEST_F(CataloguePreviewTest, GeneratorEntriesAllHavePreviews) {
    auto* sources = VideoSourceService::getInstance();
    sources->buildCatalogue();
    ASSERT_FALSE(sources->generatorEntries.empty());
    for (const auto& entry : sources->generatorEntries) {
        SCOPED_TRACE(entry->name);
        if (!ShaderChainerService::canMakeShader(shaderTypeForSourceType(entry->shaderSourceType))) continue;
        ASSERT_TRUE(entry->previewReady);
        const auto [spread, brightest] = spreadAndBrightest(pixelsOf(*entry->preview.texture()));
        // Over the empty input, a colour overlay is one colour and the audio graph without a
        // source draws nothing: every other generator draws a picture of its own.
        if (entry->name != "Color Overlay" && entry->name != "AudioGraph") {
            EXPECT_GT(spread, 8);
        }
        EXPECT_LE(brightest, 128);
    }
    // Built again (the next start), every picture comes from the preview cache as it was drawn.
    const auto first = sources->generatorEntries;
    const int rendered = cataloguePreviewProgress().rendered;
    sources->buildCatalogue();
    expectSamePictures(first, sources->generatorEntries);
    EXPECT_EQ(cataloguePreviewProgress().rendered, rendered);
}

// The preview nodes never join the graph: nothing of theirs stays registered, and the drawing
// colour is left as it was.
TEST_F(CataloguePreviewTest, BuildingBothCataloguesLeavesNoParameterOscillatorOrColourBehind) {
    auto* sources = VideoSourceService::getInstance();
    ShaderChainerService::getInstance();
    ofSetColor(255, 255, 255, 255);
    const size_t parameters = registeredParameters();
    const size_t oscillators = registeredOscillators();
    const auto lists = buildAvailableShaderLists();
    sources->buildCatalogue();
    EXPECT_EQ(registeredParameters(), parameters);
    EXPECT_EQ(registeredOscillators(), oscillators);
    const ofFloatColor colour = ofGetColor();
    EXPECT_EQ(std::vector<float>({colour.r, colour.g, colour.b, colour.a}), std::vector<float>({1, 1, 1, 1}));
}

TEST_F(CataloguePreviewTest, ATypeTheFactoryDoesNotMakeGivesNoPicture) {
    auto input = makeCataloguePreviewFrame();
    ASSERT_TRUE(input);
    EXPECT_FALSE(renderCataloguePreview(0, input, true));
    EXPECT_FALSE(renderCataloguePreview(51, input, true));
}

}  // namespace
