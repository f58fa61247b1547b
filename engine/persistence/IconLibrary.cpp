#include "engine/persistence/IconLibrary.h"

#include <algorithm>

#include "platform/kit/ofFileUtils.h"

Icon::Icon(std::string name, std::string path, std::string previewPath, std::string category)
    : name(std::move(name)), path(std::move(path)), previewPath(std::move(previewPath)), category(std::move(category)) {}

IconLibrary* IconLibrary::getInstance() {
    static IconLibrary* instance = nullptr;
    if (!instance) {
        // The instance exists before set-up runs, so icons built during set-up can reach it.
        instance = new IconLibrary();
        instance->setup();
    }
    return instance;
}

void IconLibrary::setup() { loadIcons(); }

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
            if (!file.isFile()) continue;
            const std::string name = file.getFileName();
            found.push_back(std::make_shared<Icon>(name, file.path(), folder + "previews/" + name, category));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    icons = std::move(found);
}
