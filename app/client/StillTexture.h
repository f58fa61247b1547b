#pragma once
// A still picture for the views to draw: RGBA rows (top row first) that become a GL texture the
// first time the picture is drawn, with the drawing window's context current, and go with the
// still. The pixels are let go once uploaded. Main thread.
#include <functional>
#include <optional>

#include "app/client/TextureProvider.h"

class StillTexture {
public:
    // Turns pixels into a texture to draw (and back); the default makes a GL texture. Tests put
    // their own in its place.
    struct Maker {
        std::function<void*(const TextureProvider::Image&)> make;
        std::function<void(void*)> release;
    };
    static Maker& maker();
    static Maker glMaker();

    explicit StillTexture(TextureProvider::Image image);
    ~StillTexture();
    StillTexture(const StillTexture&) = delete;
    StillTexture& operator=(const StillTexture&) = delete;

    // The texture to draw (made now if need be); null when it could not be made.
    void* texture();
    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return height_ > 0 ? float(width_) / float(height_) : 16.f / 9.f; }
    // The pixels, until they are uploaded.
    const std::optional<TextureProvider::Image>& pixels() const { return pixels_; }

private:
    std::optional<TextureProvider::Image> pixels_;
    int width_ = 0, height_ = 0;
    void* texture_ = nullptr;
    std::function<void(void*)> release_;
};
