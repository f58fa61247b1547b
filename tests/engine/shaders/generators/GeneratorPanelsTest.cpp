// Generator panels in their catalogue order, browser previews of every kind, and a contact sheet
// of every kind at two moments written into the build folder.
#include <algorithm>
#include <filesystem>
#include <chrono>
#include <sstream>
#include <thread>

#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/shaders/generators/EmptyShader.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "tests/engine/shaders/generators/GeneratorTestSupport.h"
#include "tests/support/ContactSheet.h"
#include "tests/support/ImGuiHarness.h"

namespace {

using namespace gentest;

// The lines of the panel that are among `names`, in the order shown.
std::vector<std::string> shownOf(ImGuiHarness& harness, const std::vector<std::string>& names) {
    // Compares whole lines, so a name that is merely part of a longer line does not count.
    // Repeated lines are kept and lines outside `names` are dropped, so value texts need no
    // mention in a case.
    std::vector<std::string> shown;
    std::istringstream lines(harness.renderedText());
    for (std::string line; std::getline(lines, line);)
        if (std::find(names.begin(), names.end(), line) != names.end()) shown.push_back(line);
    return shown;
}

class GeneratorPanelsTest : public GeneratorTest {};

TEST_F(GeneratorPanelsTest, PanelsShowTheirRowsInCatalogueOrder) {
    struct Case {
        int type;
        std::vector<std::string> panel;  // every title, subtitle and parameter name, in order
    };
    // Each list is compared in full and in order, so a row that moves, vanishes or shows twice
    // fails its case. The kinds are freshly made, so the lists describe panels before any
    // parameter has been touched.
    const Case cases[] = {
        {183, {"RisoColumns", "Speed", "Columns", "Color Folds", "Grain Amount", "Color Shift"}},
        {174, {"Iridescent", "Speed", "Angle", "Layer Count", "Frequency", "Amplitude", "Amplitude Wobble", "Thickness",
               "Hue Shift", "Color Spread", "Layer Hue Offset", "Color Cycle Speed", "Brightness", "Waveform Shape",
               "Waveform Morph", "Harmonics", "Warp (FM)", "Warp Frequency", "Skew", "Turbulence", "Detune"}},
        {167, {"Speed", "Zoom", "Color R", "Color G", "Color B"}},
        {148, {"Bubbles", "Core Parameters", "Max Iterations", "Near Plane", "Fade Intensity", "Bubble Opacity",
               "Effect Parameters", "Bubble Size", "Bubble Speed", "Color Intensity", "Light Intensity"}},
        {144, {"Glassy", "Shape Size", "Distortion", "Repetition Scale", "Shape Blend", "Specular Power", "Reflectivity"}},
        {141, {"Synthwave"}},
        {147, {"ElectricEels", "Orb Position", "Flow Speed", "Twist Speed", "Camera Sway", "Zoom", "Layer Count",
               "Repetition", "Glow Intensity", "Thickness", "Fog Decay", "Hue Shift"}},
        {132, {"Companions", "Position", "Zoom", "Perspective", "Octaves", "Lacunarity", "Gain", "Domain Warp",
               "Focus Pull", "Brightness", "Saturation", "Hue Shift", "Glow Color", "Vignette"}},
        {127, {"Speed", "Size", "Main Color", "Secondary Color"}},
        {112, {"Enable Audio", "Ball Distance", "Speed"}},  // "Amount" only while audio is enabled
        {25, {"cloud1X", "cloud1Y", "cloud2X", "cloud2Y", "speed", "Sun Size", "Snow Level", "Grid Density",
              "Fuji Steepness", "Grid Angle", "Grid Square Size"}},
        {28, {"Spread", "Speed", "Smoothness", "Cycles", "Offset"}},
    };
    ImGuiHarness harness(ImVec2(416, 3000), ImVec2(1600, 3200));
    harness.provideImages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto node = make(c.type);
        // The closure refers to this iteration's `node`, so frames may run only while the
        // iteration lasts. The next iteration installs its own closure before it runs a frame.
        harness.draw = [&] { node->drawSettings(); };
        harness.frames(2);
        // The extra names catch rows that should be absent. For type 112 "Amount" is looked for
        // but not expected: if it showed, the result would have four entries against three. A name
        // that ends up in the list twice does no harm, since the list is just tested for
        // membership.
        std::vector<std::string> names = c.panel;
        for (const char* other : {"Amount", "RisoColumns", "Iridescent", "Bubbles", "Glassy", "Synthwave"})
            names.push_back(other);
        EXPECT_EQ(shownOf(harness, names), c.panel);
    }
    auto colorWheel = make(112);
    // If no parameter had this name, audio would stay off, "Amount" would not show, and the
    // comparison below would fail.
    for (const auto& p : colorWheel->shaderSettings->parameters)
        if (p->name == "Enable Audio") p->setBoolValue(true);
    harness.draw = [&] { colorWheel->drawSettings(); };
    harness.frames(2);
    EXPECT_EQ(shownOf(harness, {"Enable Audio", "Amount", "Ball Distance", "Speed"}),
              (std::vector<std::string>{"Enable Audio", "Amount", "Ball Distance", "Speed"}));
}

