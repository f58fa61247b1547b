#pragma once
// The interface images of the in-engine widgets, by file name ("undo.png"). The images are drawn at
// build time into the data folder's "ui" folder; loadFolder uploads them as textures (a GL context
// must be current). A name the library does not hold gives an empty reference.
#include <map>
#include <memory>
#include <mutex>
#include <string>

class ofTexture;

struct UiImage {
    std::string name;
    std::shared_ptr<ofTexture> texture;
    // The GL texture name as Dear ImGui's texture handle.
    void* textureId() const;
};

class UiImageLibrary {
public:
    static UiImageLibrary* getInstance();

    std::shared_ptr<UiImage> imageNamed(const std::string& name) const;
    // Loads every PNG of the folder (relative paths below the data root); returns how many loaded.
    int loadFolder(const std::string& folder = "ui");
    // The texture handle of the named image, null when there is none (the widgets' image input).
    static void* textureNamed(const std::string& name);

private:
    UiImageLibrary() = default;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<UiImage>> images_;
};
