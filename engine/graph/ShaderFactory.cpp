// The shader factory: one row per ShaderType. Each row names the kind's two classes and how its
// settings get their name; a row whose classes are built carries the function that makes the
// node, and a row without one is made from its kind's table row (TableShader.h) when a table has
// the type. The values 0, 51, 65, 70, 130 and 145 have no kind; other rows without either make
// nothing, the same way, until their kind is built.
#include "engine/graph/ShaderFactory.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/graph/Shader.h"
#include "engine/graph/ShaderCatalogue.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/shaders/effects/DrawnShaders.h"
#include "engine/shaders/effects/FeedbackShader.h"
#include "engine/shaders/effects/MaskShaders.h"
#include "engine/shaders/effects/MatchShaders.h"
#include "engine/shaders/effects/MirrorShader.h"
#include "engine/shaders/effects/MixerShaders.h"
#include "engine/shaders/effects/PassShaders.h"
#include "engine/shaders/effects/ScrapbookShader.h"
#include "engine/shaders/effects/WindowsShader.h"
#include "engine/shaders/generators/AudioGraphShader.h"
#include "engine/shaders/generators/FlockingShader.h"
#include "engine/shaders/generators/FullHouseShader.h"
#include "engine/shaders/generators/IsoFractShader.h"
#include "engine/shaders/generators/SimpleBarsShader.h"
#include "engine/shaders/generators/SimpleShapeShader.h"
#include "engine/shaders/settings/FeedbackSettings.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/SettingsFactory.h"
#include "engine/shaders/settings/TransformSettings.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/settings/IsoFractSettings.h"

