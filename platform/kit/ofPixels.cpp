/*
 * Keeps a picture's bytes in one block and converts, cuts, scales and flips it. allocate() and
 * clear() leave either exactly width_ * height_ * channels_ bytes or an empty picture with both
 * sides 0. Operations that change the layout build a second picture through allocate() and move it
 * into place only once it is complete, so the source stays readable while they work.
 */
#include "platform/kit/ofPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit/ofLog.h"

namespace {

bool validChannels(size_t channels) { return channels == 1 || channels == 3 || channels == 4; }

}  // namespace

size_t ofPixels::totalBytesFor(size_t width, size_t height, size_t channels) {
    size_t pixels = 0, bytes = 0;
    // The builtin returns true when the product does not fit in size_t. 16384 x 16384 x 4 is
    // exactly 2^30 bytes, which still passes; one more row returns 0.
    if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, channels, &bytes)) return 0;
    return bytes <= MaxTotalBytes ? bytes : 0;
}

void ofPixels::allocate(size_t width, size_t height, size_t channels) {
    if (!validChannels(channels) || width == 0 || height == 0) {
        clear();
        return;
    }
    const size_t bytes = totalBytesFor(width, height, channels);
    if (bytes == 0) {
        ofLogError("ofPixels", "allocate(): refusing a %zux%zu picture of %zu channels (more than %zu bytes)", width,
                   height, channels, MaxTotalBytes);
        clear();
        return;
    }
    width_ = width;
    height_ = height;
    channels_ = channels;
    data_.assign(bytes, 0);
}

void ofPixels::setFromPixels(const uint8_t* data, size_t width, size_t height, size_t channels) {
    allocate(width, height, channels);
    // data has to hold width * height * channels bytes and must not point into this picture,
    // because allocate() overwrites the old storage first. A null data leaves a zeroed picture.
    if (isAllocated() && data) std::memcpy(data_.data(), data, data_.size());
}

void ofPixels::clear() {
    // Clearing alone would keep the vector's capacity, so shrink_to_fit() asks for the memory to
    // be given back. channels_ stays as it was.
    data_.clear();
    data_.shrink_to_fit();
    width_ = height_ = 0;
}

ofColor ofPixels::getColor(size_t x, size_t y) const {
    if (x >= width_ || y >= height_) return ofColor(0.f, 0.f, 0.f, 0.f);
    const uint8_t* p = &data_[(y * width_ + x) * channels_];
    switch (channels_) {
        case 1: return ofColor(p[0], p[0], p[0], 255);
        case 3: return ofColor(p[0], p[1], p[2], 255);
        default: return ofColor(p[0], p[1], p[2], p[3]);
    }
}

void ofPixels::setColor(size_t x, size_t y, const ofColor& color) {
    if (x >= width_ || y >= height_) return;
    uint8_t* p = &data_[(y * width_ + x) * channels_];
    // A grey pixel has a single byte, so writing g and b as well would run into the next pixels.
    if (channels_ == 1) {
        p[0] = static_cast<uint8_t>(color.getBrightness());
        return;
    }
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    if (channels_ == 4) p[3] = color.a;
}

void ofPixels::setColor(const ofColor& color) {
    for (size_t y = 0; y < height_; ++y)
        for (size_t x = 0; x < width_; ++x) setColor(x, y, color);
}

void ofPixels::setNumChannels(size_t channels) {
    if (!validChannels(channels) || channels == channels_) return;
    if (!isAllocated()) {
        channels_ = channels;
        return;
    }
    ofPixels converted;
    converted.allocate(width_, height_, channels);
    if (!converted.isAllocated()) return;  // too large with the new channels: left as it was
    for (size_t y = 0; y < height_; ++y)
        for (size_t x = 0; x < width_; ++x) converted.setColor(x, y, getColor(x, y));
    *this = std::move(converted);
}

void ofPixels::cropTo(ofPixels& target, size_t x, size_t y, size_t width, size_t height) const {
    // Checked first so that the subtractions below cannot wrap around zero. In a picture 100 wide,
    // x = 90 and width = 20 give a width of 10.
    if (x >= width_ || y >= height_) {
        target.clear();
        return;
    }
    width = std::min(width, width_ - x);
    height = std::min(height, height_ - y);
    // A separate result lets target be this very picture, as crop() needs.
    ofPixels result;
    result.allocate(width, height, channels_);
    if (!result.isAllocated()) {
        target.clear();
        return;
    }
    for (size_t row = 0; row < height; ++row)
        std::memcpy(&result.data_[row * width * channels_], &data_[((y + row) * width_ + x) * channels_],
                    width * channels_);
    target = std::move(result);
}

void ofPixels::crop(size_t x, size_t y, size_t width, size_t height) { cropTo(*this, x, y, width, height); }

bool ofPixels::resize(size_t width, size_t height) {
    if (!isAllocated() || width == 0 || height == 0) return false;
    if (width == width_ && height == height_) return true;
    ofPixels result;
    result.allocate(width, height, channels_);
    if (!result.isAllocated()) return false;
    const float sx = float(width_) / float(width);
    const float sy = float(height_) / float(height);
    for (size_t y = 0; y < height; ++y) {
        // Pixel centres are matched between the two sizes. Going from 4 rows to 2, sy is 2 and y =
        // 0 lands at 0.5 * 2 - 0.5 = 0.5, so rows 0 and 1 are averaged. When enlarging, the first
        // rows would land below 0; the clamp holds them at the border and keeps a negative out of
        // the cast to size_t.
        const float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.f, float(height_ - 1));
        const size_t y0 = size_t(fy), y1 = std::min(y0 + 1, height_ - 1);
        const float ty = fy - float(y0);
        for (size_t x = 0; x < width; ++x) {
            const float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.f, float(width_ - 1));
            const size_t x0 = size_t(fx), x1 = std::min(x0 + 1, width_ - 1);
            const float tx = fx - float(x0);
            for (size_t c = 0; c < channels_; ++c) {
                auto at = [&](size_t px, size_t py) { return float(data_[(py * width_ + px) * channels_ + c]); };
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                result.data_[(y * width + x) * channels_ + c] =
                    static_cast<uint8_t>(std::lround(std::clamp(top + (bottom - top) * ty, 0.f, 255.f)));
            }
        }
    }
    *this = std::move(result);
    return true;
}

void ofPixels::mirror(bool vertically, bool horizontally) {
    if (!isAllocated()) return;
    const size_t stride = getBytesStride();
    if (vertically) {
        // With an odd height the middle row stays: 5 rows swap 0 with 4 and 1 with 3.
        for (size_t y = 0; y < height_ / 2; ++y)
            std::swap_ranges(&data_[y * stride], &data_[y * stride] + stride, &data_[(height_ - 1 - y) * stride]);
    }
    if (horizontally) {
        for (size_t y = 0; y < height_; ++y) {
            // Whole pixels are swapped rather than single bytes, which keeps the channel order.
            uint8_t* row = &data_[y * stride];
            for (size_t x = 0; x < width_ / 2; ++x)
                std::swap_ranges(row + x * channels_, row + (x + 1) * channels_, row + (width_ - 1 - x) * channels_);
        }
    }
}
