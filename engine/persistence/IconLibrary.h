#pragma once
// The icon catalogue: every image file in the category folders of the data folder's "images",
// sorted by file name, each with a 100 by 100 preview drawn from its "previews/" copy. Icon
// sources pick an icon by its position here. Built on the thread that holds the GL context.
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/ofFbo.h"

class ofShader;

struct Icon {
    // Stores the strings and draws the preview with the catalogue's shader (`shader`, or the
    // shared catalogue's when none is given).
    Icon(std::string name, std::string path, std::string previewPath, std::string category,
         const ofShader* shader = nullptr);

    // Draws the preview image into previewFbo, painted white; a missing image draws nothing.
    void renderPreview(const ofShader& shader);

    const std::string name;         // file name with its extension
    const std::string path;         // the image file
    const std::string previewPath;  // "<category folder>/previews/<name>"
    const std::string category;     // the category folder's name
    ofFbo previewFbo;
};

class IconLibrary {
public:
    // Creates the catalogue on first use, makes it the instance and then sets it up.
    static IconLibrary* getInstance();
    IconLibrary();

    // Loads "shaders/SolidColor" and builds the catalogue.
    void setup();
    // Lists "images" (data root) and replaces `icons` with what it finds.
    void loadIcons();

    std::vector<std::shared_ptr<Icon>> icons;
    std::shared_ptr<ofShader> shader;
};
