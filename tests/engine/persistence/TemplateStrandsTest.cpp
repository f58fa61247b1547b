// The template strands that ship in the data folder: listed with their pictures, and each loads
// into an empty graph and draws a moving picture.
#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/persistence/StrandService.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofUtils.h"
#include "tests/support/GlTestContext.h"

namespace {

namespace fs = std::filesystem;

// Runs the shipped templates through the real services in a GL context. The helpers list the
// templates, render a frame at a chosen time and reduce pixels to single numbers, so the tests can
// tell a flat or still picture without reference images.
class TemplateStrandsTest : public veloran::test::GlTest {
protected:
    // The templates listed from the data folder (other tests may have scanned folders of their own).
    static std::vector<std::shared_ptr<AvailableStrand>> templates() {
        auto* strands = StrandService::getInstance();
        // Resolves links and relative parts, so that the parent folder of each strand, resolved
        // the same way below, can be compared with it. canonical() throws if the folder does not
        // exist.
        const fs::path folder = fs::canonical(ofToDataPath(ConfigService::templatesFolderPath(), true));
        // Calling this from each test is harmless, since a rescan adds no file twice.
        strands->scanFolder(folder.string(), strands->templateStrands);
        std::vector<std::shared_ptr<AvailableStrand>> shipped;
        for (const auto& strand : strands->availableTemplates())
            if (fs::canonical(fs::path(strand->path)).parent_path() == folder) shipped.push_back(strand);
        return shipped;
    }
    // Renders one frame. The time is set first because the sources and then the shader graph work
    // from it; the pixels are read after the graph has drawn.
    static ofPixels tick(Shader& last, float time) {
        GlobalTimeParameters::getInstance()->time->setValue(time);
        VideoSourceService::getInstance()->update();
        ShaderChainerService::getInstance()->processFrame();
        return read(*last.output);
    }
    // Compares channel by channel over the shorter of the two; 0 means the frames are identical.
    static int largestDifference(const ofPixels& a, const ofPixels& b) {
        int largest = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        return largest;
    }
    // The distance between the darkest and the brightest colour value. With no pixels it gives 0 -
    // 255 = -255, which fails the tests' lower limit too.
    static int spread(const ofPixels& pixels) {
        int lo = 255, hi = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Leaves out alpha in RGBA data: an opaque black picture would otherwise give 255 - 0
            // and pass as full of contrast.
            if (i % 4 == 3) continue;
            lo = std::min(lo, int(pixels[i]));
            hi = std::max(hi, int(pixels[i]));
        }
        return hi - lo;
    }
};

TEST_F(TemplateStrandsTest, FourToSixTemplatesAreListedEachWithItsPicture) {
    const auto list = templates();
    std::vector<std::string> shipped;
    // Reads the folder itself, independently of the service, so a template that the scan drops is
    // noticed.
    for (const auto& entry : fs::directory_iterator(ofToDataPath(ConfigService::templatesFolderPath(), true)))
        if (entry.path().extension() == ".json") shipped.push_back(entry.path().stem().string());
    ASSERT_GE(shipped.size(), 4u);
    ASSERT_LE(shipped.size(), 6u);
    for (const std::string& name : shipped) {
        SCOPED_TRACE(name);
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s->name == name; });
        ASSERT_NE(found, list.end());
        EXPECT_TRUE(fs::path((*found)->imagePath).is_absolute());
        ofPixels picture;
        ASSERT_TRUE(ofLoadImage(picture, (*found)->imagePath)) << (*found)->imagePath;
        EXPECT_EQ(picture.getWidth(), 426u);
        EXPECT_GT(spread(picture), 16);
    }
}

TEST_F(TemplateStrandsTest, EachTemplateLoadsIntoAnEmptyGraphAndDrawsAMovingPicture) {
    for (const auto& strand : templates()) {
        SCOPED_TRACE(strand->name);
        auto* graph = ShaderChainerService::getInstance();
        // Empties the graph and the sources, so that a shader left by the template before cannot
        // stand in for one that failed to load.
        graph->clear();
        VideoSourceService::getInstance()->clear();
        const auto ids = ConfigService::getInstance()->loadStrandFile(strand->path);
        ASSERT_FALSE(ids.empty());
        std::shared_ptr<Shader> last;
        // The ids may name things other than shaders; the last one that is a shader is taken as
        // the strand's output.
        for (const auto& id : ids)
            if (auto shader = graph->shaderForId(id)) last = shader;
        ASSERT_TRUE(last);
        EXPECT_FALSE(graph->connections.empty());
        // This frame is thrown away; the two compared are those at 5.5 and 7.0, after the graph
        // has drawn once.
        tick(*last, 5.0f);
        const ofPixels first = tick(*last, 5.5f);
        const ofPixels later = tick(*last, 7.0f);
        EXPECT_GT(spread(first), 16) << "a flat picture";
        EXPECT_GT(largestDifference(first, later), 0) << "the picture does not move";
        graph->clear();
        VideoSourceService::getInstance()->clear();
    }
}

}  // namespace
