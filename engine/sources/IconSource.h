#pragma once
// A picture of the icon catalogue, optionally filled with a picture of the shader texture library
// through the mask program, stretched over the whole output frame. The picture is rendered into a
// 500 x 500 frame buffer when the icon, the texture or the texture switch changes.
#include <memory>
#include <string>
#include <vector>

#include "engine/model/Settings.h"
#include "engine/sources/VideoSource.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofShader.h"

struct Icon;
struct Texture;

// The icon source's settings: "icon" (index into the icon catalogue), "texture" (index into
// `textureNames`) and "Enable Texture", in place of the plain source parameters. Not registered
// by the constructor.
class IconSourceSettings : public VideoSourceSettings {
public:
    IconSourceSettings(const std::string& sourceId, const nlohmann::json& config);

    std::shared_ptr<Parameter> icon;           // read through its int value
    std::shared_ptr<Parameter> texture;        // read through its int value
    std::shared_ptr<Parameter> enableTexture;  // read through its bool value
    std::vector<std::string> textureNames;     // the texture library's names, filled by setup
};

// Renders one icon, plain or as the mask of a fill texture, into a 500 x 500 frame buffer.
class ImageTexture {
public:
    static constexpr int Size = 500;

    // `icon` may be empty: the picture is then transparent.
    explicit ImageTexture(std::shared_ptr<Icon> icon);

    // Reallocates the frame buffer and loads the icon's picture (only a regular file is opened).
    void loadIcon();
    // Takes the icon, loads it and renders.
    void setIcon(std::shared_ptr<Icon> newIcon);
    // Takes the fill texture (empty: the plain icon) and renders.
    void setTexture(std::shared_ptr<Texture> newTexture);
    // The icon as the mask of the texture, through "shaders/Mask".
    void renderMasked();
    void render();

    std::shared_ptr<ofFbo> frameBuffer;
    std::shared_ptr<Icon> icon;
    std::shared_ptr<Texture> texture;
    ofShader maskShader;
    ofImage image;
};

class IconSource : public VideoSource {
public:
    // Shows the first icon of the catalogue, or nothing when the catalogue is empty.
    IconSource(std::string id, std::string name);
    ~IconSource() override;

    void drawSettings() override;
    // Fills the texture names, renders the picture and draws it into the output.
    void setup() override;
    // Draws the rendered picture into the output again, so that the optional effects that follow
    // work on the clean picture every tick.
    void update() override;
    // {"videoSourceType": 3, "id", "sourceName", "settings", "x", "y"}.
    nlohmann::json serialize() override;
    // Restores the settings from "settings" (the JSON library's error when it is missing or not an
    // object); anything but an object is ignored.
    void deserialize(const nlohmann::json& j) override;

    // Applies the icon, texture and switch parameters to the renderer and redraws the output. An
    // index outside its list shows nothing (icon) or the plain icon (texture).
    void refreshIcon();
    // Allocates the output frame at the output size and draws the picture into it.
    void renderFrame();

    std::shared_ptr<IconSourceSettings> iconSettings;
    std::shared_ptr<ImageTexture> imageTexture;

private:
    void drawPicture();
    lifecycle::Tracker tracker{"IconSource"};
};
