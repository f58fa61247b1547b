#include "engine/sources/ShaderSourceTypes.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "engine/graph/Shader.h"
#include "engine/graph/ShaderCatalogue.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Identifiers.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/generators/EmptyShader.h"

namespace {

using Generator = SourceGeneratorKind;

struct SourceTypeRow {
    int shaderType;
    const char* category;
    Generator generator;
};

// clang-format off
constexpr std::array<SourceTypeRow, ShaderSourceTypeCount> Rows = {{
    /*  0 */ { 46, "Audio Reactive", Generator::graph},  // Frequency Visualizer
    /*  1 */ { 44, "Psychedelic", Generator::graph},  // Curly
    /*  2 */ { 43, "Textured", Generator::graph},  // Plasma Two
    /*  3 */ { 42, "Psychedelic", Generator::graph},  // Dancing Squares
    /*  4 */ { 37, "Psychedelic", Generator::graph},  // Tissue
    /*  5 */ { 36, "Psychedelic", Generator::graph},  // Psycurves
    /*  6 */ { 32, "Scenic", Generator::graph},  // Triangle Land
    /*  7 */ { 30, "Psychedelic", Generator::graph},  // Disco
    /*  8 */ { 29, "Shapes & Solids", Generator::graph},  // Octahedron
    /*  9 */ { 23, "Psychedelic", Generator::graph},  // Rubiks
    /* 10 */ { 20, "Scenic", Generator::graph},  // Mountains
    /* 11 */ {  0, "Particles", Generator::empty},  // Select Shader, not offered
    /* 12 */ { 24, "Textured", Generator::graph},  // Plasma
    /* 13 */ { 26, "Textured", Generator::graph},  // Fractal
    /* 14 */ { 25, "Scenic", Generator::graph},  // Fuji
    /* 15 */ { 27, "Scenic", Generator::graph},  // Clouds
    /* 16 */ { 28, "Psychedelic", Generator::graph},  // Melter
    /* 17 */ { 15, "Psychedelic", Generator::graph},  // Rings
    /* 18 */ { 16, "Audio Reactive", Generator::graph},  // Waveform
    /* 19 */ { 17, "Audio Reactive", Generator::graph},  // Bumper
    /* 20 */ { 18, "Audio Reactive", Generator::graph},  // Mountains
    /* 21 */ { 19, "Scenic", Generator::graph},  // Galaxy
    /* 22 */ { 47, "Textured", Generator::graph},  // Warp
    /* 23 */ { 48, "Psychedelic", Generator::graph},  // Hilbert, not offered
    /* 24 */ { 50, "Shapes & Solids", Generator::graph},  // Color Overlay
    /* 25 */ { 57, "Scenic", Generator::graph},  // Vertex
    /* 26 */ { 64, "Scenic", Generator::graph},  // Limbo
    /* 27 */ {  0, "Unknown", Generator::none},  // Select Shader, not offered
    /* 28 */ { 66, "Psychedelic", Generator::graph},  // Smoke Ring
    /* 29 */ { 67, "Psychedelic", Generator::graph},  // Swirling Soul
    /* 30 */ { 69, "Scenic", Generator::graph},  // Gyroids
    /* 31 */ { 72, "Textured", Generator::graph},  // Cyber Run
    /* 32 */ { 79, "Particles", Generator::graph},  // Full House
    /* 33 */ { 81, "Psychedelic", Generator::graph},  // Reflector
    /* 34 */ { 82, "Scenic", Generator::graph},  // Warpspeed
    /* 35 */ { 83, "Scenic", Generator::graph},  // Core
    /* 36 */ { 84, "Psychedelic", Generator::graph},  // Vortex Cubes
    /* 37 */ { 85, "Psychedelic", Generator::graph},  // Twister
    /* 38 */ { 88, "Psychedelic", Generator::graph},  // DirtyPlasma
    /* 39 */ { 91, "Textured", Generator::graph},  // Isofractal
    /* 40 */ { 93, "Scenic", Generator::graph},  // Motion Blur
    /* 41 */ { 96, "Particles", Generator::graph},  // Glowing Rings
    /* 42 */ { 97, "Psychedelic", Generator::graph},  // Mist
    /* 43 */ { 98, "Textured", Generator::graph},  // Fibers
    /* 44 */ { 99, "Textured", Generator::graph},  // Chrome Grill
    /* 45 */ {100, "Unknown", Generator::none},  // Glitch Audio, not offered
    /* 46 */ {103, "Textured", Generator::graph},  // Cosmos
    /* 47 */ {104, "Particles", Generator::graph},  // Floating Sparks
    /* 48 */ {105, "Audio Reactive", Generator::graph},  // Blocks
    /* 49 */ {106, "Scenic", Generator::graph},  // Cloudy Shapes
    /* 50 */ {107, "Particles", Generator::graph},  // Space Rings
    /* 51 */ {108, "Psychedelic", Generator::graph},  // Britpop
    /* 52 */ {109, "Audio Reactive", Generator::graph},  // Fractal
    /* 53 */ {110, "Audio Reactive", Generator::graph},  // Flicker Audio
    /* 54 */ {111, "Audio Reactive", Generator::graph},  // Disco Audio
    /* 55 */ {112, "Particles", Generator::graph},  // ColorWheel
    /* 56 */ {113, "Psychedelic", Generator::graph},  // Perplexion
    /* 57 */ {114, "Textured", Generator::graph},  // Octagrams
    /* 58 */ {115, "Textured", Generator::graph},  // Heptagons
    /* 59 */ {116, "Textured", Generator::graph},  // Breathe
    /* 60 */ {117, "Psychedelic", Generator::graph},  // Aerogel
    /* 61 */ {119, "Psychedelic", Generator::graph},  // Diffractor
    /* 62 */ {121, "Textured", Generator::graph},  // Plasmor
    /* 63 */ {122, "Particles", Generator::graph},  // Colored Drops
    /* 64 */ {123, "Shapes & Solids", Generator::graph},  // Simple Shape
    /* 65 */ {126, "Shapes & Solids", Generator::graph},  // Simple Bars
    /* 66 */ {127, "Shapes & Solids", Generator::graph},  // Spiral
    /* 67 */ {132, "Scenic", Generator::graph},  // Companions
    /* 68 */ {134, "Audio Reactive", Generator::graph},  // PixelAudioParty
    /* 69 */ {135, "Unknown", Generator::graph},  // CloudyTunnel, not offered
    /* 70 */ {136, "Unknown", Generator::graph},  // Fireflies, not offered
    /* 71 */ {138, "Psychedelic", Generator::graph},  // Accretion
    /* 72 */ {139, "Scenic", Generator::graph},  // Flaming
    /* 73 */ {140, "Unknown", Generator::graph},  // GlowBeat, not offered
    /* 74 */ {141, "Psychedelic", Generator::graph},  // Synthwave
    /* 75 */ {144, "Scenic", Generator::graph},  // Glassy
    /* 76 */ {  0, "Unknown", Generator::none},  // Select Shader, not offered
    /* 77 */ {146, "Psychedelic", Generator::graph},  // Synthfly
    /* 78 */ {147, "Particles", Generator::graph},  // ElectricEels
    /* 79 */ {148, "Particles", Generator::graph},  // Bubbles
    /* 80 */ {150, "Audio Reactive", Generator::graph},  // AudioBall
    /* 81 */ {152, "Audio Reactive", Generator::graph},  // AudioGlowBars
    /* 82 */ {153, "Shapes & Solids", Generator::graph},  // Lava
    /* 83 */ {154, "Audio Reactive", Generator::graph},  // AudioOscillator, not offered
    /* 84 */ {155, "Audio Reactive", Generator::graph},  // AudioGraph
    /* 85 */ {163, "Particles", Generator::graph},  // Flocking
    /* 86 */ {164, "Audio Reactive", Generator::graph},  // Audio Cymatics
    /* 87 */ {165, "Unknown", Generator::graph},  // Aurora
    /* 88 */ {167, "Unknown", Generator::ownName},  // Cyber Warehouse
    /* 89 */ {168, "Audio Reactive", Generator::graph},  // Audio Aurora
    /* 90 */ {169, "Audio Reactive", Generator::graph},  // Audio Pulse Grid
    /* 91 */ {174, "Psychedelic", Generator::graph},  // Iridescent
    /* 92 */ {175, "Psychedelic", Generator::graph},  // DiscoSun
    /* 93 */ {176, "Scenic", Generator::graph},  // MarbleCaves
    /* 94 */ {177, "Psychedelic", Generator::graph},  // Silk
    /* 95 */ {178, "Psychedelic", Generator::graph},  // Gemfield
    /* 96 */ {179, "Psychedelic", Generator::graph},  // MarbleFlow
    /* 97 */ {180, "Psychedelic", Generator::graph},  // Ferro
    /* 98 */ {183, "Psychedelic", Generator::graph},  // RisoColumns
}};
// clang-format on

// 0 to 10, 12 to 22, 24 to 26, 28 to 35, 49, 36 to 44, 46 to 48, 50 to 68, 71, 72, 74, 75, 77 to 82,
// 84 to 98.
constexpr std::array<int, 90> Offered = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24,
    25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 49, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 47, 48,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 74, 75,
    77, 78, 79, 80, 81, 82, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
};

