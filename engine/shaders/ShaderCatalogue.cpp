/*
 * Builds the lists of available shaders, by category and all together, giving each entry a still
 * of its shader applied to one common sample picture. The sample is drawn first, from a blank
 * input, and it and the stills come from the shared preview cache.
 */
#include "engine/shaders/ShaderCatalogue.h"

#include "engine/shaders/CataloguePreview.h"
#include "engine/shaders/PreviewCache.h"
#include "platform/kit/ofFbo.h"

namespace {

constexpr ShaderType OctahedronShaderType = 29;

}  // namespace

AvailableShader::AvailableShader(ShaderType type, std::string name, std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey)
    : shaderType(type),
      name(std::move(name)),
      sampleFrame(std::move(sampleFrame)),
      sampleKey(std::move(sampleKey)) {}

void AvailableShader::renderPreview() {
    // Without a sample the preview stays as it was, and the entry is still made and listed.
    if (!sampleFrame) return;
    preview = PreviewCache::shared().still(shaderType, {sampleFrame, "sample", sampleKey}, true);
}

std::shared_ptr<AvailableShader> makeAvailableShader(ShaderType type, std::string name,
                                                     std::shared_ptr<ofFbo> sampleFrame, std::string sampleKey) {
    auto entry = std::make_shared<AvailableShader>(type, std::move(name), std::move(sampleFrame), std::move(sampleKey));
    entry->renderPreview();
    return entry;
}

CataloguePicture shaderPreviewSample() {
    return PreviewCache::shared().preview(OctahedronShaderType, PreviewInput::blank(), false, true);
}

std::shared_ptr<ofFbo> makeShaderPreviewSample() { return shaderPreviewSample().frame; }

AvailableShaderLists buildAvailableShaderLists() {
    AvailableShaderLists lists;
    // Every entry is applied to the same picture, which no preview changes.
    const auto sample = shaderPreviewSample();
    for (const auto& table : shaderCategoryTables()) {
        for (ShaderType type : table.types) {
            auto entry = makeAvailableShader(type, shaderTypeName(type), sample.frame, sample.key);
            lists[table.category].push_back(entry);
            // Both lists share one object, so rendering its preview again shows in both. A type
            // found in two tables gets two entries and appears twice here.
            lists[ShaderCategory_All].push_back(entry);
        }
    }
    return lists;
}
