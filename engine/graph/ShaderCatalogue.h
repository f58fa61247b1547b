#pragma once
// Shader kinds by number: the fixed display-name table, the categories of the effect browsers and
// the catalogue entries that ShaderChainerService builds from them once.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The kind of a shader node, 0 to 183; 0 means no shader. Stored in documents as "shaderType".
using ShaderType = int;

inline constexpr ShaderType ShaderTypeNone = 0;
inline constexpr ShaderType ShaderTypeCount = 184;

// Values the graph itself refers to.
inline constexpr ShaderType ShaderTypeHSB = 1;
inline constexpr ShaderType ShaderTypeMirror = 5;
inline constexpr ShaderType ShaderTypeTransform = 6;
inline constexpr ShaderType ShaderTypeFeedback = 7;
inline constexpr ShaderType ShaderTypeLumaMask = 41;
inline constexpr ShaderType ShaderTypeColorMask = 45;
inline constexpr ShaderType ShaderTypeRotate = 75;
inline constexpr ShaderType ShaderTypeBlend = 80;
inline constexpr ShaderType ShaderTypeIsoFract = 91;
inline constexpr ShaderType ShaderTypeDoubleBlur = 101;
inline constexpr ShaderType ShaderTypeBackground = 124;
inline constexpr ShaderType ShaderTypeLighten = 172;
inline constexpr ShaderType ShaderTypeDarken = 173;

// The display name of a type; "Unknown Shader" outside 0..183. Names are not unique.
std::string shaderTypeName(int type);

// Category index of the catalogue lists.
enum ShaderCategory : int {
    ShaderCategory_All = 0,
    ShaderCategory_Basic = 1,
    ShaderCategory_Mix = 2,
    ShaderCategory_Transform = 3,
    ShaderCategory_Filter = 4,
    ShaderCategory_Mask = 5,
    ShaderCategory_Glitch = 6,
};
inline constexpr int ShaderCategoryCount = 7;

class ofFbo;
class ofTexture;

// One catalogue entry; immutable once made.
struct AvailableShader {
    AvailableShader(ShaderType type, std::string name, std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey = {});
    // Renders `preview`: the kind applied to the sample frame, darkened by half (or reads that
    // picture from the preview cache when the sample has a key); left empty for a kind the factory
    // does not make, without a sample or an OpenGL context, or when the kind fails.
    void renderPreview();

    const ShaderType shaderType;
    const std::string name;
    std::shared_ptr<ofTexture> preview;   // 426 x 240 RGBA once rendered; never null
    std::shared_ptr<ofFbo> sampleFrame;   // the picture the kind was applied to (may be shared)
    const std::string sampleKey;          // names the sample in the preview cache; "": never cached
};

// An entry with its preview rendered from `sampleFrame` (when there is one).
std::shared_ptr<AvailableShader> makeAvailableShader(ShaderType type, std::string name,
                                                     std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey = {});

// The picture the shader previews are applied to: one frame of the Octahedron generator at 426 x 240
// (read from the preview cache when it holds it), with the key that names it there; empty without
// an OpenGL context.
struct CataloguePicture;
CataloguePicture shaderPreviewSample();
std::shared_ptr<ofFbo> makeShaderPreviewSample();

// The six category tables, in the order the "all" list joins them: basic, mix, filter, transform,
// mask, glitch. The same tables decide the per-type shader folders made at start-up.
struct ShaderCategoryTable {
    ShaderCategory category;
    std::span<const ShaderType> types;
};
std::span<const ShaderCategoryTable> shaderCategoryTables();

// The catalogue lists, one per category, indexed by ShaderCategory. Building them renders each
// entry's preview (one shared sample frame), so it runs where the engine's context is current.
using AvailableShaderLists = std::array<std::vector<std::shared_ptr<AvailableShader>>, ShaderCategoryCount>;
AvailableShaderLists buildAvailableShaderLists();
