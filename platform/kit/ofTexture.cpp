/*
 * Creates, fills, draws and reads back 2D OpenGL textures. The GL name and the size, filters and
 * wraps recorded for it live in a reference-counted Object; allocate() and
 * setUseExternalTextureID() put a new Object in place and leave the old one to its remaining
 * holders. Pixels enter through loadData(), which allocates first when the size differs, and draws
 * are handed to the kit's render state, which may queue them. Queued quads read the texture only
 * when flushed, so uploads, parameter changes, bind() and readbacks flush beforehand.
 */
#include "platform/kit/ofTexture.h"

#include <atomic>

#include "platform/kit/GlTurnWait.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofLog.h"

namespace {

std::atomic<bool> arbTexWanted{false};

struct FormatInfo {
    GLint requested;
    GLint internal;
    GLenum format;
    GLenum type;
    // Bytes per pixel as stored, not as transferred: GL_RGBA16F counts 8 although its GL_FLOAT
    // transfer takes 16. Used only for the live byte count.
    int bytesPerPixel;
};

// Internal formats the kit allocates, with the transfer format that goes with each.
constexpr FormatInfo kFormats[] = {
    {GL_RGBA, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},   {GL_RGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_RGB, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},      {GL_RGB8, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_FLOAT, 8},      {GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},
    {GL_RED, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},        {GL_R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
};

// Returns null for a format outside the table. Sized formats map to themselves, so the
// glInternalFormat that allocate() records can be passed back in, as loadData() does when it
// resizes.
const FormatInfo* formatInfo(GLint requested) {
    for (const auto& f : kFormats)
        if (f.requested == requested) return &f;
    return nullptr;
}

// RGBA transfers are the fast path on Mesa: widen grey and RGB pictures before uploading.
const ofPixels& asRgba(const ofPixels& pixels, ofPixels& scratch) {
    // Four-channel pictures are returned as they are, without a copy. Otherwise the result refers
    // to `scratch`, which must outlive its use.
    if (pixels.getNumChannels() == 4) return pixels;
    scratch = pixels;
    scratch.setNumChannels(4);
    return scratch;
}

// The largest side the current context takes for a 2D texture.
GLint maxTextureSize() {
    // Stays 0 if the query fails, and allocate() then refuses every size.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Drops pending GL errors; bounded, as a lost context may report an error on every call.
void clearGlErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The textures alive now and their pixels' bytes.
std::atomic<long> liveTextureCount{0};
std::atomic<long long> liveTextureBytes{0};

}  // namespace

// The two counters are loaded one after the other, so while another thread makes or drops textures
// the pair may not belong to one instant.
ofkit::TextureCounts ofkit::liveTextures() { return {liveTextureCount.load(), liveTextureBytes.load()}; }

void ofDisableArbTex() { arbTexWanted = false; }
void ofEnableArbTex() { arbTexWanted = true; }
bool ofGetUsingArbTex() { return false; }

// `owned` is false for external names, which are left for their owner to delete. `bytes` stays 0
// for those and for an allocation that failed, so the destructor takes away only what allocate()
// added.
struct ofTexture::Object {
    ofTextureData data;
    bool owned = true;
    long long bytes = 0;  // counted among the live textures while this object lives
    ~Object() {
        if (owned && data.textureID) ofkit::deleteTexture(data.textureID);
        if (bytes) {
            liveTextureCount.fetch_sub(1);
            liveTextureBytes.fetch_sub(bytes);
        }
    }
};

// Every failure clears this texture, so the earlier one is not kept as a fallback. On success the
// earlier one is held until the last step, so both can exist for a moment.
bool ofTexture::allocate(int width, int height, GLint internalFormat) {
    const FormatInfo* info = formatInfo(internalFormat);
    if (!info) {
        ofLogError("ofTexture") << "allocate(): unsupported internal format " << internalFormat;
        clear();
        return false;
    }
    if (width <= 0 || height <= 0) {
        ofLogError("ofTexture") << "allocate(): invalid size " << width << "x" << height;
        clear();
        return false;
    }
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) {
        ofLogError("ofTexture") << "allocate(): no OpenGL context is current";
        clear();
        return false;
    }
    const GLint maxSize = maxTextureSize();
    if (width > maxSize || height > maxSize) {
        ofLogError("ofTexture") << "allocate(): " << width << "x" << height
                                << " is larger than the renderer's largest texture side, " << maxSize;
        clear();
        return false;
    }
    // Errors left by earlier calls would be taken for this allocation's.
    clearGlErrors();
    // A new Object starts with the default filters and wraps; those set on the earlier texture are
    // not carried over.
    auto object = std::make_shared<Object>();
    ofTextureData& d = object->data;
    glGenTextures(1, &d.textureID);
    glBindTexture(GL_TEXTURE_2D, d.textureID);
    // The null pointer reserves storage without filling it: the contents are undefined until
    // something is uploaded or drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, info->internal, width, height, 0, info->format, info->type, nullptr);
    // Read before the parameter calls, so that the error can only come from making the name,
    // binding it or reserving storage.
    const GLenum error = glGetError();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, d.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, d.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, d.wrapModeHorizontal);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, d.wrapModeVertical);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (error != GL_NO_ERROR) {
        // Out of memory, typically: the texture has no storage, so it is dropped (the object
        // deletes its name).
        ofLogError("ofTexture", "allocate(): OpenGL could not make a %dx%d texture (error 0x%04x)", width, height,
                   static_cast<unsigned>(error));
        clear();
        return false;
    }
    d.glInternalFormat = info->internal;
    d.width = float(width);
    d.height = float(height);
    d.bAllocated = true;
    // Widened before multiplying: 32768 x 32768 at 4 bytes is 4294967296, too large for a 32-bit
    // int.
    object->bytes = static_cast<long long>(width) * height * info->bytesPerPixel;
    liveTextureCount.fetch_add(1);
    liveTextureBytes.fetch_add(object->bytes);
    object_ = std::move(object);
    return true;
}

