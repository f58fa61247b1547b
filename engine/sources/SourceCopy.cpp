// Copies of sources for pasting.
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/model/Settings.h"
#include "engine/sources/ImageSource.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/TextSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/sources/WebcamSource.h"

// Makes a new source of the same kind through the service's own make functions, then lays the
// original's parameter values, own settings and position over it. The result is null for a null
// original, for a kind without a case below, or when the object is not of the class its type
// announces.
std::shared_ptr<VideoSource> VideoSourceService::makeCopy(const std::shared_ptr<VideoSource>& original) {
    if (!original) return nullptr;
    const std::string id = generateUUID();
    // Passed in place of saved settings, so the new source starts from its defaults until the
    // values are copied below.
    const nlohmann::json nothing(0);
    std::shared_ptr<VideoSource> copy;
    switch (original->type) {
        case VideoSource_Webcam:
            if (auto webcam = std::dynamic_pointer_cast<WebcamSource>(original))
                copy = makeWebcamSource(webcam->sourceName, webcam->webcamSettings->device->intValue, id, nothing, {});
            break;
        case VideoSource_Image:
            if (auto image = std::dynamic_pointer_cast<ImageSource>(original))
                copy = makeImageSource(image->sourceName, image->path, id, nothing, {});
            break;
        case VideoSource_Icon:
            copy = makeIconSource("Icon", id, nothing, {});
            break;
        case VideoSource_Shader:
            if (auto generator = std::dynamic_pointer_cast<ShaderSource>(original))
                copy = makeShaderSource(generator->shaderSourceType, id, nothing, {});
            break;
        case VideoSource_Text:
            if (auto text = std::dynamic_pointer_cast<TextSource>(original)) {
                copy = makeTextSource(text->sourceName, id, nothing, {});
                // Text, size and font are read as one snapshot and applied through the setters,
                // before the general parameter copy further down.
                const DisplayText::TextState state = text->displayText->state();
                auto& copied = *std::static_pointer_cast<TextSource>(copy)->displayText;
                copied.setText(state.text);
                copied.setFontSize(state.fontSize);
                copied.setFont(state.fontName, state.fontPath);
            }
            break;
        default:
            // Movie files and library clips come with their kinds; typewriter and scrolling texts
            // are not copied.
            break;
    }
    if (!copy) return nullptr;
    copyParameterValues(*copy->videoSourceSettings, *original->videoSourceSettings);
    // The node's own settings, where they are not the plain ones: a generator keeps its look.
    auto copySettings = copy->settings();
    auto originalSettings = original->settings();
    // When settings() returns the plain settings object itself, its values were copied above and a
    // second pass is skipped.
    if (copySettings && originalSettings && copySettings != copy->videoSourceSettings) {
        const auto& copied = *copySettings;
        const auto& from = *originalSettings;
        // typeid on these references compares the dynamic classes, so values pass only between
        // settings of the same class.
        if (typeid(copied) == typeid(from)) copyParameterValues(*copySettings, *originalSettings);
    }
    // The copy takes exactly the original's position; a caller that wants them apart has to move
    // it.
    copy->x = original->x.load();
    copy->y = original->y.load();
    return copy;
}
