// The catalogue of addable sources and the generator tables behind it.
#include <algorithm>
#include <set>

#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/SourceCatalogue.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;

// One expected entry of the catalogue. A row's position in the table is part of what is tested,
// because entries are compared by index.
struct CatalogueRow {
    int shaderSourceType;
    const char* name;
    const char* category;
};

// The generators offered as sources, in the catalogue's order, with their names and categories.
const CatalogueRow SortedCatalogue[] = {
    {71, "Accretion", "Psychedelic"},
    {60, "Aerogel", "Psychedelic"},
    {51, "Britpop", "Psychedelic"},
    {1, "Curly", "Psychedelic"},
    {3, "Dancing Squares", "Psychedelic"},
    {61, "Diffractor", "Psychedelic"},
    {38, "DirtyPlasma", "Psychedelic"},
    {7, "Disco", "Psychedelic"},
    {92, "DiscoSun", "Psychedelic"},
    {97, "Ferro", "Psychedelic"},
    {95, "Gemfield", "Psychedelic"},
    {91, "Iridescent", "Psychedelic"},
    {96, "MarbleFlow", "Psychedelic"},
    {16, "Melter", "Psychedelic"},
    {42, "Mist", "Psychedelic"},
    {56, "Perplexion", "Psychedelic"},
    {5, "Psycurves", "Psychedelic"},
    {33, "Reflector", "Psychedelic"},
    {17, "Rings", "Psychedelic"},
    {98, "RisoColumns", "Psychedelic"},
    {9, "Rubiks", "Psychedelic"},
    {94, "Silk", "Psychedelic"},
    {28, "Smoke Ring", "Psychedelic"},
    {29, "Swirling Soul", "Psychedelic"},
    {77, "Synthfly", "Psychedelic"},
    {74, "Synthwave", "Psychedelic"},
    {4, "Tissue", "Psychedelic"},
    {37, "Twister", "Psychedelic"},
    {36, "Vortex Cubes", "Psychedelic"},
    {15, "Clouds", "Scenic"},
    {49, "Cloudy Shapes", "Scenic"},
    {67, "Companions", "Scenic"},
    {35, "Core", "Scenic"},
    {72, "Flaming", "Scenic"},
    {14, "Fuji", "Scenic"},
    {21, "Galaxy", "Scenic"},
    {75, "Glassy", "Scenic"},
    {30, "Gyroids", "Scenic"},
    {26, "Limbo", "Scenic"},
    {93, "MarbleCaves", "Scenic"},
    {40, "Motion Blur", "Scenic"},
    {10, "Mountains", "Scenic"},
    {6, "Triangle Land", "Scenic"},
    {25, "Vertex", "Scenic"},
    {34, "Warpspeed", "Scenic"},
    {89, "Audio Aurora", "Audio Reactive"},
    {86, "Audio Cymatics", "Audio Reactive"},
    {90, "Audio Pulse Grid", "Audio Reactive"},
    {80, "AudioBall", "Audio Reactive"},
    {81, "AudioGlowBars", "Audio Reactive"},
    {84, "AudioGraph", "Audio Reactive"},
    {48, "Blocks", "Audio Reactive"},
    {19, "Bumper", "Audio Reactive"},
    {54, "Disco Audio", "Audio Reactive"},
    {53, "Flicker Audio", "Audio Reactive"},
    {52, "Fractal", "Audio Reactive"},
    {0, "Frequency Visualizer", "Audio Reactive"},
    {20, "Mountains", "Audio Reactive"},
    {68, "PixelAudioParty", "Audio Reactive"},
    {18, "Waveform", "Audio Reactive"},
    {59, "Breathe", "Textured"},
    {44, "Chrome Grill", "Textured"},
    {46, "Cosmos", "Textured"},
    {31, "Cyber Run", "Textured"},
    {43, "Fibers", "Textured"},
    {13, "Fractal", "Textured"},
    {58, "Heptagons", "Textured"},
    {39, "Isofractal", "Textured"},
    {57, "Octagrams", "Textured"},
    {12, "Plasma", "Textured"},
    {2, "Plasma Two", "Textured"},
    {62, "Plasmor", "Textured"},
    {22, "Warp", "Textured"},
    {79, "Bubbles", "Particles"},
    {55, "ColorWheel", "Particles"},
    {63, "Colored Drops", "Particles"},
    {78, "ElectricEels", "Particles"},
    {47, "Floating Sparks", "Particles"},
    {85, "Flocking", "Particles"},
    {32, "Full House", "Particles"},
    {41, "Glowing Rings", "Particles"},
    {50, "Space Rings", "Particles"},
    {24, "Color Overlay", "Shapes & Solids"},
    {82, "Lava", "Shapes & Solids"},
    {8, "Octahedron", "Shapes & Solids"},
    {65, "Simple Bars", "Shapes & Solids"},
    {64, "Simple Shape", "Shapes & Solids"},
    {66, "Spiral", "Shapes & Solids"},
    {87, "Aurora", "Unknown"},
    {88, "Cyber Warehouse", "Unknown"}
};

