/*
 * Turns two list indexes and a switch into a picture and copies it over the output frame.
 * refreshIcon reads the parameters and hands the icon and the fill to ImageTexture, which renders
 * them into its own square buffer; renderFrame then allocates the output and copies that buffer
 * in. From there update only repeats the copy, so a changed parameter does not alter the picture
 * until refreshIcon runs again. setup fills the texture names before refreshIcon, because the
 * texture index is resolved through them.
 */
#include "engine/sources/IconSource.h"

#include <nlohmann/json.hpp>

#include "engine/persistence/IconLibrary.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/Pickers.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"

namespace {

// The entry of a list at a parameter's int value; empty outside the list.
template <class T>
T entryAt(const std::vector<T>& list, const Parameter& index) {
    // The sign is tested before the cast, since a negative int would become a huge size_t. With
    // three entries, 0 to 2 return an element, while -1 and 3 return T(): a null pointer for
    // icons, an empty string for names.
    const int i = index.intValue;
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return T();
    return list[static_cast<size_t>(i)];
}

}  // namespace

// The upper bound of 1000 is not tied to the length of either list, so an index has to pass
// through entryAt before use.
IconSourceSettings::IconSourceSettings(const std::string& sourceId, const nlohmann::json& config)
    : VideoSourceSettings(sourceId, config),
      icon(std::make_shared<Parameter>("icon", 0.0f, 0.0f, 1000.0f)),
      texture(std::make_shared<Parameter>("texture", 0.0f, 0.0f, 1000.0f)),
      enableTexture(std::make_shared<Parameter>("Enable Texture", 0.0f, 0.0f, 1.0f)) {
    parameters = {icon, texture, enableTexture};
}

// Stores the icon and allocates the buffer without loading the picture; that waits for loadIcon,
// normally through setIcon.
ImageTexture::ImageTexture(std::shared_ptr<Icon> icon) : frameBuffer(std::make_shared<ofFbo>()), icon(std::move(icon)) {
    maskShader.load("shaders/Mask");
    frameBuffer->allocate(Size, Size, GL_RGBA);
}

void ImageTexture::loadIcon() {
    frameBuffer->allocate(Size, Size, GL_RGBA);
    // Clearing first leaves the image unallocated when the icon is null or its file is missing, so
    // the renderers draw nothing instead of the previous icon.
    image.clear();
    if (icon && isRegularFile(icon->path)) image.load(icon->path);
    if (image.isAllocated()) image.getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    frameBuffer->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
}

void ImageTexture::setIcon(std::shared_ptr<Icon> newIcon) {
    icon = std::move(newIcon);
    loadIcon();
    // This pass still uses the fill set earlier; refreshIcon calls setTexture next, which renders
    // again with the current one.
    render();
}

void ImageTexture::setTexture(std::shared_ptr<Texture> newTexture) {
    texture = std::move(newTexture);
    render();
}

void ImageTexture::render() {
    if (texture) {
        renderMasked();
        return;
    }
    frameBuffer->begin();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    // Drawn to the full square whatever the file's proportions: a 200 x 100 icon is stretched to
    // 500 x 500.
    if (image.isAllocated()) image.draw(0, 0, Size, Size);
    frameBuffer->end();
}

void ImageTexture::renderMasked() {
    frameBuffer->begin();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    if (image.isAllocated() && texture) {
        ofSetColor(255);
        maskShader.begin();
        // Both fill inputs share texture unit 4 and the mask sits on unit 8, so binding one does
        // not displace the other.
        maskShader.setUniformTexture("tex", texture->fbo.getTexture(), 4);
        maskShader.setUniformTexture("tex2", texture->fbo.getTexture(), 4);
        maskShader.setUniformTexture("maskTex", image.getTexture(), 8);
        maskShader.setUniform1f("blend", 1.0f);
        image.getTexture().draw(0, 0, Size, Size);
        maskShader.end();
    }
    frameBuffer->end();
}

IconSource::IconSource(std::string id, std::string name)
    : VideoSource(std::move(id), std::move(name), VideoSource_Icon),
      iconSettings(std::make_shared<IconSourceSettings>(sourceId, nlohmann::json(0))) {
    const std::vector<std::shared_ptr<Icon>> icons = IconLibrary::getInstance()->icons;
    imageTexture = std::make_shared<ImageTexture>(icons.empty() ? nullptr : icons.front());
    // The base pointer and iconSettings are the same object, so a change made through either is
    // seen by both.
    videoSourceSettings = iconSettings;
}

IconSource::~IconSource() = default;

void IconSource::setup() {
    iconSettings->textureNames = TextureLibrary::getInstance()->textureNames();
    renderFrame();
    refreshIcon();
}

void IconSource::refreshIcon() {
    const std::vector<std::shared_ptr<Icon>> icons = IconLibrary::getInstance()->icons;
    imageTexture->setIcon(entryAt(icons, *iconSettings->icon));
    std::shared_ptr<Texture> fill;
    if (iconSettings->enableTexture->boolValue) {
        const std::string name = entryAt(iconSettings->textureNames, *iconSettings->texture);
        if (!name.empty()) fill = TextureLibrary::getInstance()->textureNamed(name);
    }
    imageTexture->setTexture(fill);
    renderFrame();
}

void IconSource::renderFrame() {
    const auto [width, height] = outputPixelSize();
    outputFbo->allocate(width, height, GL_RGBA);
    outputFbo->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    drawPicture();
}

void IconSource::drawPicture() {
    if (!outputFbo->isAllocated()) return;
    outputFbo->begin();
    // Without this clear, the transparent parts of the picture would keep showing the frame of the
    // tick before.
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    imageTexture->frameBuffer->draw(0, 0, outputFbo->getWidth(), outputFbo->getHeight());
    outputFbo->end();
}

void IconSource::update() { drawPicture(); }

nlohmann::json IconSource::serialize() {
    const auto [px, py] = savedPosition();
    return {{"videoSourceType", static_cast<int>(VideoSource_Icon)},
            {"id", sourceId},
            {"sourceName", sourceName},
            {"settings", iconSettings->serialize()},
            {"x", px},
            {"y", py}};
}

void IconSource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) return;
    // The id, name and position written by serialize are not read here. Restored parameters reach
    // the picture at the next refreshIcon, which setup calls.
    iconSettings->deserialize(memberOrNull(j, "settings").get<nlohmann::json::object_t>());
}

void IconSource::drawSettings() {
    bool changed = CommonViews::IconPicker(iconSettings->icon);
    // `|=` evaluates its right side even when `changed` is already true; with a short-circuit `||`
    // the later widgets would vanish for the frame in which an earlier one changed.
    changed |= CommonViews::Checkbox(iconSettings->enableTexture);
    if (iconSettings->enableTexture->boolValue) changed |= CommonViews::TexturePicker(iconSettings->texture);
    if (changed) refreshIcon();
}
