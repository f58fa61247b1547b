#pragma once
// A still picture file shown in the output frame every tick, placed by one of four modes
// ("Standard", "Fill", "Fit", "Fill + Aspect") and optionally mirrored. The placement parameters
// belong to the source itself: they are neither listed in its settings nor registered.
#include <memory>
#include <string>

#include "engine/sources/VideoSource.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofRectangle.h"

class Parameter;

class ImageSource : public VideoSource {
public:
    ImageSource(std::string id, std::string name, std::string path);
    ~ImageSource() override;

    // Loads the picture (only a regular file is opened; one larger than the frame budget of
    // ofPictureBounds.h is kept scaled down), allocates the output frame at the output
    // size and draws.
    void setup() override;
    // Draws the placed picture over opaque black; runs setup instead when the output size changed.
    void update() override;
    nlohmann::json serialize() override;
    // Reads "path", "id", "sourceName" (raising the JSON library's error when one is missing),
    // "settings" and the placement keys that are present; anything but an object is reported and
    // ignored.
    void deserialize(const nlohmann::json& j) override;
    void drawSettings() override;

    // Where a picture of iw x ih goes in a frame of fw x fh under the current placement
    // parameters, before mirroring.
    ofRectangle placement(float iw, float ih, float fw, float fh) const;

    std::string path;
    ofImage image;
    // The picture's own size, which places it (0 when it could not be read).
    float pictureWidth = 0.0f;
    float pictureHeight = 0.0f;
    std::shared_ptr<Parameter> mode;            // "Mode", int: "Standard", "Fill", "Fit", "Fill + Aspect"
    std::shared_ptr<Parameter> scale;           // "Scale", 1 in 0..5 ("Standard" only)
    std::shared_ptr<Parameter> translateX;      // "X", left edge as a fraction of the frame width
    std::shared_ptr<Parameter> translateY;      // "Y", top edge as a fraction of the frame height
    std::shared_ptr<Parameter> center;          // "Center", bool ("Standard" only)
    std::shared_ptr<Parameter> verticalFlip;    // "Vertical Flip", bool
    std::shared_ptr<Parameter> horizontalFlip;  // "Horizontal Flip", bool

private:
    lifecycle::Tracker tracker{"ImageSource"};
};