TEST_F(GeneratorPanelsTest, EveryKindPreviewsAsASource) {
    auto* previews = BrowserPreviews::getInstance();
    std::vector<std::string> ids;
    // The returned id is also the key under which the preview's texture is looked up in the
    // registry below.
    for (const Expected& e : Kinds) ids.push_back(previews->create(e.sourceType, true));
    previews->render();
    auto* registry = SharedTextureRegistry::getInstance();
    for (const auto& id : ids) {
        EXPECT_EQ(registry->widthFor(id), BrowserPreviews::Width) << id;
        EXPECT_EQ(registry->heightFor(id), BrowserPreviews::Height) << id;
    }
    // The previews belong to a singleton that outlives the test. The size checks above are
    // non-fatal, so a wrong size still reaches this cleanup.
    previews->destroyAll();
}

// Every kind of both halves at two moments, labelled, in one picture: generator_contact_sheet.png beside the test
// program in the build folder.
TEST_F(GeneratorPanelsTest, ContactSheetOfEveryKindAtTwoMoments) {
    struct Entry {
        std::string label;
        std::shared_ptr<Shader> shader;
    };
    std::vector<Entry> entries;
    // A label reads like "183 RisoColumns", with " (no program)" added when the fragment file is
    // not on disk, so an empty tile explains itself.
    for (const auto* list : {&Kinds, &OlderKinds})
        for (const Expected& e : *list)
            entries.push_back(
                {std::to_string(e.type) + " " + e.name + (hasProgram(e.stem) ? "" : " (no program)"), make(e.type)});
    // The kinds drawn with the kit rather than a program of their own.
    const std::pair<int, const char*> drawn[] = {
        {163, "Flocking"}, {155, "Audio Graph"}, {126, "Simple Bars"}, {123, "Simple Shape"}, {79, "Full House"}};
    for (const auto& [type, name] : drawn) entries.push_back({std::to_string(type) + " " + name, make(type)});
    entries.push_back({"0 Select Shader (empty)", makeSourceGenerator(ShaderSourceTypeEmpty)});

    veloran::test::ContactSheet sheet(static_cast<int>(entries.size()), 2);
    // Global seconds for the two pictures of an entry. Both are exact in binary, as is the
    // quarter-second step used between them.
    const float moments[2] = {2.0f, 7.5f};
    for (size_t i = 0; i < entries.size(); ++i) {
        for (int m = 0; m < 2; ++m) {
            // A private clock skips jumps: walk it to the second moment in quarter seconds.
            auto* table = dynamic_cast<TableShader*>(entries[i].shader.get());
            // From 2.0 the loop makes 22 steps, the last at 7.25, and the render at 7.5 adds the
            // final quarter second. Without the walk the second picture would come from one jump
            // of 5.5 seconds.
            if (m == 1 && table && table->kind.clock == ShaderClock::privateClock)
                for (float t = moments[0]; t < moments[1]; t += 0.25f) table->advanceTime(t);
            if (entries[i].shader) {
                render(*entries[i].shader, moments[m]);
                // Setting global time does not move a kind that runs on elapsed time, so some real
                // time has to pass between its two pictures.
                if (m == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // All entries share one canvas, so each picture is placed before the next render
            // clears it.
            sheet.place(static_cast<int>(i), m, canvas->getTexture());
        }
        sheet.label(static_cast<int>(i), entries[i].label);
    }
    const auto path = sheet.save("generator_contact_sheet.png");
    // Has to be fatal: `file_size` throws for a path that does not exist.
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 0u);
}

}  // namespace
