#pragma once
// Generators offered as video sources. A ShaderSourceType ("shaderSourceType" in documents) names
// one: the record of the kind it is offered with (engine/shaders/ShaderKind.h) gives its ShaderType
// (whose display name the source carries), the category the catalogue files it under, whether and
// where the catalogue offers it, and how its generator is made.
#include <memory>
#include <span>
#include <string>

#include "engine/shaders/ShaderKind.h"

class Shader;

// The placeholder generator, shown while no generator is chosen; never saved.
inline constexpr int ShaderSourceTypeEmpty = 11;
// The Isofractal generator (ShaderType 91).
inline constexpr int ShaderSourceTypeIsoFract = 39;

// The ShaderType of a source type; 0 ("Select Shader") for a type no record has.
int shaderTypeForSourceType(int shaderSourceType);
// The display name of the type's ShaderType.
std::string shaderSourceTypeName(int shaderSourceType);
// The category of the type; "Unknown" for a type no record has.
std::string shaderSourceTypeCategory(int shaderSourceType);
// The offered types in the catalogue's order of taking them (by each record's order: 49 stands
// between 35 and 36).
std::span<const int> offeredShaderSourceTypes();
bool isOfferedShaderSourceType(int shaderSourceType);

// The source factory: the generator of a type, with a fresh id and default settings (whose
// parameters most kinds register) and its setup run. Empty for a type without a generator.
std::shared_ptr<Shader> makeSourceGenerator(int shaderSourceType);
// How the factory makes a type's generator, for the tables' users and tests.
SourceGeneratorKind sourceGeneratorKind(int shaderSourceType);
