#pragma once
// A picture in memory: 8-bit channels, rows top to bottom, no padding between rows.
// Grey (1 channel), RGB (3) and RGBA (4).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kit/ofColor.h"

enum ofPixelFormat { OF_PIXELS_GRAY = 1, OF_PIXELS_RGB = 3, OF_PIXELS_RGBA = 4 };
enum ofImageType { OF_IMAGE_GRAYSCALE = 1, OF_IMAGE_COLOR = 3, OF_IMAGE_COLOR_ALPHA = 4 };

class ofPixels {
public:
    ofPixels() = default;

    // The largest picture held in memory, in bytes: a 16384 x 16384 RGBA picture. Larger sizes
    // come from damaged files or broken arithmetic and are refused.
    static constexpr size_t MaxTotalBytes = size_t(1) << 30;
    // width * height * channels, or 0 when the product overflows or exceeds MaxTotalBytes.
    static size_t totalBytesFor(size_t width, size_t height, size_t channels);

    // Allocates zeroed storage of the size and channel count (1, 3 or 4). A size whose bytes
    // exceed MaxTotalBytes (or overflow) is logged and leaves the pixels empty.
    void allocate(size_t width, size_t height, size_t channels);
    void allocate(size_t width, size_t height, ofPixelFormat format) { allocate(width, height, size_t(format)); }
    void allocate(size_t width, size_t height, ofImageType type) { allocate(width, height, size_t(type)); }
    // Copies tightly packed rows (top row first).
    void setFromPixels(const uint8_t* data, size_t width, size_t height, size_t channels);
    void clear();
    bool isAllocated() const { return !data_.empty(); }

    uint8_t* getData() { return data_.data(); }
    const uint8_t* getData() const { return data_.data(); }
    size_t getWidth() const { return width_; }
    size_t getHeight() const { return height_; }
    size_t getNumChannels() const { return channels_; }
    ofPixelFormat getPixelFormat() const { return ofPixelFormat(channels_); }
    ofImageType getImageType() const { return ofImageType(channels_); }
    size_t getBytesStride() const { return width_ * channels_; }
    size_t getTotalBytes() const { return data_.size(); }
    size_t size() const { return data_.size(); }
    uint8_t& operator[](size_t i) { return data_[i]; }
    const uint8_t& operator[](size_t i) const { return data_[i]; }

    // Colour of a pixel; grey gives r = g = b, pictures without alpha give alpha 255. Outside the
    // picture: transparent black (get) or nothing (set).
    ofColor getColor(size_t x, size_t y) const;
    void setColor(size_t x, size_t y, const ofColor& color);
    // Fills every pixel with the colour.
    void setColor(const ofColor& color);

    // Converts to another channel count (grey <-> RGB <-> RGBA; new alpha is 255).
    void setNumChannels(size_t channels);
    void setImageType(ofImageType type) { setNumChannels(size_t(type)); }

    // Keeps the part of the picture inside the rectangle (clipped to the picture).
    void crop(size_t x, size_t y, size_t width, size_t height);
    void cropTo(ofPixels& target, size_t x, size_t y, size_t width, size_t height) const;
    // Scales to the new size with bilinear filtering; false (unchanged) when the new size is
    // refused.
    bool resize(size_t width, size_t height);
    void mirror(bool vertically, bool horizontally);

private:
    std::vector<uint8_t> data_;
    size_t width_ = 0, height_ = 0, channels_ = 4;
};
