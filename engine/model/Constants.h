#pragma once
// Names and tables shared by the engine's services: configuration and strand-file keys, layout
// keys, the node palette, the blend-mode names, the output resolution presets and the web
// service's address. Values only; nothing here changes at run time.
#include <array>
#include <string>

// Keys of the configuration document and of strand files.
inline const std::string MidiJsonKey = "midi";
inline const std::string MidiSmoothingJsonKey = "midiSmoothing";
inline const std::string OscJsonKey = "osc";
inline const std::string ShadersJsonKey = "shaders";
inline const std::string SourcesJsonKey = "sources";
inline const std::string ConnectionsJsonKey = "connections";
inline const std::string LayoutJsonKey = "layout";
inline const std::string StrandsJsonKey = "strands";
inline const std::string ParametersJsonKey = "parameters";
inline const std::string AudioJsonKey = "audio";
inline const std::string WorkspaceJsonKey = "workspace";
inline const std::string ConfigTypeJsonKey = "configType";
inline const std::string FullConfigType = "full";
inline const std::string StrandConfigType = "strand";
inline const std::string PreviewJsonKey = "preview";
inline const std::string ResolutionJsonKey = "resolution";

// Keys of the favourites inside the parameters section.
inline const std::string FavoriteParametersJsonKey = "favoriteParameters";
inline const std::string FavoriteShadersJsonKey = "favoriteShaders";
inline const std::string FavoriteSourcesJsonKey = "favoriteSources";
inline const std::string StageShadersJsonKey = "stageShaders";

// Keys of the layout section.
inline const std::string ShowAudioSettingsJsonKey = "showAudioSettings";
inline const std::string LibraryPathJsonKey = "libraryPath";
inline const std::string ColorHistoryJsonKey = "colorHistory";
inline const std::string MidiEnabledJsonKey = "midiEnabled";
inline const std::string OscillationEnabledJsonKey = "oscillationEnabled";
inline const std::string StageModeEnabledJsonKey = "stageModeEnabled";
inline const std::string PortraitJsonKey = "portrait";
inline const std::string AllParametersInStageModeJsonKey = "allParametersInStageMode";
inline const std::string HelpEnabledJsonKey = "helpEnabled";
inline const std::string WelcomeScreenEnabledJsonKey = "welcomeScreenEnabled";
inline const std::string AbletonBPMEnabledJsonKey = "abletonBPMEnabled";
inline const std::string OutputWindowUpdatesAutomaticallyJsonKey = "OutputWindowUpdatesAutomatically";
inline const std::string ActionBarExpandedJsonKey = "actionBarExpanded";
inline const std::string FlowEnabledJsonKey = "flowEnabled";

// The node colour palette: RGBA, components 0..1.
inline constexpr std::array<std::array<float, 4>, 8> NodeColorPalette = {{
    {22 / 255.0f, 160 / 255.0f, 133 / 255.0f, 1.0f},
    {39 / 255.0f, 174 / 255.0f, 96 / 255.0f, 1.0f},
    {41 / 255.0f, 128 / 255.0f, 185 / 255.0f, 1.0f},
    {142 / 255.0f, 68 / 255.0f, 173 / 255.0f, 1.0f},
    {44 / 255.0f, 62 / 255.0f, 80 / 255.0f, 1.0f},
    {243 / 255.0f, 156 / 255.0f, 18 / 255.0f, 1.0f},
    {211 / 255.0f, 84 / 255.0f, 0 / 255.0f, 1.0f},
    {192 / 255.0f, 57 / 255.0f, 43 / 255.0f, 1.0f},
}};

// Blend modes in the order of the "Mode" parameter's choices.
inline const std::array<std::string, 14> BlendModeNames = {
    "Mix",     "Multiply",   "Screen",     "Darken",     "Lighten",      "Difference", "Exclusion",
    "Overlay", "Hard Light", "Soft Light", "Color Dodge", "Linear Dodge", "Burn",       "Linear Burn"};

// Where a picture goes in its frame: the "Mode" choices of image sources and of transform blocks,
// by value, and their labels in the same order. Any other value places as Standard.
enum PlacementMode : int { PlacementStandard = 0, PlacementFill = 1, PlacementFit = 2, PlacementFillAspect = 3 };
inline const std::array<std::string, 4> PlacementModeNames = {"Standard", "Fill", "Fit", "Fill + Aspect"};

// The choices of the match and mask kinds, by int value.
inline const std::array<std::string, 4> MatchMetricNames = {"RGB Distance", "Luminance", "Hue", "Saturation"};
inline const std::array<std::string, 3> MaskSourceModeNames = {"Luma", "Color Key", "Match Blend"};
inline const std::array<std::string, 2> MaskOutputModeNames = {"Mask", "Blend"};
inline const std::array<std::string, 5> LumaMetricNames = {"Brightness", "Saturation", "Red", "Green", "Blue"};
inline const std::array<std::string, 4> ColorKeyMetricNames = {"YUV Chroma", "RGB", "Hue", "Saturation"};
inline const std::array<std::string, 4> MaskMatchMetricNames = {"RGB Distance", "Luminance", "Hue", "Saturation"};
inline const std::array<std::string, 3> MaskSourceNames = {"Input A", "Input B", "Transparent"};

// Output resolution presets, by index; the engine starts at preset 3.
struct ResolutionPreset {
    const char* name;
    float width;
    float height;
};
inline constexpr std::array<ResolutionPreset, 7> ResolutionPresets = {{
    {"240p", 426, 240},
    {"360p", 640, 360},
    {"480p", 854, 480},
    {"720p", 1280, 720},
    {"1080p", 1920, 1080},
    {"1440p", 2560, 1440},
    {"4k", 3840, 2160},
}};
inline constexpr int DefaultResolutionPreset = 3;

// The base URLs of the clip library and the community service: the "webServices" section of
// the configuration, each overridden by its environment variable when that is set and not empty.
inline const std::string WebServicesJsonKey = "webServices";
inline const std::string LibraryUrlJsonKey = "libraryUrl";
inline const std::string CommunityUrlJsonKey = "communityUrl";
// The community's public web pages, where a shared strand's link points ("<base>/strands/<slug>").
inline const std::string CommunityWebUrlJsonKey = "communityWebUrl";
inline const char* const LibraryUrlEnvironmentVariable = "VELORAN_LIBRARY_URL";
inline const char* const CommunityUrlEnvironmentVariable = "VELORAN_COMMUNITY_URL";
inline const char* const CommunityWebUrlEnvironmentVariable = "VELORAN_COMMUNITY_WEB_URL";
