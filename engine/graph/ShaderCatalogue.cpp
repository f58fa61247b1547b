/*
 * Turns the numbered shader kinds into browser entries with names and preview pictures. Building
 * the lists takes one sample picture, then walks the category tables; each type listed there gets
 * its name from the name table and its preview from PreviewCache. An entry goes into its
 * category's list and into the All list as the same shared object. A type that stands in no table
 * still has a name but gets no entry.
 */
#include "engine/graph/ShaderCatalogue.h"

#include "engine/graph/CataloguePreview.h"
#include "engine/graph/PreviewCache.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofTexture.h"

namespace {

// The position of Octahedron in the name table below. It is in no category table, so it serves
// here only as the sample's generator.
constexpr ShaderType OctahedronShaderType = 29;

// The position in this table is the type number, so index 7 is Feedback, the same as
// ShaderTypeFeedback. Inserting or deleting a name shifts all that follow; a number without a name
// keeps its place as Unknown Shader. Too many names fail to compile, but too few would leave null
// pointers at the end, which shaderTypeName must not turn into a string.
constexpr std::array<const char*, ShaderTypeCount> ShaderTypeNames = {
    "Select Shader", "HSB", "Retro Blur", "Pixelate", "Glitch", "Mirror", "Transform", "Feedback",
    "ASCII", "Kaleidoscope", "Tile", "Mix", "RGBShift", "Wobble", "Slider", "Rings", "Waveform",
    "Bumper", "Mountains", "Galaxy", "Mountains", "Dither", "Color Spin", "Rubiks", "Plasma",
    "Fuji", "Fractal", "Clouds", "Melter", "Octahedron", "Disco", "Liquid", "Triangle Land",
    "Sobel", "Color Pass", "Fish Eye", "Psycurves", "Tissue", "Half Tone", "Crosshatch", "Masker",
    "Luma Mask", "Dancing Squares", "Plasma Two", "Curly", "Color Mask", "Frequency Visualizer",
    "Warp", "Hilbert", "16bit", "Color Overlay", "Unknown Shader", "Sliding Frame", "Static Frame",
    "Gameboy", "Paint", "Triple", "Vertex", "Bounce", "Circle Path", "VHS", "Canny", "Snowfall",
    "Texture Masker", "Limbo", "Unknown Shader", "Smoke Ring", "Swirling Soul", "Cubify", "Gyroids",
    "Unknown Shader", "ColorSwap", "Cyber Run", "Color Steps", "Multi-Mix", "Rotate", "Switcher",
    "Overlay", "Pie Split", "Full House", "Blend", "Reflector", "Warpspeed", "Core", "Vortex Cubes",
    "Twister", "OldTV", "1b-Dither", "DirtyPlasma", "PixelPlay", "Swirl", "Isofractal", "On Off",
    "Motion Blur", "Digital", "Glitch RGB", "Glowing Rings", "Mist", "Fibers", "Chrome Grill",
    "Glitch Audio", "Blur", "Outline", "Cosmos", "Floating Sparks", "Blocks", "Cloudy Shapes",
    "Space Rings", "Britpop", "Fractal", "Flicker Audio", "Disco Audio", "ColorWheel", "Perplexion",
    "Octagrams", "Heptagons", "Breathe", "Aerogel", "Scratchy", "Diffractor", "Autotangent",
    "Plasmor", "Colored Drops", "Simple Shape", "Background", "Comicbook", "Simple Bars", "Spiral",
    "Web", "Stellar", "SpiralWhirlpool", "StrangeScreen", "Companions", "Wavy", "PixelAudioParty",
    "CloudyTunnel", "Fireflies", "GodRay", "Accretion", "Flaming", "GlowBeat", "Synthwave",
    "SpectrumClash", "StrawberryWine", "Glassy", "Unknown Shader", "Synthfly", "ElectricEels",
    "Bubbles", "Diffusion", "AudioBall", "CircleMix", "AudioGlowBars", "Lava", "AudioOscillator",
    "AudioGraph", "Stage", "RetroPC", "CircleBlur", "Windows", "RuttEtra", "Neon", "Scrapbook",
    "Flocking", "Audio Cymatics", "Aurora", "Crystal Kaleidoscope", "Cyber Warehouse",
    "Audio Aurora", "Audio Pulse Grid", "Chroma Compass", "Solar Wave", "Lighten", "Darken",
    "Iridescent", "DiscoSun", "MarbleCaves", "Silk", "Gemfield", "MarbleFlow", "Ferro",
    "Match Blend", "Mask", "RisoColumns",
};

// The order inside each table is the order of the entries in the category list. Here it gives HSB,
// Color Overlay, Blur and so on.
constexpr ShaderType BasicTypes[] = {1, 50, 101, 2, 3, 5, 49, 55, 73, 92, 102};
constexpr ShaderType MixTypes[] = {80, 78, 77, 76, 71, 11, 74, 52, 53, 7, 151, 156, 162};
// Type 4 stands here and in GlitchTypes, so it gets a separate entry in each category and appears
// twice in the All list.
constexpr ShaderType FilterTypes[] = {68, 61, 129, 131, 125, 54, 4,  143, 22,  12,  8,   21,  33,
                                      34, 38, 39,  158, 60,  86, 157, 87, 160, 161, 170, 171};
constexpr ShaderType TransformTypes[] = {62, 6, 75, 58, 59, 13, 56, 35, 10, 9, 166, 167, 14, 31, 90, 159};
constexpr ShaderType MaskTypes[] = {40, 63, 41, 45, 181, 182};
constexpr ShaderType GlitchTypes[] = {4, 95, 89, 94, 100, 128, 118, 120};

// The category field picks the list, not the position in this table, which sets the order of the
// All list. The two differ: Filter comes before Transform here but has the higher enum value.
constexpr ShaderCategoryTable CategoryTables[] = {
    {ShaderCategory_Basic, BasicTypes},         {ShaderCategory_Mix, MixTypes},
    {ShaderCategory_Filter, FilterTypes},       {ShaderCategory_Transform, TransformTypes},
    {ShaderCategory_Mask, MaskTypes},           {ShaderCategory_Glitch, GlitchTypes},
};

}  // namespace

