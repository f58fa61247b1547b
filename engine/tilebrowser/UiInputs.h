#pragma once
// What the in-engine widgets read of parts of the system that they do not own and that reach them
// through the host: the host of a UiContext fills these once. Every entry may stay empty, in which
// case the widget that needs it draws nothing or offers nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Parameter;

// A community member's credit for a shader, shown by the tile browser's credit badge.
struct CommunityCredit {
    std::string title;
    std::string creatorName;
    std::string extraLine;  // may be empty
};

// One shader texture offered by the texture picker.
struct PictureEntry {
    std::string name;
    std::uint64_t texture = 0;  // GL texture name of its picture, 0 for none
};

struct UiInputs {
    // The texture of an interface image by file name ("undo.png"); null when there is none.
    std::function<void*(const std::string& name)> imageNamed;
    // The analysis parameters of the selected audio source, in the source's order; nullopt while no
    // audio source is selected.
    std::function<std::optional<std::vector<std::shared_ptr<Parameter>>>()> audioDrivers;
    // The credit of a shader type, read under the library's lock; null when it has none.
    std::function<std::shared_ptr<const CommunityCredit>(int shaderType)> communityCredit;
    // The shader textures, in the texture library's order.
    std::function<std::vector<PictureEntry>()> shaderTextures;
    // The GL texture name of a picture file (an icon's preview), 0 when it has none.
    std::function<std::uint64_t(const std::string& path)> pictureTexture;
};