namespace {

// Kinds whose settings take the display name of their type.
template <int Type, class ShaderKind, class SettingsKind>
std::shared_ptr<Shader> makeNamed(const std::string& id, const nlohmann::json& document) {
    // The settings are built first and their raw pointer goes to the kind's constructor; nothing
    // here deletes it. Type serves just to find the display name, and nothing checks it against
    // the row the function stands in: row 5 must say makeNamed<5, ...>, or the settings would
    // carry the name of another type.
    auto shader = std::make_shared<ShaderKind>(new SettingsKind(id, document, shaderTypeName(Type)));
    // Setup runs on the finished object, after both the settings and the node have been
    // constructed. The three makers in this file do this themselves, so a caller of makeShader
    // gets a node from them whose setup has already run and need not call it again.
    shader->setup();
    // The pointer is converted to the base type here, which gives the makers one common signature
    // and lets the table hold them in the same field. The control block made by make_shared still
    // destroys the node as the ShaderKind it was built as.
    return shader;
}

// Kinds whose settings name themselves.
template <class ShaderKind, class SettingsKind>
std::shared_ptr<Shader> makeSelfNamed(const std::string& id, const nlohmann::json& document) {
    // No name is passed, so the settings class must have a constructor that takes just the id and
    // the document. The settings name in the table row is not read on this path: row 91 says
    // "Isofractal", but changing that text would not change what IsoFractSettings is given here.
    auto shader = std::make_shared<ShaderKind>(new SettingsKind(id, document));
    shader->setup();
    return shader;
}

// Kinds whose settings the settings lookup builds from the type's row (class name and settings
// name), handed to the kind as plain ShaderSettings.
template <int Type, class ShaderKind>
std::shared_ptr<Shader> makeLookedUp(const std::string& id, const nlohmann::json& document) {
    // The row is found again from Type at run time, because the maker is called with the id and
    // the document alone. Type must therefore equal the index of the row that names this function:
    // with makeLookedUp<40, MaskShader> moved to another row, the settings would still come from
    // row 40.
    const ShaderKindRow* row = shaderKindRow(Type);
    // The settings class is looked up by its text, "MaskSettings" for type 40. The compiler does
    // not compare that text with the real class name, so a spelling mistake in the table shows up
    // at run time and not in the build.
    const ShaderSettingsMaker makeSettings = row ? findShaderSettingsMaker(row->settingsClass) : nullptr;
    // An empty result is possible here even after canMakeShader has said true, since that test
    // looks at whether the row has a maker and not at whether the maker finds its settings.
    // Callers have to test the pointer; addShader logs an empty one and leaves the graph as it
    // was.
    if (!makeSettings) return nullptr;
    // The row's own settings name wins, and the type's display name fills in when it is null: type
    // 74 passes "MultiMix", while type 40 has no name in its row and passes shaderTypeName(40).
    // release gives up ownership of the settings, because the kind's constructor takes a raw
    // pointer; without it the settings would be deleted at the end of this statement while the
    // node still pointed at them.
    auto shader = std::make_shared<ShaderKind>(
        makeSettings(id, document, row->settingsName ? row->settingsName : shaderTypeName(Type)).release());
    shader->setup();
    return shader;
}

// The null first field, the shader class, is what makes canMakeShader refuse a type, before it
// looks for a maker or a table. In the table below the position of a row is its type and the
// number in front of it is just a comment, so a row put in the middle would shift the types after
// it. New rows go at the end, with ShaderTypeCount raised to match: too many rows do not compile,
// and missing ones are filled with nulls and act like None.
constexpr ShaderKindRow None{nullptr, nullptr, nullptr, nullptr};

// clang-format off
constexpr std::array<ShaderKindRow, ShaderTypeCount> Kinds = {{
    /*   0 */ None,
    /*   1 */ {"HSBShader", "HSBSettings", nullptr, nullptr},
    /*   2 */ {"BlurShader", "BlurSettings", nullptr, nullptr},
    /*   3 */ {"PixelShader", "PixelSettings", nullptr, nullptr},
    /*   4 */ {"GlitchShader", "GlitchSettings", nullptr, nullptr},
    /*   5 */ {"MirrorShader", "MirrorSettings", nullptr, &makeNamed<5, MirrorShader, MirrorSettings>},
    /*   6 */ {"TransformShader", "TransformSettings", nullptr, &makeNamed<6, TransformShader, TransformSettings>},
    /*   7 */ {"FeedbackShader", "FeedbackSettings", nullptr, &makeNamed<7, FeedbackShader, FeedbackSettings>},
    /*   8 */ {"AsciiShader", "AsciiSettings", nullptr, nullptr},
    /*   9 */ {"KaleidoscopeShader", "KaleidoscopeSettings", nullptr, nullptr},
    /*  10 */ {"TileShader", "TileSettings", nullptr, nullptr},
    /*  11 */ {"MixShader", "MixSettings", nullptr, nullptr},
    /*  12 */ {"RGBShiftShader", "RGBShiftSettings", nullptr, nullptr},
    /*  13 */ {"WobbleShader", "WobbleSettings", nullptr, nullptr},
    /*  14 */ {"SliderShader", "SliderSettings", nullptr, nullptr},
    /*  15 */ {"RingsShader", "RingsSettings", nullptr, nullptr},
    /*  16 */ {"AudioWaveformShader", "AudioWaveformSettings", nullptr, nullptr},
    /*  17 */ {"AudioBumperShader", "AudioBumperSettings", nullptr, nullptr},
    /*  18 */ {"AudioMountainsShader", "AudioMountainsSettings", nullptr, nullptr},
    /*  19 */ {"GalaxyShader", "GalaxySettings", nullptr, nullptr},
    /*  20 */ {"MountainsShader", "MountainsSettings", nullptr, nullptr},
    /*  21 */ {"DitherShader", "DitherSettings", nullptr, nullptr},
    /*  22 */ {"RainbowRotatorShader", "RainbowRotatorSettings", nullptr, nullptr},
    /*  23 */ {"RubiksShader", "RubiksSettings", nullptr, nullptr},
    /*  24 */ {"PlasmaShader", "PlasmaSettings", nullptr, nullptr},
    /*  25 */ {"FujiShader", "FujiSettings", nullptr, nullptr},
    /*  26 */ {"FractalShader", "FractalSettings", nullptr, nullptr},
    /*  27 */ {"CloudShader", "CloudSettings", nullptr, nullptr},
    /*  28 */ {"MeltShader", "MeltSettings", nullptr, nullptr},
    /*  29 */ {"OctahedronShader", "OctahedronSettings", nullptr, nullptr},
    /*  30 */ {"DiscoShader", "DiscoSettings", nullptr, nullptr},
    /*  31 */ {"LiquidShader", "LiquidSettings", nullptr, nullptr},
    /*  32 */ {"TriangleMapShader", "TriangleMapSettings", nullptr, nullptr},
    /*  33 */ {"SobelShader", "SobelSettings", nullptr, nullptr},
    /*  34 */ {"ColorPassShader", "ColorPassSettings", nullptr, nullptr},
    /*  35 */ {"FishEyeShader", "FishEyeSettings", nullptr, nullptr},
    /*  36 */ {"PsycurvesShader", "PsycurvesSettings", nullptr, nullptr},
    /*  37 */ {"TissueShader", "TissueSettings", nullptr, nullptr},
    /*  38 */ {"HalfToneShader", "HalfToneSettings", nullptr, nullptr},
    /*  39 */ {"CrosshatchShader", "CrosshatchSettings", nullptr, nullptr},
    /*  40 */ {"MaskShader", "MaskSettings", nullptr, &makeLookedUp<40, MaskShader>},
    /*  41 */ {"LumaMaskMakerShader", "LumaMaskMakerSettings", "LumaMaskMaker", nullptr},
    /*  42 */ {"DancingSquaresShader", "DancingSquaresSettings", nullptr, nullptr},
    /*  43 */ {"PlasmaTwoShader", "PlasmaTwoSettings", nullptr, nullptr},
    /*  44 */ {"CurlySquaresShader", "CurlySquaresSettings", nullptr, nullptr},
    /*  45 */ {"ColorKeyMaskMakerShader", "ColorKeyMaskMakerSettings", nullptr, &makeLookedUp<45, ColorKeyMaskMakerShader>},
    /*  46 */ {"FrequencyVisualizerShader", "FrequencyVisualizerSettings", nullptr, nullptr},
    /*  47 */ {"WarpShader", "WarpSettings", nullptr, nullptr},
    /*  48 */ {"HilbertShader", "HilbertSettings", nullptr, nullptr},
    /*  49 */ {"SixteenBitShader", "SixteenBitSettings", nullptr, nullptr},
    /*  50 */ {"SolidColorShader", "SolidColorSettings", nullptr, nullptr},
    /*  51 */ None,
    /*  52 */ {"SlidingFrameShader", "SlidingFrameSettings", nullptr, nullptr},
    /*  53 */ {"StaticFrameShader", "StaticFrameSettings", nullptr, nullptr},
    /*  54 */ {"GameboyShader", "GameboySettings", nullptr, nullptr},
    /*  55 */ {"PaintShader", "PaintSettings", nullptr, &makeLookedUp<55, PaintShader>},
    /*  56 */ {"TripleShader", "TripleSettings", nullptr, nullptr},
    /*  57 */ {"VertexShader", "VertexSettings", nullptr, nullptr},
    /*  58 */ {"BounceShader", "BounceSettings", nullptr, &makeLookedUp<58, BounceShader>},
    /*  59 */ {"CirclePathShader", "CirclePathSettings", nullptr, &makeLookedUp<59, CirclePathShader>},
    /*  60 */ {"VHSShader", "VHSSettings", nullptr, &makeLookedUp<60, VHSShader>},
    /*  61 */ {"CannyShader", "CannySettings", nullptr, nullptr},
    /*  62 */ {"SnowfallShader", "SnowfallSettings", nullptr, &makeLookedUp<62, SnowfallShader>},
    /*  63 */ {"TextureMaskShader", "TextureMaskSettings", nullptr, &makeLookedUp<63, TextureMaskShader>},
    /*  64 */ {"LimboShader", "LimboSettings", nullptr, nullptr},
    /*  65 */ None,
    /*  66 */ {"SmokeRingShader", "SmokeRingSettings", nullptr, nullptr},
    /*  67 */ {"SwirlingSoulShader", "SwirlingSoulSettings", nullptr, nullptr},
    /*  68 */ {"CubifyShader", "CubifySettings", nullptr, nullptr},
    /*  69 */ {"GyroidsShader", "GyroidsSettings", nullptr, nullptr},
    /*  70 */ None,
    /*  71 */ {"ColorSwapShader", "ColorSwapSettings", nullptr, nullptr},
    /*  72 */ {"GridRunShader", "GridRunSettings", nullptr, nullptr},
    /*  73 */ {"ColorStepperShader", "ColorStepperSettings", "ColorStepper", nullptr},
    /*  74 */ {"MultiMixShader", "MultiMixSettings", "MultiMix", &makeLookedUp<74, MultiMixShader>},
    /*  75 */ {"RotateShader", "RotateSettings", "Rotate", &makeLookedUp<75, RotateShader>},
    /*  76 */ {"SwitcherShader", "SwitcherSettings", "Switcher", &makeLookedUp<76, SwitcherShader>},
    /*  77 */ {"OverlayShader", "OverlaySettings", "Overlay", &makeLookedUp<77, OverlayShader>},
    /*  78 */ {"PieSplitShader", "PieSplitSettings", "PieSplit", &makeLookedUp<78, PieSplitShader>},
    /*  79 */ {"FullHouseShader", "FullHouseSettings", "FullHouse", &makeSelfNamed<FullHouseShader, FullHouseSettings>},
    /*  80 */ {"BlendShader", "BlendSettings", "Blend", &makeLookedUp<80, BlendShader>},
    /*  81 */ {"ReflectorShader", "ReflectorSettings", "Reflector", nullptr},
    /*  82 */ {"WarpspeedShader", "WarpspeedSettings", "Warpspeed", nullptr},
    /*  83 */ {"CoreShader", "CoreSettings", "Core", nullptr},
    /*  84 */ {"TwistedCubesShader", "TwistedCubesSettings", "TwistedCubes", nullptr},
    /*  85 */ {"TwistedTripShader", "TwistedTripSettings", "TwistedTrip", nullptr},
    /*  86 */ {"OldTVShader", "OldTVSettings", "OldTV", nullptr},
    /*  87 */ {"OneBitDitherShader", "OneBitDitherSettings", "OneBitDither", nullptr},
    /*  88 */ {"DirtyPlasmaShader", "DirtyPlasmaSettings", "DirtyPlasma", nullptr},
    /*  89 */ {"PixelPlayShader", "PixelPlaySettings", "PixelPlay", nullptr},
    /*  90 */ {"SwirlShader", "SwirlSettings", nullptr, nullptr},
    /*  91 */ {"IsoFractShader", "IsoFractSettings", "Isofractal", &makeSelfNamed<IsoFractShader, IsoFractSettings>},
    /*  92 */ {"OnOffShader", "OnOffSettings", "On Off", &makeLookedUp<92, OnOffShader>},
    /*  93 */ {"MotionBlurTextureShader", "MotionBlurTextureSettings", "MotionBlurTexture", nullptr},
    /*  94 */ {"GlitchDigitalShader", "GlitchDigitalSettings", "GlitchDigital", nullptr},
    /*  95 */ {"GlitchRGBShader", "GlitchRGBSettings", "GlitchRGB", nullptr},
    /*  96 */ {"WelcomeRingsShader", "WelcomeRingsSettings", "WelcomeRings", nullptr},
    /*  97 */ {"MistShader", "MistSettings", "Mist", nullptr},
    /*  98 */ {"FibersShader", "FibersSettings", "Fibers", nullptr},
    /*  99 */ {"ChromeGrillShader", "ChromeGrillSettings", "ChromeGrill", nullptr},
    /* 100 */ {"GlitchAudioShader", "GlitchAudioSettings", "GlitchAudio", nullptr},
    /* 101 */ {"DoubleBlurShader", "DoubleBlurSettings", "DoubleBlur", &makeLookedUp<101, DoubleBlurShader>},
    /* 102 */ {"OutlineShader", "OutlineSettings", "Outline", nullptr},
    /* 103 */ {"CosmosShader", "CosmosSettings", "Cosmos", nullptr},
    /* 104 */ {"FloatingSparksShader", "FloatingSparksSettings", "Floating Sparks", nullptr},
    /* 105 */ {"AudioBlocksShader", "AudioBlocksSettings", "AudioBlocks", nullptr},
    /* 106 */ {"CloudyShapesShader", "CloudyShapesSettings", "CloudyShapes", nullptr},
    /* 107 */ {"SpaceRingsShader", "SpaceRingsSettings", "SpaceRings", nullptr},
    /* 108 */ {"UnknownPleasuresShader", "UnknownPleasuresSettings", "UnknownPleasures", nullptr},
    /* 109 */ {"FractalAudioShader", "FractalAudioSettings", "FractalAudio", nullptr},
    /* 110 */ {"FlickerAudioShader", "FlickerAudioSettings", "FlickerAudio", nullptr},
    /* 111 */ {"DiscoAudioShader", "DiscoAudioSettings", "DiscoAudio", nullptr},
    /* 112 */ {"ColorWheelShader", "ColorWheelSettings", "ColorWheel", nullptr},
    /* 113 */ {"PerplexionShader", "PerplexionSettings", "Perplexion", nullptr},
    /* 114 */ {"OctagramsShader", "OctagramsSettings", "Octagrams", nullptr},
    /* 115 */ {"HeptagonsShader", "HeptagonsSettings", "Heptagons", nullptr},
    /* 116 */ {"BreatheShader", "BreatheSettings", "Breathe", nullptr},
    /* 117 */ {"AerogelShader", "AerogelSettings", "Aerogel", nullptr},
    /* 118 */ {"ScratchyShader", "ScratchySettings", "Scratchy", nullptr},
    /* 119 */ {"DiffractorShader", "DiffractorSettings", "Diffractor", nullptr},
    /* 120 */ {"AutotangentShader", "AutotangentSettings", "Autotangent", nullptr},
    /* 121 */ {"PlasmorShader", "PlasmorSettings", "Plasmor", nullptr},
    /* 122 */ {"ColoredDropsShader", "ColoredDropsSettings", "Colored Drops", nullptr},
    /* 123 */ {"SimpleShapeShader", "SimpleShapeSettings", "SimpleShape", &makeSelfNamed<SimpleShapeShader, SimpleShapeSettings>},
    /* 124 */ {"BackgroundShader", "BackgroundSettings", "Background", nullptr},
    /* 125 */ {"ComicbookShader", "ComicbookSettings", "Comicbook", nullptr},
    /* 126 */ {"SimpleBarsShader", "SimpleBarsSettings", "SimpleBars", &makeSelfNamed<SimpleBarsShader, SimpleBarsSettings>},
    /* 127 */ {"SpiralShader", "SpiralSettings", "Spiral", nullptr},
    /* 128 */ {"WebShader", "WebSettings", "Web", nullptr},
    /* 129 */ {"StellarShader", "StellarSettings", "Stellar", nullptr},
    /* 130 */ None,
    /* 131 */ {"StrangeScreenShader", "StrangeScreenSettings", "StrangeScreen", nullptr},
    /* 132 */ {"CompanionsShader", "CompanionsSettings", "Companions", nullptr},
    /* 133 */ {"WavyShader", "WavySettings", "Wavy", nullptr},
    /* 134 */ {"PixelAudioPartyShader", "PixelAudioPartySettings", "PixelAudioParty", nullptr},
    /* 135 */ {"CloudyTunnelShader", "CloudyTunnelSettings", "CloudyTunnel", nullptr},
    /* 136 */ {"FirefliesShader", "FirefliesSettings", "Fireflies", nullptr},
    /* 137 */ {"GodRayShader", "GodRaySettings", "GodRay", nullptr},
    /* 138 */ {"AccretionShader", "AccretionSettings", "Accretion", nullptr},
    /* 139 */ {"FlamingShader", "FlamingSettings", "Flaming", nullptr},
    /* 140 */ {"GlowBeatShader", "GlowBeatSettings", "GlowBeat", nullptr},
    /* 141 */ {"SynthwaveShader", "SynthwaveSettings", "Synthwave", nullptr},
    /* 142 */ {"SpectrumClashShader", "SpectrumClashSettings", "SpectrumClash", nullptr},
    /* 143 */ {"StrawberryWineShader", "StrawberryWineSettings", "StrawberryWine", nullptr},
    /* 144 */ {"GlassyShader", "GlassySettings", "Glassy", nullptr},
    /* 145 */ None,
    /* 146 */ {"SynthflyShader", "SynthflySettings", "Synthfly", nullptr},
    /* 147 */ {"ElectricEelsShader", "ElectricEelsSettings", "ElectricEels", nullptr},
    /* 148 */ {"BubblesShader", "BubblesSettings", "Bubbles", nullptr},
    /* 149 */ {"DiffusionShader", "DiffusionSettings", "Diffusion", nullptr},
    /* 150 */ {"AudioBallShader", "AudioBallSettings", "AudioBall", nullptr},
    /* 151 */ {"CircleMixShader", "CircleMixSettings", "CircleMix", &makeLookedUp<151, CircleMixShader>},
    /* 152 */ {"AudioGlowBarsShader", "AudioGlowBarsSettings", "AudioGlowBars", nullptr},
    /* 153 */ {"LavaShader", "LavaSettings", "Lava", nullptr},
    /* 154 */ {"AudioOscillatorShader", "AudioOscillatorSettings", "AudioOscillator", nullptr},
    /* 155 */ {"AudioGraphShader", "AudioGraphSettings", "AudioGraph", &makeSelfNamed<AudioGraphShader, AudioGraphSettings>},
    /* 156 */ {"StageShader", "StageSettings", "Stage", &makeLookedUp<156, StageShader>},
    /* 157 */ {"RetroPCShader", "RetroPCSettings", "RetroPC", nullptr},
    /* 158 */ {"CircleBlurShader", "CircleBlurSettings", "CircleBlur", nullptr},
    /* 159 */ {"WindowsShader", "WindowsSettings", "Windows", &makeLookedUp<159, WindowsShader>},
    /* 160 */ {"RuttEtraShader", "RuttEtraSettings", "RuttEtra", nullptr},
    /* 161 */ {"NeonShader", "NeonSettings", "Neon", nullptr},
    /* 162 */ {"ScrapbookShader", "ScrapbookSettings", "Scrapbook", &makeLookedUp<162, ScrapbookShader>},
    /* 163 */ {"FlockingShader", "FlockingSettings", "Flocking", &makeSelfNamed<FlockingShader, FlockingSettings>},
    /* 164 */ {"AudioCymaticsShader", "AudioCymaticsSettings", "AudioCymatics", nullptr},
    /* 165 */ {"AuroraShader", "AuroraSettings", "Aurora", nullptr},
    /* 166 */ {"CrystalKaleidoscopeShader", "CrystalKaleidoscopeSettings", nullptr, nullptr},
    /* 167 */ {"CyberWarehouseShader", "CyberWarehouseSettings", nullptr, nullptr},
    /* 168 */ {"AudioAuroraShader", "AudioAuroraSettings", "AudioAurora", nullptr},
    /* 169 */ {"AudioPulseGridShader", "AudioPulseGridSettings", "AudioPulseGrid", nullptr},
    /* 170 */ {"ChromaCompassShader", "ChromaCompassSettings", "ChromaCompass", nullptr},
    /* 171 */ {"SolarWaveShader", "SolarWaveSettings", "SolarWave", nullptr},
    /* 172 */ {"LightenShader", "LightenSettings", "Lighten", nullptr},
    /* 173 */ {"DarkenShader", "DarkenSettings", "Darken", nullptr},
    /* 174 */ {"IridescentShader", "IridescentSettings", "Iridescent", nullptr},
    /* 175 */ {"DiscoSunShader", "DiscoSunSettings", "DiscoSun", nullptr},
    /* 176 */ {"MarbleCavesShader", "MarbleCavesSettings", "MarbleCaves", nullptr},
    /* 177 */ {"SilkShader", "SilkSettings", "Silk", nullptr},
    /* 178 */ {"GemfieldShader", "GemfieldSettings", "Gemfield", nullptr},
    /* 179 */ {"MarbleFlowShader", "MarbleFlowSettings", "MarbleFlow", nullptr},
    /* 180 */ {"FerroShader", "FerroSettings", "Ferro", nullptr},
    /* 181 */ {"MatchBlendShader", "MatchBlendSettings", nullptr, &makeLookedUp<181, MatchBlendShader>},
    /* 182 */ {"MaskEngineShader", "MaskEngineSettings", nullptr, &makeLookedUp<182, MaskEngineShader>},
    /* 183 */ {"RisoColumnsShader", "RisoColumnsSettings", "RisoColumns", nullptr},
}};
// clang-format on

}  // namespace

