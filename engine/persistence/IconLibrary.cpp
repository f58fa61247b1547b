/*
 * Scans a folder of category folders and turns each file found into an icon with a small preview,
 * drawn at once through one shared shader. The shader must be loaded before the scan, since
 * constructing an icon already draws with it. All of this needs a current GL context.
 */
#include "engine/persistence/IconLibrary.h"

#include <algorithm>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofShader.h"

Icon::Icon(std::string name, std::string path, std::string previewPath, std::string category, const ofShader* shader)
    : name(std::move(name)), path(std::move(path)), previewPath(std::move(previewPath)), category(std::move(category)) {
    // Without a shader argument this may create the whole catalogue first, since getInstance sets
    // it up on first use.
    renderPreview(shader ? *shader : *IconLibrary::getInstance()->shader);
}

void Icon::renderPreview(const ofShader& shader) {
    ofImage image;
    image.load(previewPath);
    previewFbo.allocate(100, 100, GL_RGBA);
    previewFbo.begin();
    shader.begin();
    shader.setUniformTexture("tex", image.getTexture(), 4);
    shader.setUniform4f("color", 1.0f, 1.0f, 1.0f, 1.0f);
    shader.setUniform1f("colorMix", 1.0f);
    if (image.isAllocated()) image.draw(0, 0, 100, 100);
    shader.end();
    previewFbo.end();
}

IconLibrary* IconLibrary::getInstance() {
    static IconLibrary* instance = nullptr;
    // The pointer is assigned before set-up, so a nested call returns the instance instead of
    // starting again.
    if (!instance) {
        // The instance exists before set-up runs, so icons made during set-up find its shader.
        instance = new IconLibrary();
        instance->setup();
    }
    return instance;
}

IconLibrary::IconLibrary() : shader(std::make_shared<ofShader>()) {}

void IconLibrary::setup() {
    shader->load("shaders/SolidColor");
    loadIcons();
}

void IconLibrary::loadIcons() {
    std::vector<std::shared_ptr<Icon>> found;
    ofDirectory images("images");
    images.listDir();
    for (const ofFile& entry : images.getFiles()) {
        if (!entry.isDirectory()) continue;
        const std::string category = entry.getFileName();
        std::string folder = entry.path();
        if (folder.back() != '/') folder += '/';
        ofDirectory categoryFolder(folder);
        categoryFolder.listDir();
        for (const ofFile& file : categoryFolder.getFiles()) {
            // This also passes over the "previews" subfolder, so preview pictures do not become
            // icons themselves.
            if (!file.isFile()) continue;
            const std::string name = file.getFileName();
            found.push_back(
                std::make_shared<Icon>(name, file.path(), folder + "previews/" + name, category, shader.get()));
        }
    }
    // Icons are picked by position, so the order must not depend on the listing across categories;
    // files of the same name in two categories keep the order they were found in.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    // The list is replaced only once complete; icons held elsewhere live on through their shared
    // pointers.
    icons = std::move(found);
}
