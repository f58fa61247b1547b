/*
 * Loads a picture once and redraws it on each update under the current placement parameters, so a
 * moved slider shows without reloading the file. setup loads, allocates the output and ends by
 * calling update; update goes back to setup when the output size no longer matches. placement
 * works out the rectangle from the size the file had before any reduction, and update mirrors the
 * result if asked. A path restored by deserialize is loaded by the next setup.
 */
#include "engine/sources/ImageSource.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofPictureBounds.h"

ImageSource::ImageSource(std::string id, std::string name, std::string path)
    : VideoSource(std::move(id), std::move(name), VideoSource_Image),
      path(std::move(path)),
      mode(std::make_shared<Parameter>("Mode", 0.0f, 0.0f, 1.0f, ParameterType::int_)),
      scale(std::make_shared<Parameter>("Scale", 1.0f, 0.0f, 5.0f)),
      translateX(std::make_shared<Parameter>("X", 0.0f, 0.0f, 1.0f)),
      translateY(std::make_shared<Parameter>("Y", 0.0f, 0.0f, 1.0f)),
      center(std::make_shared<Parameter>("Center", ParameterType::bool_)),
      verticalFlip(std::make_shared<Parameter>("Vertical Flip", 0.0f, 0.0f, 1.0f, ParameterType::bool_)),
      horizontalFlip(std::make_shared<Parameter>("Horizontal Flip", 0.0f, 0.0f, 1.0f, ParameterType::bool_)) {
    mode->setOptions({PlacementModeNames.begin(), PlacementModeNames.end()});
}

ImageSource::~ImageSource() = default;

void ImageSource::setup() {
    // Cleared first so that a path which no longer names a regular file leaves no earlier picture
    // behind.
    image.clear();
    if (isRegularFile(path)) image.load(path);
    // The picture is placed at its own size; what is kept of it, within the frame budget.
    pictureWidth = image.getWidth();
    pictureHeight = image.getHeight();
    const ofkit::PictureSize kept = ofkit::boundedFrameSize(int(pictureWidth), int(pictureHeight));
    // Only the stored pixels shrink; pictureWidth and pictureHeight were taken beforehand. If an
    // 8000 x 4000 file were kept at 4000 x 2000, it would still be placed as 8000 x 4000, losing
    // detail but not changing size on screen.
    if (float(kept.width) != pictureWidth || float(kept.height) != pictureHeight) image.resize(kept.width, kept.height);
    const auto [width, height] = outputPixelSize();
    outputFbo->allocate(width, height, GL_RGBA);
    // Must follow the allocation: update returns to setup while the sizes differ, so without a
    // matching frame the two would call each other endlessly.
    update();
}

// Divides by ih and fh and, in two modes, by the picture's aspect ratio, so the sizes must be
// above zero; update checks this before calling.
ofRectangle ImageSource::placement(float iw, float ih, float fw, float fh) const {
    const float a = iw / ih;
    const float frameAspect = fw / fh;
    switch (mode->intValue.load()) {
        case PlacementFill:
            return {0.0f, 0.0f, fw, fh};
        case PlacementFit:
            // Keeps the whole picture visible. A 400 x 200 picture (ratio 2) in a 1920 x 1080
            // frame (about 1.78) takes the full width and becomes 1920 x 960. It starts at the top
            // left corner, so the 120 rows left over are at the bottom.
            return a > frameAspect ? ofRectangle(0.0f, 0.0f, fw, fw / a) : ofRectangle(0.0f, 0.0f, a * fh, fh);
        case PlacementFillAspect:
            // The opposite choice covers the whole frame: the same 400 x 200 picture becomes 2160
            // x 1080, and the 240 columns beyond the right edge are cut off.
            return a > frameAspect ? ofRectangle(0.0f, 0.0f, a * fh, fh) : ofRectangle(0.0f, 0.0f, fw, fw / a);
        // Also catches a mode value outside the named ones, since deserialize stores the number
        // unchecked. At scale 2 a 400 x 200 picture is 800 x 400; centred in 1920 x 1080 it starts
        // at (560, 340). Otherwise X 0.25 and Y 0.5 put its corner at (480, 540). Centring
        // overrides both.
        default: {
            const float w = scale->value * iw;
            const float h = scale->value * ih;
            if (center->boolValue) return {(fw - w) / 2.0f, (fh - h) / 2.0f, w, h};
            return {translateX->value * fw, translateY->value * fh, w, h};
        }
    }
}