std::string shaderTypeName(int type) {
    // The cast lets one comparison cover both ends of the range: -1 becomes a huge unsigned number
    // and is refused just as 184 is.
    if (static_cast<unsigned>(type) >= ShaderTypeNames.size()) return "Unknown Shader";
    return ShaderTypeNames[static_cast<size_t>(type)];
}

AvailableShader::AvailableShader(ShaderType type, std::string name, std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey)
    : shaderType(type),
      name(std::move(name)),
      preview(std::make_shared<ofTexture>()),
      sampleFrame(std::move(sampleFrame)),
      sampleKey(std::move(sampleKey)) {}

void AvailableShader::renderPreview() {
    if (!sampleFrame) return;
    // A result without a texture leaves the present preview in place, which is the empty texture
    // from the constructor on a first call. That keeps preview from ever being null.
    if (auto picture = PreviewCache::shared().preview(shaderType, {sampleFrame, "sample", sampleKey}, true).texture)
        preview = std::move(picture);
}

std::shared_ptr<AvailableShader> makeAvailableShader(ShaderType type, std::string name,
                                                     std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey) {
    auto entry = std::make_shared<AvailableShader>(type, std::move(name), std::move(sampleFrame), std::move(sampleKey));
    entry->renderPreview();
    return entry;
}

CataloguePicture shaderPreviewSample() {
    return PreviewCache::shared().preview(OctahedronShaderType, PreviewInput::blank(), false, true);
}

// Drops the sample's key. A caller that wants its previews cached takes shaderPreviewSample
// instead and passes the key on.
std::shared_ptr<ofFbo> makeShaderPreviewSample() { return shaderPreviewSample().frame; }

// The span refers to tables with static lifetime, so callers may keep it.
std::span<const ShaderCategoryTable> shaderCategoryTables() { return CategoryTables; }

AvailableShaderLists buildAvailableShaderLists() {
    AvailableShaderLists lists;
    // Every entry is applied to the same picture, which no preview changes.
    const auto sample = shaderPreviewSample();
    for (const auto& table : CategoryTables) {
        for (ShaderType type : table.types) {
            auto entry = makeAvailableShader(type, shaderTypeName(type), sample.frame, sample.key);
            // With tables of 11, 13, 25, 16, 6 and 8 types, the All list ends up with 79 entries.
            lists[table.category].push_back(entry);
            lists[ShaderCategory_All].push_back(entry);
        }
    }
    return lists;
}
