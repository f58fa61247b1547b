#pragma once
// Generators offered as video sources. A ShaderSourceType (0 to 98, "shaderSourceType" in
// documents) names one: the fixed table gives its ShaderType (whose display name the source
// carries), the category the catalogue files it under and how its generator is made. 90 of the
// 99 values are offered by the catalogue, in a fixed order.
#include <memory>
#include <span>
#include <string>

class Shader;

inline constexpr int ShaderSourceTypeCount = 99;
// The placeholder generator, shown while no generator is chosen; never saved.
inline constexpr int ShaderSourceTypeEmpty = 11;
// The Isofractal generator (ShaderType 91).
inline constexpr int ShaderSourceTypeIsoFract = 39;

// The ShaderType of a source type; 0 ("Select Shader") outside 0..98.
int shaderTypeForSourceType(int shaderSourceType);
// The display name of the type's ShaderType.
std::string shaderSourceTypeName(int shaderSourceType);
// The category of the type; "Unknown" outside 0..98.
std::string shaderSourceTypeCategory(int shaderSourceType);
// The 90 offered types in the catalogue's order of taking them (49 stands between 35 and 36).
std::span<const int> offeredShaderSourceTypes();
bool isOfferedShaderSourceType(int shaderSourceType);

// The source factory: the generator of a type, with a fresh id and default settings (whose
// parameters most kinds register) and its setup run. Empty for 27, 45, 76 and values outside
// 0..98, and for a kind whose classes are not built yet.
std::shared_ptr<Shader> makeSourceGenerator(int shaderSourceType);
// How the factory makes a type's generator, for the tables' users and tests.
enum class SourceGeneratorKind {
    none,        // no generator
    empty,       // the placeholder generator
    graph,       // the graph's shader factory makes it for the type's ShaderType
    ownName,     // as graph, but its settings carry a name of the source factory's own
};
SourceGeneratorKind sourceGeneratorKind(int shaderSourceType);
