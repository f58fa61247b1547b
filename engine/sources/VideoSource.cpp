/*
 * Implements what the source kinds share: a default node with an output frame, an aspect-true
 * preview, a once-built chain of optional effects and the canvas position. The position has two
 * homes, the in-engine layout record and the atomics x and y, and the record wins when it exists.
 * The free functions below serve the kinds with the output size, a file check and a JSON member
 * lookup.
 */
#include "engine/sources/VideoSource.h"

#include <filesystem>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/model/Settings.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/OptionalSourceShaders.h"
#include "engine/tilebrowser/UiLayoutState.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofUtils.h"

// sourceId is declared before videoSourceSettings, so it already holds the id when the settings
// are built from it; the parameter has been moved from by then.
VideoSource::VideoSource(std::string id, std::string name, VideoSourceType type)
    : sourceId(std::move(id)),
      sourceName(std::move(name)),
      videoSourceSettings(std::make_shared<VideoSourceSettings>(sourceId, nlohmann::json(0))),
      type(type),
      outputFbo(std::make_shared<ofFbo>()) {}

VideoSource::~VideoSource() = default;

std::shared_ptr<Settings> VideoSource::settings() { return videoSourceSettings; }

void VideoSource::drawOptionalSettings() { drawSourceOptionalSettings(optionalShaders); }

nlohmann::json VideoSource::serialize() { return nlohmann::json(0); }

void VideoSource::drawPreviewSized(float width, float height) {
    if (!outputFbo || !outputFbo->isAllocated() || !outputFbo->getTexture().isAllocated()) return;
    const float w = outputFbo->getWidth();
    const float h = outputFbo->getHeight();
    if (w <= 0.0f || h <= 0.0f || width <= 0.0f || height <= 0.0f) return;
    const float aspect = w / h;
    // The wider shape is limited by the width, the other by the height. A 1920x1080 frame in a
    // 200x200 box is drawn 200x112.5, and the centring below moves it down by 43.75.
    ImVec2 drawn = aspect > width / height ? ImVec2(width, width / aspect) : ImVec2(height * aspect, height);
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const ImVec2 topLeft(cursor.x + (width - drawn.x) * 0.5f, cursor.y + (height - drawn.y) * 0.5f);
    const auto texture = static_cast<std::uintptr_t>(outputFbo->getTexture().getId());
    ImGui::GetWindowDrawList()->AddImageRounded(reinterpret_cast<ImTextureID>(texture), topLeft,
                                                ImVec2(topLeft.x + drawn.x, topLeft.y + drawn.y), ImVec2(0, 0),
                                                ImVec2(1, 1), IM_COL32(255, 255, 255, 255), 8.0f);
}

void VideoSource::createOptionalShaders() {
    // setup() runs again on every output-size change, but a chain that exists is kept along with
    // its settings.
    if (!optionalShaders.empty()) return;
    createSourceOptionalShaders(optionalShaders);
}

void VideoSource::applyOptionalShaders() { runSourceOptionalShaders(optionalShaders, outputFbo); }

std::pair<float, float> VideoSource::savedPosition() const {
    if (auto layout = UiLayoutState::getInstance()->nodeLayoutForId(sourceId)) return {layout->x, layout->y};
    return {x.load(), y.load()};
}

void VideoSource::restoreLayoutPosition(const nlohmann::json& j) const {
    auto layout = UiLayoutState::getInstance()->nodeLayoutForId(sourceId);
    if (!layout || !j.is_object()) return;
    // A number that does not fit a finite float leaves the coordinate as it was.
    if (auto it = j.find("x"); it != j.end() && it->is_number()) layout->x = finiteFloat(*it).value_or(layout->x);
    if (auto it = j.find("y"); it != j.end() && it->is_number()) layout->y = finiteFloat(*it).value_or(layout->y);
}

std::pair<int, int> outputPixelSize() {
    const auto [width, height] = LayoutStateService::getInstance()->outputSize();
    return {static_cast<int>(width), static_cast<int>(height)};
}

bool matchesOutputSize(const ofFbo& fbo) {
    const auto [width, height] = outputPixelSize();
    return fbo.isAllocated() && static_cast<int>(fbo.getWidth()) == width && static_cast<int>(fbo.getHeight()) == height;
}

bool isRegularFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    return std::filesystem::is_regular_file(ofToDataPath(path, true), error);
}

const nlohmann::json& memberOrNull(const nlohmann::json& object, const std::string& key) {
    // The function returns a reference, so the null value has to outlive the call.
    static const nlohmann::json null;
    if (!object.is_object()) return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}
