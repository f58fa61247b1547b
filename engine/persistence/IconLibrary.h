#pragma once
// The icon catalogue: every image file in the category folders of the data folder's "images",
// sorted by file name. Icon sources pick an icon by its position here.
#include <memory>
#include <string>
#include <vector>

struct Icon {
    Icon(std::string name, std::string path, std::string previewPath, std::string category);

    const std::string name;         // file name with its extension
    const std::string path;         // the image file
    const std::string previewPath;  // "<category folder>/previews/<name>"
    const std::string category;     // the category folder's name
};

class IconLibrary {
public:
    // Creates the catalogue on first use and builds it.
    static IconLibrary* getInstance();
    IconLibrary() = default;

    void setup();
    // Lists "images" (data root) and replaces `icons` with what it finds.
    void loadIcons();

    std::vector<std::shared_ptr<Icon>> icons;
};
