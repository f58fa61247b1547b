#pragma once
// The catalogue of the effect browsers: its entries, which ShaderChainerService builds once from
// the kinds' records (their names and categories, engine/shaders/ShaderKind.h).
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/shaders/CataloguePreviewStill.h"
#include "engine/shaders/ShaderKind.h"

class ofFbo;

// One catalogue entry; immutable once made.
struct AvailableShader {
    AvailableShader(ShaderType type, std::string name, std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey = {});
    // Renders `preview`: the kind applied to the sample frame, darkened by half (or finds that
    // picture in the preview cache when the sample has a key); left empty for a kind the factory
    // does not make, without a sample or an OpenGL context, or when the kind fails.
    void renderPreview();

    const ShaderType shaderType;
    const std::string name;
    CataloguePreviewStill preview;        // 426 x 240 RGBA once rendered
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

// The catalogue lists, one per category, indexed by ShaderCategory. Building them renders each
// entry's preview (one shared sample frame), so it runs where the engine's context is current.
using AvailableShaderLists = std::array<std::vector<std::shared_ptr<AvailableShader>>, ShaderCategoryCount>;
AvailableShaderLists buildAvailableShaderLists();