// Takes only the size from the pixels and uploads nothing. The format is RGBA whatever their
// channel count, matching the widening in loadData().
bool ofTexture::allocate(const ofPixels& pixels) {
    return allocate(int(pixels.getWidth()), int(pixels.getHeight()), GL_RGBA);
}

void ofTexture::loadData(const ofPixels& pixels) {
    if (!pixels.isAllocated()) return;
    ofPixels scratch;
    const ofPixels& rgba = asRgba(pixels, scratch);
    loadData(rgba.getData(), int(rgba.getWidth()), int(rgba.getHeight()), GL_RGBA);
}

// `data` holds one byte per channel in rows without padding, with the channels `format` names. A
// size change replaces the texture, and its id, but keeps the internal format.
void ofTexture::loadData(const uint8_t* data, int width, int height, GLenum format) {
    if (!data || width <= 0 || height <= 0) return;
    if (!isAllocated() || int(getWidth()) != width || int(getHeight()) != height) {
        allocate(width, height, isAllocated() ? getTextureData().glInternalFormat : GL_RGBA);
        if (!isAllocated()) return;
    }
    ofkit::RenderState& s = ofkit::state();
    // Quads already queued with this texture must be drawn with the old contents.
    if (s.batchTexture == getId()) s.flush();
    glBindTexture(GL_TEXTURE_2D, getId());
    // With the default alignment of 4, a 5-pixel RGB row of 15 bytes would be read as 16 and the
    // picture would skew. The default is put back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Keeps the size of the texture held until now, or 0x0 when there is none.
void ofTexture::setUseExternalTextureID(GLuint id) {
    const float w = isAllocated() ? getWidth() : 0.f;
    const float h = isAllocated() ? getHeight() : 0.f;
    setUseExternalTextureID(id, int(w), int(h));
}

// The size is taken on trust and not asked of GL; drawSubsection() and readToPixels() depend on
// it. An id of 0 leaves the texture unallocated.
void ofTexture::setUseExternalTextureID(GLuint id, int width, int height) {
    auto object = std::make_shared<Object>();
    object->owned = false;
    object->data.textureID = id;
    object->data.width = float(width);
    object->data.height = float(height);
    object->data.bAllocated = id != 0;
    object_ = std::move(object);
}

void ofTexture::clear() { object_.reset(); }

bool ofTexture::isAllocated() const { return object_ && object_->data.bAllocated && object_->data.textureID; }

float ofTexture::getWidth() const { return object_ ? object_->data.width : 0.f; }
float ofTexture::getHeight() const { return object_ ? object_->data.height : 0.f; }

// Makes an empty Object when there is none, so the reference is valid. It refers to the current
// Object, so don't keep it across allocate(), clear() or a resizing loadData().
ofTextureData& ofTexture::getTextureData() {
    if (!object_) object_ = std::make_shared<Object>();
    return object_->data;
}

const ofTextureData& ofTexture::getTextureData() const {
    static const ofTextureData empty;
    return object_ ? object_->data : empty;
}

// Sets two parameters of the texture (and records them in its data).
void ofTexture::setParameters(GLenum name1, GLint value1, GLenum name2, GLint value2) {
    if (!isAllocated()) return;
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) return;
    // Flushed so that quads already queued are drawn with the old filter and wrap.
    s.flush();
    glBindTexture(GL_TEXTURE_2D, object_->data.textureID);
    glTexParameteri(GL_TEXTURE_2D, name1, value1);
    glTexParameteri(GL_TEXTURE_2D, name2, value2);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ofTexture::setTextureWrap(GLint wrapHorizontal, GLint wrapVertical) {
    setParameters(GL_TEXTURE_WRAP_S, wrapHorizontal, GL_TEXTURE_WRAP_T, wrapVertical);
    if (!isAllocated()) return;
    object_->data.wrapModeHorizontal = wrapHorizontal;
    object_->data.wrapModeVertical = wrapVertical;
}

void ofTexture::setTextureMinMagFilter(GLint minFilter, GLint magFilter) {
    setParameters(GL_TEXTURE_MIN_FILTER, minFilter, GL_TEXTURE_MAG_FILTER, magFilter);
    if (!isAllocated()) return;
    object_->data.minFilter = minFilter;
    object_->data.magFilter = magFilter;
}

void ofTexture::draw(float x, float y, float w, float h) const {
    if (!isAllocated()) return;
    ofkit::state().drawTexturedQuad(getId(), x, y, w, h, 0.f, 0.f, 1.f, 1.f);
}

void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy) const {
    drawSubsection(x, y, w, h, sx, sy, w, h);
}

