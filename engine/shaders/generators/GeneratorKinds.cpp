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

    // ---- Older kinds: global time unless the row says otherwise ----
    {119, "Diffractor", nullptr, global, nullptr, 1,
     "tex; spacing=f:Spacing; speed=f:Speed; scale=f:Scale; count=n:Count; scramble=f:Scramble; time; dimensions; "
     "red=f:Red; green=f:Green; blue=f:Blue",
     "Spacing; Speed; Scale; int:Count; Scramble; Red; Green; Blue"},
    {117, "Aerogel", nullptr, elapsed, nullptr, 1, "tex; time; dimensions"},
    {116, "Breathe", nullptr, global, nullptr, 1,
     "tex; pulseIntensity=f:Zoom; warpSpeed=f:Warp Speed; colorShift=f:Color Shift; time; dimensions"},
    {115, "Heptagons", nullptr, global, nullptr, 1,
     "tex; color=c3:Color Tint; colorThreshold=f:Color Threshold; time; dimensions", "Color Tint"},
    {114, "Octagrams", nullptr, global, nullptr, 1, "tex; time; dimensions"},
    {113, "Perplexion", nullptr, global, nullptr, 1,
     "tex; time; speed=f:Speed; alpha=f:Alpha; beta=f:Beta; gamma=f:Gamma; dimensions"},
    {108, "UnknownPleasures", nullptr, global, nullptr, 1,
     "tex; height=f:Height; lineDensity=f:Line Density; noiseIntensity=f:Noise Intensity; "
     "waveFrequency=f:Wave Frequency; timeScale=f:Time Scale; time; dimensions"},
    {107, "SpaceRings", nullptr, global, nullptr, 1,
     "tex; time; dimensions; particleSize=f:Particle Size; ringCount=f:Ring Count; colorVariation=f:Color Variation"},
    {106, "CloudyShapes", nullptr, scaledGlobal, "Speed", 1, "tex; time; dimensions"},
    {104, "Floating Sparks", nullptr, global, nullptr, 1,
     "tex; time; dimensions; distancePower=f:Glow; radiusMultiplier=f:Radius; redMultiplier=f:Red|x0.7; "
     "greenMultiplier=f:Green; blueMultiplier=f:Blue"},
    {103, "Cosmos", nullptr, global, nullptr, 1,
     "tex; time; dimensions; u_warp=f:Warp; u_sunSize=f:Sun Size; u_sunColor=v3:Sun Color R,Sun Color G,Sun Color B; "
     "u_sunSpread=f:Sun Spread; u_starCount=f:Star Count; u_starScale=f:Star Scale; u_starBrightness=f:Star Brightness",
     "Warp; Sun Size; Sun Color R; Sun Color G; Sun Color B; Sun Spread; int:Star Count; Star Scale; Star Brightness"},
    {99, "ChromeGrill", nullptr, global, nullptr, 1, "tex; color=f:Color; warp=f:Warp; time; dimensions"},
    {98, "Fibers", nullptr, global, nullptr, 1, "tex; time; dimensions"},
    {97, "Mist", nullptr, elapsed, nullptr, 1,
     "tex; mainColor=c3:Main Color; secondaryColor=c3:Secondary Color; v_time=time; dimensions"},
    {96, "WelcomeRings", nullptr, global, nullptr, 1,
     "tex; cycles=f:Cycles; palette=n:Palette; zoom=f:Zoom; ringFrequency=f:Ring Frequency; "
     "glowIntensity=f:Glow Intensity; glowSharpness=f:Glow Sharpness; speed=f:Speed; time; dimensions",
     "Cycles; Palette; Zoom; Ring Frequency; Glow Intensity; Glow Sharpness; Speed"},
    {93, "MotionBlurTexture", nullptr, global, nullptr, 1, "tex=lib:texture,bark1,+always; time; dimensions",
     "list:texture"},
    {88, "DirtyPlasma", nullptr, global, nullptr, 1,
     "tex=lib:Texture,Granite,+always; time; speed=f:Speed; redMultiplier=f:Red Multiplier; greenMultiplier=f:Green Multiplier; "
     "blueMultiplier=f:Blue Multiplier; dimensions",
     "list:Texture; Speed; Red Multiplier; Green Multiplier; Blue Multiplier"},
    {85, "TwistedTrip", nullptr, global, nullptr, 1,
     "tex; speed=f:Speed; patternDensity=f:Pattern Density; twistAmount=f:Twist Amount; colorShift=f:Color Shift; "
     "patternScale=f:Pattern Scale; time; dimensions"},
    {84, "TwistedCubes", nullptr, global, nullptr, 1, "tex; time; shape=f:Shape; spacing=f:Spacing; dimensions",
     "Spacing; Shape"},
    {83, "Core", nullptr, global, nullptr, 1,
     "tex; shapeDistance=f:Shape Distance; speed=f:Speed; time; dimensions; u_count=i:Count; "
     "u_colorOffsetR=f:Color Offset R; u_colorOffsetG=f:Color Offset G; u_colorOffsetB=f:Color Offset B; u_rate=f:Rate; "
     "u_rotationOffset=f:Rotation Offset",
     "Shape Distance; Speed; Count; Color Offset R; Color Offset G; Color Offset B; Rate; Rotation Offset", nullptr,
     BlankPassFirst},
    {82, "Warpspeed", nullptr, global, nullptr, 1,
     "tex; time; dimensions; speed=f:Speed; twist=f:Twist; tunnelDepth=f:Tunnel Depth; noiseScale=f:Noise Scale; "
     "contrast=f:Contrast; centerGlow=f:Center Glow; brightness=f:Brightness; bgColor=c3:Background Color; "
     "starColor=c3:Star Color",
     "sub:Motion; Speed; Twist; sub:Tunnel; Tunnel Depth; Noise Scale; sub:Look; Contrast; Center Glow; Brightness; "
     "sub:Color; Background Color; Star Color"},
    {81, "Reflector", nullptr, global, nullptr, 1,
     "tex; rotation_speed=f:Rotation Speed; poly_zoom=f:Zoom; inner_sphere=f:Inner Sphere; refr_index=f:Refraction; "
     "max_bounces=n:Bounces; poly_type=n:Symmetry; time; dimensions",
     "Rotation Speed; Zoom; Inner Sphere; Refraction; int:Bounces; Symmetry"},
    {72, "Cyber Run", nullptr, global, nullptr, 1,
     "tex; zoom=f:Zoom; color=c3:Color; perspective=f:Perspective; gridSkew=f:Grid Skew; lineWobble=f:Line Wobble; "
     "fogPosition=f:Fog Position; time; dimensions",
     "Color; Zoom; Perspective; Grid Skew; Line Wobble; Fog Position"},
    {69, "Gyroids", nullptr, global, nullptr, 1,
     "tex; time; dimensions; paletteMorph=f:Palette Morph; gyroidComplexity=f:Gyroid Complexity; "
     "surfaceDistortion=f:Surface Distortion; maxSteps=n:Max Steps; aoIntensity=f:AO Intensity; fresnelColor=c3:Fresnel",
     "Palette Morph; Gyroid Complexity; Surface Distortion; sub:Quality & Lighting; Max Steps; AO Intensity; "
     "sub:Fresnel Color; Fresnel"},
    {67, "SwirlingSoul", nullptr, global, nullptr, 1, "tex; time; size=f:Size; dimensions; center=v2:X,Y|+1",
     "pad:Position:X,Y; Size"},
    {66, "SmokeRing", nullptr, global, nullptr, 1, "tex; radius=f:radius; colorFactor=f:colorFactor; time; dimensions"},
    {64, "Limbo", nullptr, global, nullptr, 1,
     "tex; colorWarp=f:Color Warp; time; dimensions; waveFrequency=f:Wave Frequency; waveAmplitude=f:Wave Amplitude; "
     "ringDensity=f:Ring Density; ringOffset=f:Ring Offset; colorSpeed=f:Color Speed; colorPhase=f:Color Phase",
     "sub:Wave Controls; Wave Frequency; Wave Amplitude; sub:Ring Controls; Ring Density; Ring Offset; "
     "sub:Color Controls; Color Warp; Color Speed; Color Phase"},
    {57, "Vertex", nullptr, global, nullptr, 1,
     "tex; color=c3:Color; time; dimensions; layerCount=f:Layer Count; netSpeed=f:Net Speed|x0.1; "
     "sparkleIntensity=f:Sparkle Intensity; lineThickness=f:Line Thickness; netRotation=f:Net Rotation; "
     "glowStrength=f:Glow Strength; colorMode=n:Color Mode; pulseFrequency=f:Pulse Frequency; netScale=f:Net Scale; "
     "edgeFade=f:Edge Fade"},
    {50, "SolidColor", nullptr, global, nullptr, 1,
     "tex; time; colorMix=f:Mix; colorTransparentPixels=n:Color Transparent Pixels; dimensions; color=ca:Color,Alpha",
     "Color; Alpha; Mix; Color Transparent Pixels"},
    {48, "Empty", nullptr, global, nullptr, 1, "tex; time; dimensions"},
    {47, "Warp", nullptr, global, nullptr, 1,
     "tex; amount=f:Amount; time; dimensions; noiseScale=f:Noise Scale; warpSpeed=f:Warp Speed; "
     "colorOffset=f:Color Offset; complexity=f:Complexity; direction=v2:Direction X,Direction Y; "
     "colormapType=n:Colormap Type; edgeSoftness=f:Edge Softness",
     "Amount; Noise Scale; Warp Speed; Color Offset; int:Complexity; Direction X; Direction Y; options:Colormap Type; "
     "Edge Softness"},
    {44, "CurlySquares", nullptr, global, nullptr, 1,
     "tex; color=c3:Color; time; size=f:Size; alpha=f:Delta; beta=f:Beta; gamma=f:Gamma; dimensions",
     "color:Color; Size; Beta; Delta; Gamma"},
    {43, "PlasmaTwo", nullptr, global, nullptr, 1, "tex; time; dimensions; alpha=f:Alpha; gamma=f:Gamma; delta=f:Delta"},
    {37, "Tissue", nullptr, global, nullptr, 1,
     "tex; time; dimensions; modulationSpeed=f:Modulation Speed; distortionAmount=f:Distortion Amount; "
     "waveIntensity=f:Wave Intensity; cycles=n:Cycles",
     "Modulation Speed; Distortion Amount; Wave Intensity; int:Cycles"},
    {36, "Psycurves", nullptr, global, nullptr, 1,
     "tex; time; dimensions; rotationAngle=f:Rotation Angle|xpi; patternDensity=f:Pattern Density; "
     "colorCycle=c3:Color Cycle; timeScale=f:Time Scale",
     "Rotation Angle; Pattern Density; Color Cycle; Time Scale"},
    {32, "TriangleMap", nullptr, global, nullptr, 1, "tex; time; scale=f:Scale; speed=f:Speed; dimensions", "Speed; Scale"},
    {30, "Disco", nullptr, global, nullptr, 1,
     "tex; time; dimensions; scaleX=f:Scale X; scaleY=f:Scale Y; timeScale=f:Time Scale; border=f:Border"},
    {29, "Octahedron", nullptr, global, nullptr, 1, "tex; time; enableBackground=n:Enable Background; dimensions",
     nullptr, nullptr, ClearTransparentFirst},
    {23, "Rubiks", nullptr, global, nullptr, 1, "tex; time; dimensions"},
    {20, "Mountains", nullptr, global, nullptr, 1,
     "tex; time; dimensions; color=ca:Background Color,Alpha; mountainColor=c3:Mountain Color; "
     "valleyColor=c3:Valley Color; heightScale=f:Height Scale; yTranslate=f:Y Translate; zDistance=f:Z Distance; "
     "rotateX=f:Crinkle; rotateY=f:Stretch; rotateZ=f:Slide; rotateW=f:Angle; fade=f:Fade",
     "color:Background Color; color:Mountain Color; color:Valley Color; Alpha; Height Scale; Y Translate; Z Distance; "
     "Crinkle; Stretch; Slide; Angle; Fade"},
    {19, "Galaxy", nullptr, global, nullptr, 1,
     "tex; time; dimensions; colorScale=f:Color Scale; starCount=f:Star Count; moonPhase=f:Moon Phase; "
     "skyBrightness=f:Sky Brightness; galaxyScale=f:Galaxy Scale; cameraSpeed=f:Camera Speed"},
    {15, "Rings", nullptr, global, nullptr, 0,
     "tex; dimensions; time; ringSize=f:Ring Size; ringCount=n:Ring Count; color=c3:Color", "Ring Size; Ring Count; Color"},

    // ---- Older audio kinds ----
    {46, "Frequency Visualizer", nullptr, global, nullptr, 1,
     "tex; amount=f:Amount; time; dimensions; verticalStart=f:Vertical Start; verticalBarCount=f:Vertical Bars; "
     "horizontalSpacing=f:H Spacing; verticalSpacing=f:V Spacing; audio",
     nullptr, nullptr, MirrorLeftHalf},
    {42, "Dancing Squares", nullptr, global, nullptr, 1, "time; dimensions; audio"},
    {18, "AudioMountains", nullptr, none, nullptr, 1, "audio"},
    {17, "AudioBumper", nullptr, none, nullptr, 1,
     "tex; audio; minColor=c3:Minimum Color; maxColor=c3:Maximum Color; boost=f:Boost", nullptr, nullptr, UpsideDown},
    {16, "AudioWaveform", nullptr, scaledGlobal, "Speed", 1,
     "tex; time; thickness=f:Thickness; lineCount=n:Line Count; amplitude=f:Amplitude; colorShift=f:Color Shift; "
     "glowIntensity=f:Glow Intensity; audio:spectrumList; waveform=audio:waveList",
     "Thickness; Line Count; Amplitude; Speed; Color Shift; Glow Intensity"},
};
// clang-format on

}  // namespace

// Hands out the table in place: the span points at a constant array that lives as long as the
// program, so nothing is copied and callers may keep it. Its length follows from the array, so a
// new row needs no change here. The rows stand in groups, not in id order (176, 175, 167, 165 and
// 169 follow one another), so a search by id must not assume sorting. The third field is null in
// many rows, as are several of the later ones, so a reader of the table has to allow for that.
std::span<const TableKind> generatorTableKinds() { return Kinds; }
