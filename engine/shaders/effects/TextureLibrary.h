#pragma once
// The shader texture library: every picture file of the data folder's "shaders/textures", loaded
// once on first use into a frame buffer of its own and named after the file without its extension.
// Loaded and read where the engine's OpenGL context is current.
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/ofFbo.h"

struct Texture {
    Texture(std::string name, std::string path);

    const std::string name;  // the file name less its last four characters ("bark1.png": "bark1")
    const std::string path;
    ofFbo fbo;  // the picture at its own size, wrapping with GL_REPEAT; unallocated when unreadable
};

class TextureLibrary {
public:
    // The engine's library.
    static TextureLibrary* getInstance();
    // A library of its own, not loaded: it reads the data folder current at its first use.
    TextureLibrary() = default;

    // Each loads the folder first when it has not been read yet.
    std::vector<std::shared_ptr<Texture>> textures();
    std::vector<std::string> textureNames();
    // The first picture whose name equals the argument exactly; empty when none.
    std::shared_ptr<Texture> textureNamed(const std::string& name);
    // Reads the folder into the list, sorted by name; done once.
    void load();

    bool isLoaded() const { return loaded; }

private:
    void ensureLoaded();

    std::vector<std::shared_ptr<Texture>> list;
    bool loaded = false;
};