// Gives a pointer into the constant table, which lives as long as the program, so callers may keep
// it and must not delete it. Null means the number is outside the table. A type without a kind
// still gives a row, with null fields, so a caller that needs a class name has to test that field
// as well.
const ShaderKindRow* shaderKindRow(int shaderType) {
    // The cast lets one comparison refuse both ends of the range: -1 turns into the largest
    // unsigned value and fails the same test as a number past the last row. Type 0 passes and
    // gives its row of nulls.
    if (static_cast<unsigned>(shaderType) >= Kinds.size()) return nullptr;
    // The type is used directly as the index, so type 7 gives the FeedbackShader row with no
    // search. operator[] does not check its index; the test above is what keeps it inside the
    // array.
    return &Kinds[static_cast<size_t>(shaderType)];
}

// Answers from the tables alone and builds nothing, so it can be asked before an old node is given
// up for a new one.
bool ShaderChainerService::canMakeShader(int shaderType) {
    const ShaderKindRow* row = shaderKindRow(shaderType);
    // The order matters: row is tested before it is read, and the class before the two ways of
    // making a node. Type 5 has a maker and passes without a table lookup, type 1 has none and
    // passes if findTableKind knows it, and type 51 stops at its null class. The result is a plain
    // yes or no, so makeShader picks between the two ways again.
    return row && row->shaderClass && (row->make || findTableKind(shaderType));
}

