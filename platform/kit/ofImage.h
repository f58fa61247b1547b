#pragma once
// Pictures from and to files (PNG, JPEG and whatever else FreeImage reads), with a texture for
// drawing. Relative paths are taken below the data root.
//
// Every picture is loaded as 8-bit RGBA (grey, RGB and 16-bit or float files are converted; an
// image without alpha gets alpha 255; JPEG photos are turned upright from their EXIF orientation).
// The texture is made or refreshed the first time it is needed with a GL context current, so
// images can be loaded on threads without one.
#include <string>

#include "platform/kit/ofGLUtils.h"
#include "platform/kit/ofPixels.h"
#include "platform/kit/ofTexture.h"

// Reads a picture file into RGBA pixels; false (and a log line under "ofImage") when it cannot. The
// size is read from the file's header first: a picture over 16384 pixels a side or 64 megapixels,
// or of a format that does not tell its size before it is decoded, is refused unread.
bool ofLoadImage(ofPixels& pixels, const std::string& path);
// Writes the pixels in the format of the file's extension (".png", ".jpg", ...); JPEG drops alpha.
bool ofSaveImage(const ofPixels& pixels, const std::string& path);

class ofImage : public ofBaseDraws, public ofBaseHasTexture {
public:
    ofImage() = default;
    explicit ofImage(const std::string& path) { load(path); }

    bool load(const std::string& path);
    bool save(const std::string& path) const;
    void setFromPixels(const ofPixels& pixels);
    void allocate(int width, int height, ofImageType type);
    void clear();
    bool isAllocated() const { return pixels_.isAllocated(); }

    ofPixels& getPixels() { return pixels_; }
    const ofPixels& getPixels() const { return pixels_; }
    // Marks the pixels as changed: the texture is refreshed before its next use.
    void update() { textureDirty_ = true; }
    void setUseTexture(bool use) { useTexture_ = use; }
    bool isUsingTexture() const { return useTexture_; }
    void resize(int width, int height);
    void setImageType(ofImageType type);
    ofImageType getImageType() const { return pixels_.getImageType(); }
    ofColor getColor(int x, int y) const { return pixels_.getColor(size_t(x), size_t(y)); }

    float getWidth() const override { return float(pixels_.getWidth()); }
    float getHeight() const override { return float(pixels_.getHeight()); }
    ofTexture& getTexture() override;
    const ofTexture& getTexture() const override;
    using ofBaseDraws::draw;
    void draw(float x, float y, float w, float h) const override;

private:
    void refreshTexture() const;

    ofPixels pixels_;
    mutable ofTexture texture_;
    mutable bool textureDirty_ = false;
    bool useTexture_ = true;
};
