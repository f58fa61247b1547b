/*
 * Uploads a picture the first time its texture is asked for and frees it with the object, through
 * a Maker that pairs the two functions. The release function is taken from the Maker that made the
 * texture, so putting another Maker in place later does not mix the two.
 */
#include "app/client/StillTexture.h"

#include <GL/glew.h>

#include <cstdint>

#include "platform/ui/Renderer.h"
#include "platform/ui/UiGlTurn.h"

namespace {

void* uploadTexture(const TextureProvider::Image& image) {
    ui::GlTurn turn;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return nullptr;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An alignment of 8 left by other code would make GL expect padding after rows of odd width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    // Its pixels stay as they are: a window draws them again only where they move.
    ui::Renderer::noteTexture(name, ui::Renderer::newTextureVersion());
    return reinterpret_cast<void*>(static_cast<intptr_t>(name));
}

void releaseTexture(void* texture) {
    const GLuint name = GLuint(reinterpret_cast<intptr_t>(texture));
    ui::GlTurn turn;
    ui::Renderer::forgetTexture(name);
    glDeleteTextures(1, &name);
}

}  // namespace

StillTexture::Maker StillTexture::glMaker() { return {uploadTexture, releaseTexture}; }

StillTexture::Maker& StillTexture::maker() {
    static Maker current = glMaker();
    return current;
}

// pixels_ is declared before the sizes and so is filled first; the sizes outlive the pixels.
StillTexture::StillTexture(TextureProvider::Image image)
    : pixels_(std::move(image)), width_(pixels_->width), height_(pixels_->height) {}

StillTexture::~StillTexture() {
    if (texture_ && release_) release_(texture_);
}

void* StillTexture::texture() {
    if (texture_ || !pixels_) return texture_;
    const Maker& make = maker();
    if (!make.make || width_ < 1 || height_ < 1) return nullptr;
    // When this fails the pixels stay, and the next call tries again.
    texture_ = make.make(*pixels_);
    if (texture_) {
        release_ = make.release;
        pixels_.reset();
    }
    return texture_;
}
