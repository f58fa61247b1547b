/*
 * Reads a folder of pictures into frame buffers and hands them out as a list, as names or one by
 * name. The three lookups go through ensureLoaded, so the first one runs load and later ones reuse
 * the list; files added after that are not noticed. Callers receive shared pointers, so they all
 * draw with the same buffers.
 */
#include "engine/shaders/effects/TextureLibrary.h"

#include <algorithm>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofImage.h"

Texture::Texture(std::string name, std::string path) : name(std::move(name)), path(std::move(path)) {
    ofImage image;
    // The member is named through this because the parameter of the same name has been moved from.
    // After a failed load the entry still joins the list, so users of fbo must check that it is
    // allocated.
    if (!image.load(this->path) || image.getWidth() <= 0.0f || image.getHeight() <= 0.0f) return;
    fbo.allocate(static_cast<int>(image.getWidth()), static_cast<int>(image.getHeight()), GL_RGBA);
    fbo.getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    fbo.begin();
    image.draw(0, 0);
    fbo.end();
}

TextureLibrary* TextureLibrary::getInstance() {
    // Never deleted, so its frame buffers are not released during static destruction.
    static TextureLibrary* instance = new TextureLibrary();
    return instance;
}

void TextureLibrary::ensureLoaded() {
    if (!loaded) load();
}

void TextureLibrary::load() {
    ofDirectory directory("shaders/textures");
    directory.listDir();
    std::vector<std::shared_ptr<Texture>> loadedList;
    for (size_t i = 0; i < directory.size(); ++i) {
        const ofFile& file = directory.getFile(i);
        if (!file.isFile()) continue;
        std::string name = directory.getName(i);
        // Cuts four characters whatever they are: "leaf.jpeg" becomes "leaf.".
        if (name.size() >= 4) name.resize(name.size() - 4);
        loadedList.push_back(std::make_shared<Texture>(std::move(name), directory.getPath(i)));
    }
    // Files such as bark.png and bark.jpg share a name, and std::sort leaves their order open;
    // textureNamed returns whichever comes first.
    std::sort(loadedList.begin(), loadedList.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    loaded = true;
    list = std::move(loadedList);
}

std::vector<std::shared_ptr<Texture>> TextureLibrary::textures() {
    ensureLoaded();
    return list;
}

std::vector<std::string> TextureLibrary::textureNames() {
    ensureLoaded();
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const auto& texture : list) names.push_back(texture->name);
    return names;
}

std::shared_ptr<Texture> TextureLibrary::textureNamed(const std::string& name) {
    ensureLoaded();
    for (const auto& texture : list)
        if (texture->name == name) {
            // Loaded once for all: what is drawn with it now still comes from its file.
            ofkit::noteFileRead(texture->path);
            return texture;
        }
    return nullptr;
}