void ImageSource::update() {
    if (!matchesOutputSize(*outputFbo)) {
        // setup draws through its own call of update, so nothing is left to do here afterwards.
        setup();
        return;
    }
    const float fw = outputFbo->getWidth();
    const float fh = outputFbo->getHeight();
    outputFbo->begin();
    ofClear(0, 0, 0, 255);
    const float iw = pictureWidth;
    const float ih = pictureHeight;
    // A picture that could not be read has no size: the frame stays black.
    if (iw > 0.0f && ih > 0.0f && fw > 0.0f && fh > 0.0f) {
        const ofRectangle place = placement(iw, ih, fw, fh);
        ofPushMatrix();
        if (verticalFlip->boolValue) {
            // Translating and then scaling by -1 maps y to fh - y, which mirrors about the middle
            // of the frame rather than of the picture. In a 1080 high frame, a picture from 100 to
            // 300 appears from 780 to 980. The horizontal flip does the same with x.
            ofTranslate(0.0f, fh, 0.0f);
            ofScale(1.0f, -1.0f, 1.0f);
        }
        if (horizontalFlip->boolValue) {
            ofTranslate(fw, 0.0f, 0.0f);
            ofScale(-1.0f, 1.0f, 1.0f);
        }
        // White keeps a colour left over from earlier drawing from tinting the picture.
        ofSetColor(255);
        image.draw(place.x, place.y, place.width, place.height);
        ofPopMatrix();
    }
    outputFbo->end();
}

nlohmann::json ImageSource::serialize() {
    const auto [px, py] = savedPosition();
    return {{"path", path},
            {"id", sourceId},
            {"sourceName", sourceName},
            {"videoSourceType", static_cast<int>(VideoSource_Image)},
            {"settings", videoSourceSettings->serialize()},
            {"mode", mode->intValue.load()},
            {"scale", scale->value.load()},
            {"translateX", translateX->value.load()},
            {"translateY", translateY->value.load()},
            {"center", center->boolValue.load()},
            {"verticalFlip", verticalFlip->boolValue.load()},
            {"horizontalFlip", horizontalFlip->boolValue.load()},
            {"x", px},
            {"y", py}};
}

void ImageSource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) {
        logFormatted("Error hydrating ImageSource from json");
        return;
    }
    path = memberOrNull(j, "path").get<std::string>();
    VideoSourceService::getInstance()->startAccessingPath(path);
    sourceId = memberOrNull(j, "id").get<std::string>();
    sourceName = memberOrNull(j, "sourceName").get<std::string>();
    // From here on a missing key leaves the parameter at its current value, which for a new source
    // is the constructor's default.
    if (auto it = j.find("settings"); it != j.end()) videoSourceSettings->deserialize(*it);
    if (auto it = j.find("mode"); it != j.end()) mode->intValue = it->get<int>();
    if (auto it = j.find("scale"); it != j.end()) readFinite(*it, scale->value);
    if (auto it = j.find("translateX"); it != j.end()) readFinite(*it, translateX->value);
    if (auto it = j.find("translateY"); it != j.end()) readFinite(*it, translateY->value);
    if (auto it = j.find("center"); it != j.end()) center->boolValue = it->get<bool>();
    if (auto it = j.find("verticalFlip"); it != j.end()) verticalFlip->boolValue = it->get<bool>();
    if (auto it = j.find("horizontalFlip"); it != j.end()) horizontalFlip->boolValue = it->get<bool>();
    restoreLayoutPosition(j);
}

void ImageSource::drawSettings() {
    if (outputFbo->isAllocated()) {
        const auto texture = static_cast<std::uintptr_t>(outputFbo->getTexture().getId());
        // The preview has a fixed size, so an output frame that is not 16:9 looks stretched here,
        // though not in the output.
        ImGui::Image(reinterpret_cast<ImTextureID>(texture), ImVec2(256, 144));
    }
    CommonViews::ParameterSlider(scale, nullptr);
    CommonViews::Position2D("Position", sourceId, translateX, translateY, nullptr, nullptr, 0.5625f);
    CommonViews::Checkbox(verticalFlip);
    CommonViews::Checkbox(horizontalFlip);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 5.0f);
    CommonViews::Checkbox(center);
    CommonViews::LabeledDropdown(mode, mode->getOptions(), 200.0f);
}
