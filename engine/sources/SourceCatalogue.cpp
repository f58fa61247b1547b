/*
 * Builds the list of sources a user can add: cameras, offered generators with their previews, text
 * kinds and a playlist. Entries only describe a source, and none is created here. Each entry is
 * stored under its own id, and generator entries are also put in a second list that shares the
 * same objects. That list is sorted once it is complete, and listeners are notified last, so they
 * find both containers finished.
 */
#include "engine/sources/SourceCatalogue.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofVideoGrabber.h"

// The id is generated per entry, so rebuilding the catalogue gives the same camera or generator a
// different id.
AvailableVideoSource::AvailableVideoSource(std::string name, std::string category, int sourceType)
    : id(generateUUID()),
      name(std::move(name)),
      category(std::move(category)),
      sourceType(sourceType) {}

AvailableVideoSource::~AvailableVideoSource() = default;

AvailableVideoSourceWebcam::AvailableVideoSourceWebcam(std::string name, int deviceId)
    : AvailableVideoSource(std::move(name), "", VideoSource_Webcam), deviceId(deviceId) {}

AvailableVideoSourceFile::AvailableVideoSourceFile(std::string name, std::string path)
    : AvailableVideoSource(std::move(name), "", VideoSource_File), path(std::move(path)) {}

AvailableVideoSourcePlaylist::AvailableVideoSourcePlaylist(std::string name, std::string path)
    : AvailableVideoSourceFile(std::move(name), std::move(path)) {
    // The file constructor has already set the file type, so it is replaced here, which is
    // possible because this field is not const.
    sourceType = VideoSource_Playlist;
}

AvailableVideoSourceShader::AvailableVideoSourceShader(std::string name, std::string category, int shaderSourceType)
    : AvailableVideoSource(std::move(name), std::move(category), VideoSource_Shader),
      shaderSourceType(shaderSourceType) {}

void AvailableVideoSourceShader::preparePreview() {
    // One frame of the generator over a blank input, darkened by half.
    preview = PreviewCache::shared().still(shaderTypeForSourceType(shaderSourceType), PreviewInput::blank(), true);
    previewReady = preview.has();
}

AvailableVideoSourceText::AvailableVideoSourceText(std::string name)
    : AvailableVideoSource(std::move(name), "Text", VideoSource_Text) {}

AvailableVideoSourceTypewriter::AvailableVideoSourceTypewriter(std::string name)
    : AvailableVideoSource(std::move(name), "Text", VideoSource_Typewriter) {}

AvailableVideoSourceScrollingText::AvailableVideoSourceScrollingText(std::string name)
    : AvailableVideoSource(std::move(name), "Text", VideoSource_ScrollingText) {}

std::shared_ptr<ofFbo> makePlaceholderPreview() { return makeShaderPreviewSample(); }

void VideoSourceService::buildCatalogue() {
    catalogue.clear();
    generatorEntries.clear();
    // Reading the id in the same statement as std::move works because the move happens inside the
    // assignment, after the key has been evaluated.
    auto store = [this](std::shared_ptr<AvailableVideoSource> entry) { catalogue[entry->id] = std::move(entry); };

    ofVideoGrabber cameras;
    for (const ofVideoDevice& device : cameras.listDevices())
        store(std::make_shared<AvailableVideoSourceWebcam>(device.deviceName, device.id));

    for (int type : offeredShaderSourceTypes()) {
        auto entry = std::make_shared<AvailableVideoSourceShader>(shaderSourceTypeName(type),
                                                                  shaderSourceTypeCategory(type), type);
        // Both containers hold this one object, so a single preview serves both.
        entry->preparePreview();
        store(entry);
        generatorEntries.push_back(entry);
    }

    store(std::make_shared<AvailableVideoSourceText>("Basic Text"));
    store(std::make_shared<AvailableVideoSourceTypewriter>("Typewriter"));
    store(std::make_shared<AvailableVideoSourceScrollingText>("Scrolling Text"));
    // The clips of the online library join here with the library source kind.
    store(std::make_shared<AvailableVideoSourcePlaylist>("Playlist", ""));

    // Entries are counted per category before sorting, because the comparison needs the final
    // counts and must not change them.
    std::map<std::string, size_t> perCategory;
    for (const auto& entry : generatorEntries) ++perCategory[entry->category];
    std::stable_sort(generatorEntries.begin(), generatorEntries.end(), [&perCategory](const auto& a, const auto& b) {
        const size_t countA = perCategory[a->category];
        const size_t countB = perCategory[b->category];
        // Larger categories come first. With Waves at 5 entries, Noise at 3 and Shapes at 3, the
        // order is Waves, Noise, Shapes. Comparing category names on equal counts keeps Noise and
        // Shapes from mixing, and entry names order each group.
        if (countA != countB) return countA > countB;
        if (a->category != b->category) return a->category < b->category;
        return a->name < b->name;
    });
    catalogueChanged.notify();
}
