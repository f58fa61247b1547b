/*
 * Lists a folder of fonts once into two parallel lists, which later lookups by name or position
 * read.
 */
#include "engine/persistence/FontService.h"

#include <algorithm>

#include "platform/kit/ofFileUtils.h"

FontService* FontService::getInstance() {
    static FontService* instance = new FontService();
    return instance;
}

void FontService::loadEditorFonts() {
    ofDirectory directory("fonts/editor");
    directory.listDir();
    std::vector<std::pair<std::string, std::string>> fonts;
    for (const ofFile& file : directory.getFiles()) {
        if (!file.isFile()) continue;
        std::string fileName = file.getFileName();
        size_t dot = fileName.rfind('.');
        // Only the last extension goes: "Sans.Bold.ttf" is named "Sans.Bold".
        fonts.emplace_back(dot == std::string::npos ? fileName : fileName.substr(0, dot), file.getAbsolutePath());
    }
    // Stable, so fonts of equal name keep their listing order, which decides the one
    // fontPathForName finds.
    std::stable_sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& font : fonts) {
        // The name is copied before the pair is moved from; the other order could store an empty
        // name.
        fontNames.push_back(font.first);
        editorFonts.push_back(std::move(font));
    }
}

std::string FontService::fontPathForName(const std::string& name) const {
    for (const auto& [fontName, path] : editorFonts)
        if (fontName == name) return path;
    return {};
}
