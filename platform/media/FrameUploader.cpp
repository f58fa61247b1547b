/*
 * Turns a decoded frame into an RGBA picture on the GPU. upload looks the pixel format up in a
 * table, copies the planes into textures kept from frame to frame, and draws the first plane over
 * the frame buffer, through the conversion program or plainly for RGBA. copyFrame then takes an
 * independent copy of that picture. All of it except readsDirectly needs the GL context current,
 * the destructor included.
 */
#include "platform/media/FrameUploader.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"

namespace media {
namespace {

// The pixel formats the program reads: chroma subsampling (as shifts), bytes per sample, bits
// used of each sample, and whether the samples span the full range regardless of the frame's word.
struct PlanarFormat {
    AVPixelFormat format;
    // How far width and height are shifted right for the chroma planes: 1 halves, 0 keeps, so
    // 4:2:0 is 1, 1 and 4:2:2 is 1, 0.
    int shiftX, shiftY;
    int bytes;
    // Samples of 10 and 12 bits lie in the low bits of a 16-bit word, which is why upload has to
    // scale them.
    int bits;
    bool fullRange;
    // One interleaved plane with four channels instead of three separate planes.
    bool rgba;
};

constexpr PlanarFormat kFormats[] = {
    {AV_PIX_FMT_YUV420P, 1, 1, 1, 8, false, false},     {AV_PIX_FMT_YUVJ420P, 1, 1, 1, 8, true, false},
    {AV_PIX_FMT_YUV422P, 1, 0, 1, 8, false, false},     {AV_PIX_FMT_YUVJ422P, 1, 0, 1, 8, true, false},
    {AV_PIX_FMT_YUV444P, 0, 0, 1, 8, false, false},     {AV_PIX_FMT_YUVJ444P, 0, 0, 1, 8, true, false},
    {AV_PIX_FMT_YUV420P10LE, 1, 1, 2, 10, false, false}, {AV_PIX_FMT_YUV422P10LE, 1, 0, 2, 10, false, false},
    {AV_PIX_FMT_YUV444P10LE, 0, 0, 2, 10, false, false}, {AV_PIX_FMT_YUV420P12LE, 1, 1, 2, 12, false, false},
    {AV_PIX_FMT_YUV422P12LE, 1, 0, 2, 12, false, false}, {AV_PIX_FMT_YUV444P12LE, 0, 0, 2, 12, false, false},
    {AV_PIX_FMT_RGBA, 0, 0, 1, 8, true, true},
};

const PlanarFormat* findFormat(int format) {
    for (const PlanarFormat& entry : kFormats)
        if (entry.format == format) return &entry;
    return nullptr;
}

// The program's matrix number: 0 BT.601, 1 BT.709, 2 BT.2020. Frames that do not say take BT.709
// from 720 lines up and BT.601 below.
int matrixOf(const AVFrame* frame) {
    switch (frame->colorspace) {
        case AVCOL_SPC_BT709: return 1;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return 2;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M:
        case AVCOL_SPC_FCC: return 0;
        // Also reached by frames whose colour space is unspecified: 1280x720 gives 1, 720x576
        // gives 0.
        default: return frame->height >= 720 ? 1 : 0;
    }
}

}  // namespace

FrameUploader::FrameUploader() = default;

FrameUploader::~FrameUploader() { release(); }

bool FrameUploader::prepare() {
    if (programState_ == 0) programState_ = program_.load("shaders/MovieFrame") ? 1 : -1;
    // State -1 lasts only until this line has logged; -2 means missing and already reported.
    // Loading is thus tried once and the message appears once, however many frames follow.
    if (programState_ < 0 && programState_ != -2) {
        ofLogError("IOSurfaceVideoPlayer") << "colour conversion program shaders/MovieFrame is missing; "
                                              "frames are converted on the CPU";
        programState_ = -2;
    }
    return programState_ == 1;
}

bool FrameUploader::readsDirectly(int pixelFormat, bool withProgram) {
    // Touches only the constant table and its arguments, no GL and no member, which is what lets
    // other threads call it.
    const PlanarFormat* format = findFormat(pixelFormat);
    return format && (format->rgba || withProgram);
}

void FrameUploader::uploadPlane(int plane, const AVFrame* frame, int width, int height, int bytesPerSample,
                                int channels) {
    const GLint internalFormat = channels == 4 ? GL_RGBA8 : (bytesPerSample == 2 ? GL_R16 : GL_R8);
    const GLenum format = channels == 4 ? GL_RGBA : GL_RED;
    const GLenum type = bytesPerSample == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    if (!planes_[plane]) glGenTextures(1, &planes_[plane]);
    glBindTexture(GL_TEXTURE_2D, planes_[plane]);
    // Storage is made again only when size or format changes; otherwise the upload below
    // overwrites the existing texture.
    if (planeWidth_[plane] != width || planeHeight_[plane] != height || planeFormat_[plane] != internalFormat) {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
        // The first plane is read texel for texel (the pass draws at the frame's own size): the
        // nearest texel is the one a filter would give, for less work; chroma planes are scaled up.
        const GLint filter = plane == 0 ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        planeWidth_[plane] = width;
        planeHeight_[plane] = height;
        planeFormat_[plane] = internalFormat;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length is counted in texels but linesize in bytes, and rows may be padded: a 10-bit
    // plane 1920 wide with a linesize of 3904 gives 3904 / 2 = 1952. GL then skips the padding and
    // no repacked copy is needed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame->linesize[plane] / (bytesPerSample * channels));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, frame->data[plane]);
    // Back to the GL defaults, so that uploads elsewhere do not inherit this frame's row length.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool FrameUploader::upload(const AVFrame* frame) {
    const PlanarFormat* format = findFormat(frame->format);
    const int width = frame->width;
    const int height = frame->height;
    if (!format || width < 1 || height < 1) return false;
    // A negative linesize, which FFmpeg uses for rows stored bottom-up, is refused because the row
    // length cannot be negative.
    for (int plane = 0; plane < (format->rgba ? 1 : 3); ++plane)
        if (!frame->data[plane] || frame->linesize[plane] <= 0) return false;
    if (!format->rgba && !prepare()) return false;

    ofkit::flush();
    if (format->rgba) {
        uploadPlane(0, frame, width, height, 1, 4);
    } else {
        // Shifting a negative number rounds away from zero: for a width of 1919, -1919 >> 1 is
        // -960, giving 960, where 1919 >> 1 would give 959 and lose the last chroma column.
        const int chromaWidth = -((-width) >> format->shiftX);  // rounded up
        const int chromaHeight = -((-height) >> format->shiftY);
        uploadPlane(0, frame, width, height, format->bytes, 1);
        uploadPlane(1, frame, chromaWidth, chromaHeight, format->bytes, 1);
        uploadPlane(2, frame, chromaWidth, chromaHeight, format->bytes, 1);
    }
    if (!frame_.isAllocated() || int(frame_.getWidth()) != width || int(frame_.getHeight()) != height)
        frame_.allocate(width, height, GL_RGBA);
    // Set for each frame, because the texture name or the size may have changed since the last
    // one.
    planeTexture_.setUseExternalTextureID(planes_[0], width, height);

    frame_.begin();
    // Every pixel of the frame is written opaque: blending would only read back what it replaces.
    ofPushStyle();
    ofDisableAlphaBlending();
    ofSetColor(255);
    // RGBA needs no conversion, so it is drawn plainly if the program is not loaded. Planar frames
    // get here only after prepare succeeded, so the program is ready in the other branch.
    if (format->rgba && programState_ != 1) {
        planeTexture_.draw(0.0f, 0.0f, float(width), float(height));
    } else {
        prepare();
        program_.begin();
        const bool fullRange = format->fullRange || frame->color_range == AVCOL_RANGE_JPEG;
        // A 16-bit texture returns value / 65535, so the largest 10-bit sample, 1023, reads as
        // about 0.0156. The factor 65535 / 1023, about 64.06, brings it back to 1.0; for 8 bits
        // the factor is 1.
        const float maxSample = format->bytes == 2 ? float((1 << format->bits) - 1) : 255.0f;
        const float fullScale = format->bytes == 2 ? 65535.0f : 255.0f;
        program_.setUniform1i("yTex", 0);
        // RGBA frames fill only plane 0, so it is bound to the chroma samplers too; the other
        // planes may not exist or may hold an earlier frame.
        program_.setUniformTexture("uTex", GL_TEXTURE_2D, format->rgba ? planes_[0] : planes_[1], 1);
        program_.setUniformTexture("vTex", GL_TEXTURE_2D, format->rgba ? planes_[0] : planes_[2], 2);
        program_.setUniform1i("packedRgba", format->rgba ? 1 : 0);
        program_.setUniform1i("matrix", matrixOf(frame));
        program_.setUniform1i("fullRange", fullRange ? 1 : 0);
        program_.setUniform1f("sampleScale", fullScale / maxSample);
        planeTexture_.draw(0.0f, 0.0f, float(width), float(height));
        program_.end();
    }
    ofPopStyle();
    frame_.end();
    return true;
}

std::shared_ptr<ofTexture> FrameUploader::copyFrame() {
    auto texture = std::make_shared<ofTexture>();
    // Before the first upload the caller gets an unallocated texture, not a null pointer.
    if (!frame_.isAllocated()) return texture;
    const int width = int(frame_.getWidth());
    const int height = int(frame_.getHeight());
    texture->allocate(width, height, GL_RGBA);
    ofkit::flush();
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    if (!copyFbo_) glGenFramebuffers(1, &copyFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.getIdDrawBuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getId(), 0);
    // Both rectangles are the same size, so this copies pixel for pixel without scaling or
    // flipping.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The texture now belongs to the caller; detaching it keeps the reused copy framebuffer from
    // referring to it.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // The caller's bindings are put back, so a copy can be taken while another frame buffer is
    // being drawn to.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    return texture;
}

void FrameUploader::release() {
    ofkit::flush();
    for (int plane = 0; plane < 3; ++plane) {
        if (planes_[plane]) glDeleteTextures(1, &planes_[plane]);
        planes_[plane] = 0;
        // Zeroed sizes make the next uploadPlane allocate storage for its new texture. With the
        // names zeroed as well, release may be called twice and upload may follow it; the loaded
        // program and its state are kept.
        planeWidth_[plane] = planeHeight_[plane] = planeFormat_[plane] = 0;
    }
    if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
    copyFbo_ = 0;
    planeTexture_.clear();
    frame_.clear();
}

}  // namespace media
