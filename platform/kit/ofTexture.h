#pragma once
// A GL_TEXTURE_2D picture with normalised texture coordinates. Row 0 of the texture is the top of
// the picture: drawing it at (x, y) puts its first row at y, and readToPixels gives row 0 = top.
//
// Copies of an ofTexture share the GL texture (the last copy deletes it); allocate() on a copy
// makes a new texture for that copy only. Textures live in the shared context group, so a texture
// made in the engine's context can be drawn in any context that shares with it.
#include <memory>

#include "platform/kit/ofGLUtils.h"
#include "platform/kit/ofPixels.h"

// The kit always uses normalised 2D textures; these record the wish and change nothing.
void ofDisableArbTex();
void ofEnableArbTex();
bool ofGetUsingArbTex();

struct ofTextureData {
    GLuint textureID = 0;
    GLenum textureTarget = GL_TEXTURE_2D;
    GLint glInternalFormat = GL_RGBA8;
    float width = 0.f, height = 0.f;
    bool bAllocated = false;
    GLint wrapModeHorizontal = GL_CLAMP_TO_EDGE, wrapModeVertical = GL_CLAMP_TO_EDGE;
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
};

namespace ofkit {

// The textures the kit holds now (a texture shared by several copies counts once) and the bytes of
// their pixels: what the pictures of the process weigh. Any thread.
struct TextureCounts {
    long textures = 0;
    long long bytes = 0;
};
TextureCounts liveTextures();

}  // namespace ofkit

class ofTexture : public ofBaseDraws, public ofBaseHasTexture {
public:
    ofTexture() = default;

    // Makes a new, undefined texture of the size (needs a current GL context). The internal format
    // is GL_RGBA (stored as GL_RGBA8), GL_RGB, GL_RGBA16F/32F or GL_R8. A side beyond the
    // renderer's GL_MAX_TEXTURE_SIZE, a size or format it refuses, or a GL error while making the
    // storage (out of memory) is logged and leaves the texture unallocated; returns isAllocated().
    bool allocate(int width, int height, GLint internalFormat = GL_RGBA);
    bool allocate(const ofPixels& pixels);
    // Uploads a picture of the texture's size (allocating or reallocating to fit when needed).
    void loadData(const ofPixels& pixels);
    // Tightly packed rows, top row first; format GL_RGBA, GL_RGB or GL_RED, 8-bit channels.
    void loadData(const uint8_t* data, int width, int height, GLenum format = GL_RGBA);
    // Uses a GL texture made elsewhere: the kit draws it but never deletes it. Call after
    // allocate() to keep the size, or pass the size.
    void setUseExternalTextureID(GLuint id);
    void setUseExternalTextureID(GLuint id, int width, int height);
    // Drops this copy's share of the texture.
    void clear();

    bool isAllocated() const;
    float getWidth() const override;
    float getHeight() const override;
    ofTextureData& getTextureData();
    const ofTextureData& getTextureData() const;
    GLuint getId() const { return isAllocated() ? getTextureData().textureID : 0; }
    ofTexture& getTexture() override { return *this; }
    const ofTexture& getTexture() const override { return *this; }

    // Wrap modes: GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER.
    void setTextureWrap(GLint wrapHorizontal, GLint wrapVertical);
    void setTextureMinMagFilter(GLint minFilter, GLint magFilter);

    using ofBaseDraws::draw;
    void draw(float x, float y, float w, float h) const override;
    // Draws the part (sx, sy, sw, sh) of the picture (pixels, from its top-left corner) into the
    // rectangle (x, y, w, h). Without sw and sh the part is as large as the rectangle.
    void drawSubsection(float x, float y, float w, float h, float sx, float sy) const;
    void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh) const;

    // Binds the texture to a texture unit for raw GL use, and unbinds it.
    void bind(int textureUnit = 0) const;
    void unbind(int textureUnit = 0) const;

    // Reads the picture back as RGBA, row 0 = top. Works in any context of the shared group.
    bool readToPixels(ofPixels& pixels) const;

private:
    void setParameters(GLenum name1, GLint value1, GLenum name2, GLint value2);

    struct Object;
    std::shared_ptr<Object> object_;
};