TEST(SourceTypeTableTest, NamesCategoriesAndTheOfferedList) {
    // Names are not unique: 10 and 20 are both Mountains, 13 and 52 both Fractal, so a generator
    // must be told apart by its number. Numbers out of range such as -1 and 99 get the name Select
    // Shader, and so do some inside it, such as 11.
    const std::pair<int, const char*> names[] = {
        {12, "Plasma"}, {10, "Mountains"}, {20, "Mountains"}, {13, "Fractal"},       {52, "Fractal"},
        {45, "Glitch Audio"}, {11, "Select Shader"}, {27, "Select Shader"}, {76, "Select Shader"},
        {99, "Select Shader"}, {-1, "Select Shader"}, {88, "Cyber Warehouse"}, {39, "Isofractal"},
    };
    for (const auto& [type, name] : names) EXPECT_EQ(shaderSourceTypeName(type), name) << type;
    EXPECT_EQ(shaderTypeForSourceType(12), 24);
    // A number outside the table gives shader type 0 and not an error.
    EXPECT_EQ(shaderTypeForSourceType(-5), 0);
    // Type 11 has a category although its name is only Select Shader; the two tables are looked up
    // independently.
    EXPECT_EQ(shaderSourceTypeCategory(11), "Particles");
    EXPECT_EQ(shaderSourceTypeCategory(83), "Audio Reactive");
    EXPECT_EQ(shaderSourceTypeCategory(99), "Unknown");
    EXPECT_EQ(shaderTypeName(184), "Unknown Shader");

    const auto offered = offeredShaderSourceTypes();
    ASSERT_EQ(offered.size(), 90u);
    // Gives a type's position in the offered list. A type that is absent gives the list's size,
    // 90, and not an error.
    const auto at = [&](int type) { return std::find(offered.begin(), offered.end(), type) - offered.begin(); };
    // The list is not in numeric order: 35, 49 and 36 follow one another, and these two checks pin
    // that down.
    EXPECT_EQ(at(49), at(35) + 1);
    EXPECT_EQ(at(36), at(49) + 1);
    // The numbers 0 to 98 make 99 types; without these nine, the 90 offered ones remain.
    for (int type : {11, 23, 27, 45, 69, 70, 73, 76, 83}) EXPECT_FALSE(isOfferedShaderSourceType(type)) << type;
    // A set drops duplicates, so the same size of 90 means that no type is offered twice.
    EXPECT_EQ(std::set<int>(offered.begin(), offered.end()).size(), 90u);
}

TEST(SourceTypeTableTest, EveryGeneratorIsAKindTheGraphKnows) {
    // Goes through every number from 0 to 98, including those that are not offered as sources.
    for (int type = 0; type < 99; ++type) {
        const SourceGeneratorKind kind = sourceGeneratorKind(type);
        // These three numbers have no generator at all, so there is no shader record to look up
        // for them.
        if (type == 27 || type == 45 || type == 76) {
            EXPECT_EQ(kind, SourceGeneratorKind::none) << type;
            continue;
        }
        // The empty type has a kind of its own and is checked apart, without asking for a shader
        // record.
        if (type == ShaderSourceTypeEmpty) {
            EXPECT_EQ(kind, SourceGeneratorKind::empty);
            continue;
        }
        const ShaderKind* record = findShaderKind(shaderTypeForSourceType(type));
        // This must be a fatal check, because the next line reads through the pointer.
        ASSERT_NE(record, nullptr) << type;
        EXPECT_TRUE(record->isMade()) << type;
    }
    // Type 88 also went through the loop above, so having its own kind does not free it from
    // needing a shader record.
    EXPECT_EQ(sourceGeneratorKind(88), SourceGeneratorKind::ownName);
    // 99 is the first number past the end.
    EXPECT_EQ(sourceGeneratorKind(99), SourceGeneratorKind::none);
}

// These tests need the service's catalogue and so the fixture; the table tests above call free
// functions and do without it.
class CatalogueTest : public SourceTest {};