// Builds the node and stops there: it is not put in the graph, gets no feedback ring and causes no
// save. addShader does that part, and addShaderByType runs the two in that order. The id is passed
// on as given, without a check whether a live node already has it.
std::shared_ptr<Shader> ShaderChainerService::makeShader(int shaderType, const std::string& id,
                                                         const nlohmann::json& settings) {
    // This is also the range check for the line below: canMakeShader says true just for types that
    // have a row, so the unchecked index cannot run past the table for a negative or too large
    // type.
    if (!canMakeShader(shaderType)) return nullptr;
    const ShaderKindRow& row = Kinds[static_cast<size_t>(shaderType)];
    // A maker in the row comes before the table kinds, so a type that has both is built by the
    // maker and its table entry is not used. The settings name is not handed over; makeLookedUp
    // reads it from the row itself, and the other two makers do without it.
    if (row.make) return row.make(id, settings);
    // Reached when the row has no maker, which after the check above means that findTableKind
    // knows the type. The name is chosen as in makeLookedUp: type 41 passes "LumaMaskMaker" from
    // its row, and type 1, whose row has no name, passes shaderTypeName(1). Giving such a row a
    // maker later would take its type off this path without a change here.
    return makeTableShader(shaderType, id, settings, row.settingsName ? row.settingsName : shaderTypeName(shaderType));
}
