// The effects made from table rows (see engine/shaders/TableShader.h for the row's lists): each
// binds its input, its parameters and, where the row says so, a second input or a picture of the
// shader texture library to its program's uniforms in the order given. Effects with logic of
// their own (Mirror) are classes built on the same rows.
#include "engine/shaders/TableShader.h"

namespace {

using enum ShaderClock;
using namespace TableFlag;

// The canvas is cleared to transparent black before the pass.
constexpr uint16_t Clears = ClearTransparentFirst;

// clang-format off
constexpr TableKind Kinds[] = {
    // ---- The frame's two examples ----
    {1, "hsb", nullptr, none, nullptr, 1,
     "tex; hsbScalar=v3:Hue,Saturation,Brightness; dimensions; amount=f:Amount", nullptr, nullptr, Clears},
    {11, "Mix", nullptr, none, nullptr, 2,
     "input2; dimensions; tex2_mix=f:Mix Amount|1-; tex", nullptr, nullptr,
     Clears | AlphaBlending | PlainWithoutSecondInput},

    // ---- Filters, distortions and kaleidoscopes ----
    {38, "Half Tone", nullptr, global, nullptr, 1,
     "tex; speed=f:Speed; radius=f:Radius; dotSize=f:Dot Size; contrast=f:Contrast; softness=f:Softness; time; dimensions"},
    {35, "FishEye", nullptr, global, nullptr, 1, "tex; amount=f:Amount; time; dimensions"},
    {34, "ColorPass", nullptr, global, nullptr, 1,
     "tex; hue1=f:Low Hue; hue2=f:High Hue; drawMiss=i:Draw Miss; invert=ki:0; time; dimensions",
     "Low Hue; High Hue; check:Draw Miss"},
    {33, "Sobel", nullptr, global, nullptr, 1, "tex; tolerance=f:Tolerance; width=f:Width; time; dimensions"},
    {31, "Liquid", nullptr, global, nullptr, 1,
     "tex; intensity=f:Intensity; flowSpeed=f:Flow Speed; turbulence=f:Turbulence; time; dimensions"},
    {22, "RainbowRotator", nullptr, global, nullptr, 1,
     "tex; frequency=f:Frequency; height=f:Height; time; dimensions", "Height; Frequency"},
    {21, "Dither", nullptr, global, nullptr, 1, "tex; shape=f:shape; time; dimensions"},
    {14, "Slider", nullptr, global, nullptr, 1, "tex; speed=f:Speed; vertical=b:Vertical; time",
     "Speed; check:Vertical", nullptr, Clears},
    {13, "Wobble", nullptr, global, nullptr, 1, "tex; speed=f:Speed; amount=f:Amount; time; dimensions",
     nullptr, nullptr, Clears},
    {12, "RGBShift", nullptr, global, nullptr, 1, "tex; speed=f:speed; amount=f:amount; time; dimensions",
     nullptr, nullptr, Clears},
    {2, "blur", nullptr, global, nullptr, 1, "tex; radius=f:Amount; time; dimensions", nullptr, nullptr, Clears},
    {3, "Pixel", nullptr, none, nullptr, 1, "tex; size=f:Size; gradient=f:Gradient; dimensions"},
    {4, "Glitch", nullptr, global, nullptr, 1,
     "tex; amount=f:amount; blockSize=f:Block Size; aberrationAmount=f:Aberration; speed=f:Speed; time; dimensions",
     nullptr, nullptr, Clears},
    {8, "Ascii", nullptr, none, nullptr, 1, "tex; size=f:Size; dimensions"},
    {9, "kaleidoscope", nullptr, none, nullptr, 1,
     "sides=f:Sides; shift=f:Frame Shift; rotation=f:Rotation; dimensions; tex0",
     "Frame Shift; int:Sides; Rotation", nullptr, Clears},
    {166, "CrystalKaleidoscope", nullptr, global, nullptr, 1,
     "scale=f:Scale; sides=f:Sides; rotation=f:Rotation; autorotate=f:Autorotate; shift=f:Shift; time; dimensions; tex0",
     "Scale; int:Sides; Rotation; Autorotate; Shift", nullptr, Clears},
    {10, "Tile", nullptr, none, nullptr, 1, "repeat=f:repeat; spacing=f:spacing; mirror=b:mirror; dimensions; tex0",
     "check:mirror; repeat; spacing"},
    // Mirror's mode uniforms are set by MirrorShader.
    {5, "mirror", nullptr, none, nullptr, 1, "tex; dimensions"},

    // ---- Darken to outline ----
    {173, "Darken", "Darken", global, nullptr, 1, "tex; amount=f:Amount; time; dimensions"},
    {172, "Lighten", "Lighten", global, nullptr, 1, "tex; amount=f:Amount; time; dimensions"},
    {171, "SolarWave", "SolarWave", global, nullptr, 1,
     "tex; frequency=f:Frequency; phase=f:Phase; phaseSpread=f:Phase Spread; drive=f:Drive; bias=f:Bias; "
     "mixAmount=f:Mix; time; dimensions"},
    {170, "ChromaCompass", "ChromaCompass", global, nullptr, 1,
     "tex; rotationAngle=f:Rotation Angle; pivotU=f:Pivot U; pivotV=f:Pivot V; saturationGamma=f:Saturation Gamma; "
     "lumaShift=f:Luma Shift; mixAmount=f:Mix; time; dimensions"},
    {161, "Neon", "Neon", global, nullptr, 1, "tex; intensity=f:Intensity; speed=f:Speed; glow=f:Glow; time; dimensions"},
    {160, "RuttEtra", "RuttEtra", global, nullptr, 1,
     "tex; lines=f:Lines; lineWidth=f:Line Width; extrusion=f:Extrusion; yScale=f:Y Scale; brightness=f:Brightness; "
     "fillOpacity=f:Fill Opacity; time; dimensions"},
    {158, "CircleBlur", "CircleBlur", global, nullptr, 1,
     "tex; blurRadius=f:Blur Radius; channelSeparation=f:Channel Separation; threshold=f:Threshold; "
     "rotation=f:Rotation; spiral=f:Spiral; hueShift=f:Hue Shift; chromaticStrength=f:Chromatic Strength; time; dimensions",
     nullptr, nullptr, Clears},
    {157, "RetroPC", "RetroPC", global, nullptr, 1,
     "tex; gamma=f:Gamma; pixelSize=f:Pixel Size; ditherAmount=f:Dither Amount; palette=n:Palette; "
     "hueShift=f:Hue Shift; saturation=f:Saturation; time; dimensions",
     "list:Palette; Gamma; Pixel Size; Dither Amount; Hue Shift; Saturation"},
    // Loaded, never drawn: the node's output stays transparent black.
    {149, "Diffusion", "Diffusion", none, nullptr, 1, "", "", nullptr, DrawsNothing},
    {143, "StrawberryWine", "StrawberryWine", global, nullptr, 1,
     "tex; colorDesaturation=f:Color Desaturation; channelMix=f:Channel Mix; redIntensity=f:Red Intensity; time; dimensions"},
    {142, "SpectrumClash", "SpectrumClash", global, nullptr, 1, "tex; time; dimensions", ""},
    {137, "GodRay", "GodRay", global, nullptr, 1, "tex; time; dimensions", ""},
    {133, "Wavy", "Wavy", global, nullptr, 1, "tex; time; dimensions", ""},
    {131, "StrangeScreen", "StrangeScreen", elapsed, nullptr, 1,
     "tex; cellCount=f:Cell Count; backgroundColor=c4:Background Color; time; dimensions",
     "int:Cell Count; Background Color"},
    {129, "Stellar", "Stellar", global, nullptr, 1,
     "tex; threshold=f:Threshold; decay=f:Decay; density=f:Density; weight=f:Weight; center=v2:Center X,Center Y; "
     "time; dimensions"},
    {128, "Web", nullptr, global, nullptr, 1, "tex; amount=f:Amount; time; dimensions"},
    {125, "Comicbook", "Comicbook", global, nullptr, 1,
     "tex; edgeThreshold=f:Edge Threshold; edgeWidth=f:Edge Width; edgeSoftness=f:Edge Softness; "
     "saturation=f:Saturation; posterize=f:Posterize; colorBleed=f:Color Bleed; time; dimensions"},
    {124, "Background", nullptr, global, nullptr, 1, "tex; color=c4:Color; time; dimensions"},
    {120, "Autotangent", nullptr, global, nullptr, 1,
     "tex; amount=f:Amount; brightness=f:Brightness; speed=f:Speed; color=c3:Color; time; dimensions"},
    {118, "Scratchy", nullptr, global, nullptr, 1, "tex; amount=f:Amount; direction=b:Direction; time; dimensions"},
    // The text source's outline program: the outline is drawn where the picture's alpha ends.
    {102, "Stroke", nullptr, global, nullptr, 1,
     "tex; weight=f:Weight; fineness=f:Fineness; strokeColor=c4o:Color; time; dimensions", "Weight; Fineness; Color"},

    // ---- Glitches, swirl, pixel play, one-bit dither and old TV ----
    {100, "Glitch Audio", nullptr, global, nullptr, 1,
     "tex; noiseScale=f:Noise Scale; noiseXOffset=f:Noise X Offset; noiseYOffset=f:Noise Y Offset; "
     "audioThreshold=f:Audio Threshold; displacementExponent=f:Displacement Exponent; "
     "displacementScale=f:Displacement Scale; noiseOffsetR=f:Noise Offset R; noiseOffsetG=f:Noise Offset G; "
     "noiseOffsetB=f:Noise Offset B; time; dimensions; audio"},
    {95, "Glitch RGB", nullptr, global, nullptr, 1,
     "tex; tex2=lib:Texture,Gravel Path; amplitude=f:Amplitude; speed=f:Speed; time; dimensions",
     "Amplitude; Speed; list:Texture"},
    {94, "GlitchDigital", nullptr, global, nullptr, 1,
     "tex; tex2=lib:texture,bark1; amount=f:amount; threshold=f:threshold; time; dimensions",
     "amount; threshold; list:texture"},
    {90, "Swirl", nullptr, global, nullptr, 1, "tex; amount=f:Amount; time; dimensions"},
    {89, "PixelPlay", nullptr, global, nullptr, 1,
     "tex; displaceFactor=f:Displace Factor; amount=f:Amount; time; dimensions", "Amount; Displace Factor"},
    {87, "OneBitDither", nullptr, global, nullptr, 1,
     "tex; scale=f:Scale; lightColor=c4:Light Color; darkColor=c4:Dark Color; time; dimensions",
     "Scale; color:Light Color; color:Dark Color"},
    {86, "OldTV", nullptr, global, nullptr, 1, "tex; time; dimensions", ""},

    // ---- Colour steps to 16-bit ----
    {73, "ColorStepper", nullptr, global, nullptr, 1,
     "tex; speed=f:Speed|max-; smoothness=f:Smoothness; amount=f:Amount; time; dimensions", nullptr, nullptr, Clears},
    {71, "ColorSwap", nullptr, global, nullptr, 2,
     "tex; input2; mainRGB=n:Main RGB; auxRGB=n:Aux RGB; time; blend=f:Blend; dimensions",
     "int:Main RGB; int:Aux RGB; Blend", nullptr, Clears},
    {68, "Cubify", nullptr, global, nullptr, 1, "tex; cubeSize=f:Cube Size; time; dimensions", nullptr, nullptr, Clears},
    {61, "Canny", nullptr, global, nullptr, 1,
     "tex; backgroundColor=c4:Background Color; edgeColor=c4:Edge Color; time; minThresh=f:Min Threshold; "
     "maxThresh=f:Max Threshold; dimensions",
     "color:Background Color; color:Edge Color; Min Threshold; Max Threshold"},
    {56, "Triple", nullptr, global, nullptr, 1,
     "tex; scale=f:Scale; xShift=f:X Shift; yShift=f:Y Shift; drawLeft=b:Show Left; blendMode=n:Blend Mode; "
     "drawRight=b:Show Right; drawCenter=b:Show Center; time; dimensions",
     "Scale; X Shift; Y Shift; check:Show Original; check:Show Left; check:Show Center; check:Show Right; "
     "int:Blend Mode",
     nullptr, Clears, "Show Original"},
    {54, "Gameboy", nullptr, global, nullptr, 1,
     "tex; tex2=lib:Texture,+none; mode=b:Color; time; scale=f:Scale; dimensions; tintColor=c4:Tint Color; "
     "levels=n:Levels; ditherAmount=f:Dither Amount; pixelGrid=f:Pixel Grid",
     "check:Color; Scale; list:Texture; color:Tint Color; int:Levels; Dither Amount; Pixel Grid", nullptr, Clears},
    {49, "16bit", nullptr, global, nullptr, 1, "tex; pixelFactor=f:Pixel Factor; time; dimensions"},

    // ---- Wipes: input 0 on one side of a line, input 1 (or input 0 again) on the other ----
    // The canvas is not cleared: where a program leaves it transparent, what it held stays.
    {53, "StaticFrame", nullptr, global, nullptr, 2,
     "input2self; tex; time; lineWidth=f:Line Width; dividerPosition=f:Position; angle=f:Angle; dimensions"},
    {52, "SlidingFrame", nullptr, global, nullptr, 2,
     "input2self; tex; time; lineWidth=f:Line Width; speed=f:Speed; angle=f:Angle; position=f:Position; dimensions"},

    // ---- Crosshatch: the hatching wiggles by a picture of the shader texture library ----
    // Choice 0 shows bark1, whatever the library's first name, the drop-down says so.
    {39, "Crosshatch", nullptr, global, nullptr, 1,
     "tex; rand=lib:texture,bark1,+always; time; amount=f:Amount; dimensions; "
     "outlineStyleExponentBase=f:Outline Exponent Base; hatchAngleQuadraticFactor=f:Hatch Angle Quad Factor; "
     "hatchSharpness=f:Hatch Sharpness; paperBaseColor=v3:Paper Color R,Paper Color G,Paper Color B; "
     "noiseWiggleAmount=f:Noise Wiggle Amount",
     "list:texture; Amount; Outline Exponent Base; Hatch Angle Quad Factor; Hatch Sharpness; Paper Color R; "
     "Paper Color G; Paper Color B; Noise Wiggle Amount",
     nullptr, Clears},

    // ---- Mask makers (the Color Mask, with its auxiliary strand, is a class) ----
    {41, "LumaMaskMaker", nullptr, global, nullptr, 1,
     "tex; time; lower=f:Lower; drawTex=r:Draw Input; upper=f:Upper; flip=b:Invert; dimensions",
     "Lower; Upper; check:Draw Input; check:Invert", nullptr, ClearOpaqueFirst | ClearTransparentFirst},
};
// clang-format on

}  // namespace

// Returns a view of the constexpr table above, not a copy: the rows have static storage, so the
// span stays valid for the whole run and a caller can keep it. The array sits in an unnamed
// namespace, which makes this function the way for other files to reach it. The rows are grouped
// by theme, not sorted by id (38 stands before 35, and 5 before 173), so a search by id must not
// assume an order. No id occurs twice now, and a new row has to keep it so, or a search that stops
// at the first match would miss one of them.
std::span<const TableKind> effectTableKinds() { return Kinds; }