const SourceTypeRow* rowFor(int shaderSourceType) {
    if (static_cast<unsigned>(shaderSourceType) >= Rows.size()) return nullptr;
    return &Rows[static_cast<size_t>(shaderSourceType)];
}

}  // namespace

int shaderTypeForSourceType(int shaderSourceType) {
    const SourceTypeRow* row = rowFor(shaderSourceType);
    return row ? row->shaderType : ShaderTypeNone;
}

std::string shaderSourceTypeName(int shaderSourceType) { return shaderTypeName(shaderTypeForSourceType(shaderSourceType)); }

std::string shaderSourceTypeCategory(int shaderSourceType) {
    const SourceTypeRow* row = rowFor(shaderSourceType);
    return row ? row->category : "Unknown";
}

std::span<const int> offeredShaderSourceTypes() { return Offered; }

bool isOfferedShaderSourceType(int shaderSourceType) {
    return std::find(Offered.begin(), Offered.end(), shaderSourceType) != Offered.end();
}

SourceGeneratorKind sourceGeneratorKind(int shaderSourceType) {
    const SourceTypeRow* row = rowFor(shaderSourceType);
    return row ? row->generator : Generator::none;
}

std::shared_ptr<Shader> makeSourceGenerator(int shaderSourceType) {
    const SourceTypeRow* row = rowFor(shaderSourceType);
    if (!row) return nullptr;
    std::shared_ptr<Shader> generator;
    switch (row->generator) {
        case Generator::none:
            return nullptr;
        case Generator::empty:
            generator = std::make_shared<EmptyShader>(new EmptySettings(generateUUID(), nlohmann::json(0), "Select Shader"));
            generator->setup();
            return generator;
        case Generator::graph:
            return ShaderChainerService::getInstance()->makeShader(row->shaderType, generateUUID(), nlohmann::json(0));
        case Generator::ownName:
            // Cyber Warehouse: its settings are named "CyberWarehouse" here, where the graph's factory
            // names them "Cyber Warehouse".
            return makeTableShader(row->shaderType, generateUUID(), nlohmann::json(0), "CyberWarehouse");
    }
    return nullptr;
}