// Turns a source rectangle in pixels into coordinates from 0 to 1: on a texture 256 wide, sx = 64
// and sw = 128 give 0.25 to 0.75. The size check avoids dividing by zero.
void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh) const {
    if (!isAllocated() || getWidth() <= 0.f || getHeight() <= 0.f) return;
    const float tw = getWidth(), th = getHeight();
    ofkit::state().drawTexturedQuad(getId(), x, y, w, h, sx / tw, sy / th, (sx + sw) / tw, (sy + sh) / th);
}

void ofTexture::bind(int textureUnit) const {
    ofkit::flush();
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, getId());
    // Unit 0 is made active again because the other methods here bind without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}

void ofTexture::unbind(int textureUnit) const {
    ofkit::flush();
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

bool ofTexture::readToPixels(ofPixels& pixels) const {
    if (!isAllocated()) return false;
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) {
        ofLogError("ofTexture") << "readToPixels(): no OpenGL context is current";
        return false;
    }
    // Hands the kit's queued quads to GL first, so that the finish below covers them too.
    s.flush();
    pixels.allocate(size_t(getWidth()), size_t(getHeight()), OF_PIXELS_RGBA);
    if (!pixels.isAllocated()) return false;
    // Every draw queued before the read is finished first: Mesa's software rasteriser can otherwise
    // hand back a texture as it was before its last pass, when that pass is still queued. The wait
    // hands the driver's turn over.
    ofkit::finishOutsideTurn();
    glBindTexture(GL_TEXTURE_2D, getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Writes the whole of level 0, so the recorded size must be the real one or the buffer won't
    // fit. Float textures are converted to bytes, with values outside 0 to 1 clamped.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.getData());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}
