/*
 * Loads PNG files into GL textures and hands them out by file name as Dear ImGui handles.
 * loadFolder fills the map, and textureNamed goes through imageNamed to textureId; a missing name
 * or an unallocated texture ends as null. The mutex guards the map, not the textures.
 */
#include "engine/tilebrowser/UiImageLibrary.h"

#include <cstdint>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofTexture.h"

void* UiImage::textureId() const {
    if (!texture || !texture->isAllocated()) return nullptr;
    // The GL name is an integer narrower than a pointer on 64-bit systems, hence the widening step
    // before the cast.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(texture->getTextureData().textureID));
}

UiImageLibrary* UiImageLibrary::getInstance() {
    static UiImageLibrary* instance = new UiImageLibrary();
    return instance;
}

std::shared_ptr<UiImage> UiImageLibrary::imageNamed(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = images_.find(name);
    return it == images_.end() ? nullptr : it->second;
}

int UiImageLibrary::loadFolder(const std::string& folder) {
    ofDirectory dir(folder);
    dir.allowExt("png");
    dir.listDir();
    int loaded = 0;
    for (const ofFile& file : dir.getFiles()) {
        if (!file.isFile()) continue;
        ofPixels pixels;
        if (!ofLoadImage(pixels, file.path())) {
            ofLogWarning("UiImageLibrary", "Cannot load interface image %s", file.path().c_str());
            continue;
        }
        auto image = std::make_shared<UiImage>();
        image->name = file.getFileName();
        image->texture = std::make_shared<ofTexture>();
        image->texture->loadData(pixels);
        // Locked only for the insertion, after decoding and upload, so lookups do not wait for
        // those and never see a half-filled image.
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeated file name replaces the entry; holders of the old image keep it alive through
        // their own reference.
        images_[image->name] = image;
        ++loaded;
    }
    return loaded;
}

void* UiImageLibrary::textureNamed(const std::string& name) {
    auto image = getInstance()->imageNamed(name);
    return image ? image->textureId() : nullptr;
}