// The larger categories come first, and names are ordered within each. The name order is by
// character code: ColorWheel stands before Colored Drops because a capital W sorts before a small
// e, and Audio Pulse Grid stands before AudioBall because a space sorts before letters.
TEST_F(CatalogueTest, GeneratorEntriesAreSortedByCategorySizeThenName) {
    const auto& entries = sources().generatorEntries;
    // Has to be fatal: the loop indexes both lists with the same i, and a shorter table would be
    // read past its end.
    ASSERT_EQ(entries.size(), std::size(SortedCatalogue));
    for (size_t i = 0; i < entries.size(); ++i) {
        // The number is compared along with the name because names repeat: there are two entries
        // called Mountains and two called Fractal, in different categories.
        EXPECT_EQ(entries[i]->shaderSourceType, SortedCatalogue[i].shaderSourceType) << i;
        EXPECT_EQ(entries[i]->name, SortedCatalogue[i].name) << i;
        EXPECT_EQ(entries[i]->category, SortedCatalogue[i].category) << i;
        EXPECT_EQ(entries[i]->getSourceType(), VideoSource_Shader);
    }
    // Category blocks: Psychedelic 29, Scenic 16, Audio Reactive 15, Textured 13, Particles 9,
    // Shapes & Solids 6, Unknown 2.
    const std::pair<const char*, size_t> blocks[] = {{"Psychedelic", 29}, {"Scenic", 16},         {"Audio Reactive", 15},
                                                     {"Textured", 13},    {"Particles", 9},       {"Shapes & Solids", 6},
                                                     {"Unknown", 2}};
    // Index of the first entry of the current block. It moves on by each block's count:
    // Psychedelic fills 0 to 28, Scenic starts at 29 and Audio Reactive at 45. The counts add up
    // to 90, the size of the list.
    size_t start = 0;
    for (const auto& [category, count] : blocks) {
        for (size_t i = start; i < start + count; ++i) EXPECT_EQ(entries[i]->category, category) << i;
        start += count;
    }
}

TEST_F(CatalogueTest, TextKindsPlaylistAndPreviews) {
    std::map<int, std::vector<std::shared_ptr<AvailableVideoSource>>> byType;
    // Groups the catalogue by source type for the checks below, and confirms on the way that each
    // entry is filed under its own id.
    for (const auto& [id, entry] : sources().catalogue) {
        EXPECT_EQ(id, entry->id);
        byType[entry->getSourceType()].push_back(entry);
    }
    EXPECT_EQ(byType[VideoSource_Shader].size(), 90u);
    const std::pair<int, const char*> textKinds[] = {
        {VideoSource_Text, "Basic Text"}, {VideoSource_Typewriter, "Typewriter"}, {VideoSource_ScrollingText, "Scrolling Text"}};
    for (const auto& [type, name] : textKinds) {
        // Fatal, because the lines after it read the first element. Exactly one entry is expected
        // for each text kind.
        ASSERT_EQ(byType[type].size(), 1u) << name;
        EXPECT_EQ(byType[type][0]->name, name);
        EXPECT_EQ(byType[type][0]->category, "Text");
    }
    ASSERT_EQ(byType[VideoSource_Playlist].size(), 1u);
    EXPECT_EQ(byType[VideoSource_Playlist][0]->name, "Playlist");
    EXPECT_TRUE(byType[VideoSource_Webcam].empty());  // no camera on this machine

    // Generators that are built get a preview picture; the others are still listed.
    for (const auto& entry : sources().generatorEntries) {
        // Whether a preview is expected is asked from the shader service and not written down as a
        // list, so the test follows when a generator becomes available.
        const bool built = ShaderChainerService::canMakeShader(shaderTypeForSourceType(entry->shaderSourceType));
        EXPECT_EQ(entry->previewReady, built) << entry->name;
        if (built) {
            ofPixels pixels;
            // Reading the texture back shows that a picture of 426 x 240 really exists, beyond the
            // flag that says so.
            ASSERT_TRUE(entry->preview.texture()->readToPixels(pixels));
            EXPECT_EQ(pixels.getWidth(), 426u);
            EXPECT_EQ(pixels.getHeight(), 240u);
        }
    }
    auto placeholder = makePlaceholderPreview();
    ASSERT_TRUE(placeholder);
    // The placeholder is as wide as a real preview.
    EXPECT_EQ(placeholder->getWidth(), 426.0f);
}

// The selector holds a generator's position in the sorted catalogue, not its type number. Type 71
// is the first entry and gives 0; type 88 is the last of 90 and gives 89; type 39 is the eighth
// Textured entry, after 29 + 16 + 15 = 60 others, and gives 67. Types that are not offered give
// -1.
TEST_F(CatalogueTest, SelectorCountsInCatalogueOrder) {
    const std::pair<int, int> cases[] = {{71, 0}, {88, 89}, {39, 67}, {11, -1}, {27, -1}, {83, -1}};
    for (const auto& [type, index] : cases) {
        // The type is part of the id, so the sources made in this loop do not share one.
        auto source = sources().makeShaderSource(type, "selector-" + std::to_string(type), nlohmann::json(0), {});
        const auto& selector = source->videoSourceSettings->selector;
        EXPECT_EQ(selector->intValue.load(), index) << type;
        EXPECT_FLOAT_EQ(selector->value.load(), static_cast<float>(index)) << type;
        // The flag is true only above 0, so it is false both for the first entry, at 0, and for a
        // type that is not offered, at -1.
        EXPECT_EQ(selector->boolValue.load(), index > 0) << type;
    }
}

}  // namespace
