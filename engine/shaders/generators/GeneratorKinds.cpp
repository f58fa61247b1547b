// The generators made from table rows (see engine/shaders/TableShader.h for the row's lists): each
// binds its parameters to its program's uniforms in the order given, on its clock.
#include "engine/shaders/TableShader.h"

namespace {

using enum ShaderClock;
using namespace TableFlag;

// clang-format off
constexpr TableKind Kinds[] = {
    // ---- Private clock, scaled by "Speed" (not sent) ----
    {183, "RisoColumns", "RisoColumns", privateClock, "Speed", 1,
     "tex; time; columns=f:Columns; colorFolds=f:Color Folds; grainAmount=f:Grain Amount; colorShift=f:Color Shift; dimensions"},
    {180, "Ferro", "Ferro", privateClock, "Speed", 1,
     "tex; scale=f:Scale; warp=f:Warp; detailAmount=f:Detail; hueShift=f:Hue Shift; saturation=f:Saturation; "
     "brightness=f:Brightness; time; dimensions"},
    {179, "MarbleFlow", "MarbleFlow", privateClock, "Speed", 1,
     "tex; scale=f:Scale; warp=f:Warp; hueShift=f:Hue Shift; brightness=f:Brightness; time; dimensions"},
    {178, "Gemfield", "Gemfield", privateClock, "Speed", 1,
     "tex; scale=f:Scale; seamGlow=f:Seam Glow; ripple=f:Ripple; hueShift=f:Hue Shift; brightness=f:Brightness; time; dimensions"},
    {177, "Silk", "Silk", privateClock, "Speed", 1,
     "tex; scale=f:Scale; flow=f:Flow; hueShift=f:Hue Shift; sheen=f:Sheen; brightness=f:Brightness; time; dimensions"},
    {174, "Iridescent", "Iridescent", privateClock, "Speed", 1,
     "tex; angle=f:Angle|rad; layerCount=f:Layer Count; frequency=f:Frequency; amplitude=f:Amplitude; "
     "amplitudeWobble=f:Amplitude Wobble; thickness=f:Thickness; hueShift=f:Hue Shift; colorSpread=f:Color Spread; "
     "layerHueOffset=f:Layer Hue Offset; colorCycleSpeed=f:Color Cycle Speed; brightness=f:Brightness; "
     "waveShape=f:Waveform Morph; harmonics=f:Harmonics; warpAmount=f:Warp (FM); warpFreq=f:Warp Frequency; "
     "skew=f:Skew; turbulence=f:Turbulence; detune=f:Detune; time; dimensions",
     "Speed; Angle; Layer Count; Frequency; Amplitude; Amplitude Wobble; Thickness; Hue Shift; Color Spread; "
     "Layer Hue Offset; Color Cycle Speed; Brightness; sub:Waveform Shape; Waveform Morph; Harmonics; Warp (FM); "
     "Warp Frequency; Skew; Turbulence; Detune"},

    // ---- Global time ----
    {176, "MarbleCaves", "MarbleCaves", global, nullptr, 1,
     "tex; audio; audioAmount=f:Audio Amount; speed=f:Speed; twist=f:Twist; offset=f:Offset; steps=f:Steps; "
     "detailA=f:Detail A; detailB=f:Detail B; density=f:Density; translucency=f:Translucency; reflection=f:Reflection; "
     "poolHeight=f:Pool Height; colorSpeed=f:Color Speed; hueShift=f:Hue Shift; wisp=f:Wisp; brightness=f:Brightness; "
     "time; dimensions"},
    {175, "DiscoSun", "DiscoSun", global, nullptr, 1,
     "tex; speed=f:Speed; twist=f:Twist; shimmer=f:Shimmer; brightness=f:Brightness; time; dimensions"},
    {167, "CyberWarehouse", nullptr, global, nullptr, 0,
     "dimensions; time; speed=f:Speed; zoom=f:Zoom; colorR=f:Color R; colorG=f:Color G; colorB=f:Color B; tex",
     nullptr, nullptr, ClearOpaqueFirst},
    {165, "Aurora", "Aurora", global, nullptr, 1,
     "tex; speed=f:Speed; intensity=f:Intensity; waveHeight=f:Wave Height; colorShift=f:Color Shift; "
     "bandCount=f:Band Count; noiseScale=f:Noise Scale; time; dimensions"},
    {169, "AudioPulseGrid", "AudioPulseGrid", global, nullptr, 1,
     "tex; audio; columns=i:Columns; dotSize=f:Dot Size; pulseStrength=f:Pulse Strength; glowFalloff=f:Glow Falloff; "
     "colorShift=f:Color Shift; audioSensitivity=f:Audio Sensitivity; brightness=f:Brightness; decay=f:Scroll Speed; "
     "time; dimensions"},
    {168, "AudioAurora", "AudioAurora", global, nullptr, 1,
     "tex; audio; ribbonCount=i:Ribbon Count; waveSpeed=f:Wave Speed; height=f:Height; thickness=f:Thickness; "
     "colorShift=f:Color Shift; audioSensitivity=f:Audio Sensitivity; brightness=f:Brightness; decay=f:Decay; time; dimensions"},
    {164, "AudioCymatics", "AudioCymatics", global, nullptr, 1,
     "tex; audio; modeCount=i:Mode Count; sharpness=f:Sharpness; scale=f:Scale; rotation=f:Rotation; "
     "colorShift=f:Color Shift; audioSensitivity=f:Audio Sensitivity; brightness=f:Brightness; decay=f:Decay; time; dimensions"},
    {154, "AudioOscillator", "AudioOscillator", global, nullptr, 1,
     "tex; time; dimensions; baseColor=c3:Base Color; outlineColor=c3:Outline Color; "
     "outlineThickness=f:Outline Thickness; audio:wave"},
    {153, "Lava", "Lava", global, nullptr, 1,
     "tex; smoothness=f:Smoothness; blobCount=f:Blob Count; time; dimensions"},
    {152, "AudioGlowBars", "AudioGlowBars", global, nullptr, 1,
     "audio:mel; tex; barHeight=f:Bar Height; bloomIntensity=f:Bloom Intensity; bloomSize=f:Bloom Size; time; dimensions; "
     "bgColor=c4:Background Color; boost=f:Boost",
     nullptr, nullptr, ClearTransparentFirst},
    {150, "AudioBall", "AudioBall", global, nullptr, 1,
     "tex; audio; dotCount=f:Dot Count; ringRadius=f:Ring Radius; dotBrightness=f:Dot Brightness; "
     "audioScale=f:Audio Scale; time; dimensions; bgColor=c4:Background Color"},
    {148, "Bubbles", "Bubbles", global, nullptr, 1,
     "tex; time; dimensions; maxIterations=f:Max Iterations; nearPlane=f:Near Plane; fadeIntensity=f:Fade Intensity; "
     "bubbleOpacity=f:Bubble Opacity; bubbleSize=f:Bubble Size; bubbleSpeed=f:Bubble Speed; "
     "colorIntensity=f:Color Intensity; lightIntensity=f:Light Intensity",
     "sub:Core Parameters; Max Iterations; Near Plane; Fade Intensity; Bubble Opacity; sub:Effect Parameters; "
     "Bubble Size; Bubble Speed; Color Intensity; Light Intensity"},
    {147, "ElectricEels", "ElectricEels", global, nullptr, 1,
     "tex; time; dimensions; orbX=f:Orb X; orbY=f:Orb Y; flowSpeed=f:Flow Speed; twistSpeed=f:Twist Speed; "
     "cameraSway=f:Camera Sway; zoom=f:Zoom; layerCount=i:Layer Count; repetition=i:Repetition; "
     "glowIntensity=f:Glow Intensity; thickness=f:Thickness; fogDecay=f:Fog Decay; hueShift=f:Hue Shift",
     "pad:Orb Position:Orb X,Orb Y; Flow Speed; Twist Speed; Camera Sway; Zoom; Layer Count; Repetition; "
     "Glow Intensity; Thickness; Fog Decay; Hue Shift"},
    {146, "Synthfly", "Synthfly", global, nullptr, 1,
     "tex; time; dimensions; planeDistance=f:Plane Distance; maxPlanes=f:Max Planes; fadeStart=f:Fade Start; "
     "alphaCutoff=f:Alpha Cutoff; octaveScale=f:Octave Scale; freqScale=f:Frequency Scale; "
     "channelHeight=f:Channel Height; sunScale=f:Sun Scale",
     "sub:Core Parameters; Plane Distance; Max Planes; Fade Start; Alpha Cutoff; sub:Effect Parameters; "
     "Octave Scale; Frequency Scale; Channel Height; Sun Scale"},
    {144, "Glassy", "Glassy", global, nullptr, 1,
     "tex; specularPower=f:Specular Power; reflectivity=f:Reflectivity; shapeSize=f:Shape Size; "
     "distortion=f:Distortion; repetitionScale=f:Repetition Scale; shapeBlend=f:Shape Blend; time; dimensions",
     "Shape Size; Distortion; Repetition Scale; Shape Blend; Specular Power; Reflectivity"},
    {141, "Synthwave", "Synthwave", global, nullptr, 1, "tex; time; dimensions"},
    {140, "GlowBeat", "GlowBeat", global, nullptr, 1, "tex; time; dimensions"},
    {139, "Flaming", "Flaming", global, nullptr, 1,
     "tex; zOffset=f:Z Offset; turbulence=f:Turbulence; time; dimensions"},
    {138, "Accretion", "Accretion", global, nullptr, 1,
     "tex; brightness=f:Brightness; time; dimensions", nullptr, nullptr, ClearOpaqueBeforeDraw},
    {121, "Plasmor", nullptr, global, nullptr, 1, "beta=f:Beta; gamma=f:Gamma; time; dimensions"},
    {111, "Disco Audio", nullptr, global, nullptr, 1,
     "audio:spectrumList; tex; time; dimensions; audioDisplacementScale=f:Audio Scale|x4; "
     "patternComplexity=n:Complexity; colorPaletteSeed=f:Palette Seed; glowTintColor=c3:Glow Tint; "
     "objectSaturation=f:Saturation"},
    {110, "Flicker Audio", nullptr, global, nullptr, 1,
     "audio?on; tex; enableAudio=n:Enable Audio; time; dimensions", nullptr, "Enable Audio"},
    {109, "FractalAudio", nullptr, global, nullptr, 1,
     "audio:mel/14?on!0; tex; enableAudio=f:Enable Audio; time; dimensions", nullptr, "Enable Audio"},
    {105, "AudioBlocks", nullptr, global, nullptr, 1,
     "tex; size=f:Size; speed=f:Speed; ySpread=f:Y Spread; audio=f:Size; time; dimensions; audioLow=lows; audioHigh=highs"},
    {28, "Melt", nullptr, global, nullptr, 0,
     "tex; time; spread=f:Spread; cycles=f:Cycles; speed=f:Speed; smoothness=f:Smoothness|1-; offset=f:Offset; dimensions",
     nullptr, nullptr, LoadOnConstruction},
    {26, "Fractal", nullptr, global, nullptr, 0, "dimensions; time; zoom=f:zoom"},
    {24, "Plasma", nullptr, global, nullptr, 0,
     "dimensions; sourceDimensions=dimensions; speed=f:Speed; color=f:Color; time; alpha=f:Alpha; gamma=f:Gamma; "
     "beta=f:Beta; delta=f:Delta",
     nullptr, nullptr, RepeatWrap},

    // ---- Elapsed time ----
    {136, "Fireflies", "Fireflies", elapsed, nullptr, 1, "tex; time; dimensions"},
    {135, "CloudyTunnel", "CloudyTunnel", elapsed, nullptr, 1, "tex; time; dimensions"},
    {134, "PixelAudioParty", "PixelAudioParty", elapsed, nullptr, 1, "tex; amount=f:amount; audio; time; dimensions"},
    {132, "Companions", "Companions", elapsed, nullptr, 1,
     "tex; position=v2:X Position,Y Position; time; dimensions; zoom=f:Zoom; octaves=i:Octaves; "
     "lacunarity=f:Lacunarity; gain=f:Gain; focusPull=f:Focus Pull; brightness=f:Brightness; hueShift=f:Hue Shift; "
     "domainWarp=f:Domain Warp; perspective=f:Perspective; glowColor=c4:Glow Color; saturation=f:Saturation; "
     "vignette=f:Vignette",
     "pad:Position:X Position,Y Position; Zoom; Perspective; Octaves; Lacunarity; Gain; Domain Warp; Focus Pull; "
     "Brightness; Saturation; Hue Shift; Glow Color; Vignette"},

    // ---- Global time scaled by a parameter, taken afresh each pass ----
    {127, "Spiral", nullptr, scaledGlobal, "Speed", 1,
     "tex; time; size=f:Size; speed=k:1; dimensions; mainColor=c3:Main Color; secondaryColor=c3:Secondary Color",
     "Speed; Size; color:Main Color; color:Secondary Color"},
    {122, "ColoredDrops", nullptr, scaledGlobal, "Speed", 1,
     "tex; zoom=f:Zoom; brightness=f:Brightness; time; dimensions; color1=c3:Color 1; color2=c3:Color 2"},
    {112, "ColorWheel", nullptr, scaledGlobal, "Speed", 1,
     "audio?on!1; amount=f:Amount?on!1; tex; ballDistance=f:Ball Distance; time; dimensions",
     "Enable Audio; Amount?Enable Audio; Ball Distance; Speed", "Enable Audio"},
    {27, "clouds", nullptr, scaledGlobal, "Speed", 0,
     "tex; time; dimensions; cloudscale=f:Cloud Scale; clouddark=f:Cloud Dark; cloudlight=f:Cloud Light; "
     "cloudcover=f:Cloud Cover; cloudalpha=f:Cloud Alpha; skytint=f:Sky Tint"},
    {25, "fuji", nullptr, scaledGlobal, "speed", 0,
     "dimensions; time; cloud1=v2:cloud1X,cloud1Y; cloud2=v2:cloud2X,cloud2Y; sunSize=f:Sun Size; "
     "snowLevel=f:Snow Level; gridDensity=f:Grid Density; fujiSteepness=f:Fuji Steepness; gridAngle=f:Grid Angle; "
     "gridSquareSize=f:Grid Square Size",
     "cloud1X; cloud1Y; cloud2X; cloud2Y; speed; Sun Size; Snow Level; Grid Density; Fuji Steepness; Grid Angle; "
     "Grid Square Size"},
};
// clang-format on

}  // namespace

std::span<const TableKind> generatorTableKinds() { return Kinds; }
