/*
 * Moves pictures between files and ofPixels through FreeImage, and keeps the texture of an ofImage
 * in step with its pixels. Loading picks the format, checks the claimed size, and only then
 * decodes, converts to 32 bits and copies the rows; saving copies them the other way. The methods
 * of ofImage that change pixels just raise a dirty flag. The upload happens later, in
 * refreshTexture, which the texture getters and draw call first.
 */
#include "platform/kit/ofImage.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofPictureBounds.h"
#include "platform/kit/ofUtils.h"

namespace {

void initFreeImage() {
    static std::once_flag once;
    // Threads that load their first pictures at the same time wait here until the library is
    // ready, and the setup runs once.
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT format, const char* message) {
            ofLogError("ofImage") << "FreeImage (" << FreeImage_GetFormatFromFIF(format) << "): " << message;
        });
    });
}

// Gives the bitmap back through FreeImage_Unload, so the early returns in loading and saving need
// no cleanup of their own.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const {
        if (bitmap) FreeImage_Unload(bitmap);
    }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Any FreeImage picture as a standard 32-bit BGRA bitmap.
Bitmap toStandard32(Bitmap bitmap) {
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    if (type == FIT_RGBF || type == FIT_RGBAF) {
        // Float colours may lie far outside 0..1, so they are tone-mapped to 8 bits rather than
        // cut off. The converter runs before reset frees the old bitmap, so its source is still
        // alive.
        bitmap.reset(FreeImage_TmoDrago03(bitmap.get(), 2.2, 0.0));
    } else if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16) {
        // The remaining types, such as 16-bit grey or single-channel float, are stretched
        // linearly, so the picture's own minimum and maximum become 0 and 255.
        bitmap.reset(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
    }
    if (!bitmap) return bitmap;
    // 16-bit RGB and RGBA skip the steps above and are reduced here, as are palette, grey and
    // 24-bit bitmaps. A standard 32-bit bitmap passes through unchanged.
    if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP || FreeImage_GetBPP(bitmap.get()) != 32)
        bitmap.reset(FreeImage_ConvertTo32Bits(bitmap.get()));
    return bitmap;
}

uint16_t littleEndian16(const std::string& bytes, size_t at) {
    // The casts to uint8_t stop a signed char from spreading its sign bit into the high byte.
    // Bytes 0x40 0x01 give 320. The caller makes sure that at + 1 is within the string.
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The larger of a GIF's screen and of its first image, read from its blocks; none when the file
// ends before its first image or is no GIF.
std::optional<std::pair<size_t, size_t>> gifSize(const std::string& file) {
    std::string bytes;
    // 13 bytes cover the signature and the screen descriptor, so the fixed offsets read below, up
    // to byte 10, exist.
    if (!ofkit::readTextFile(file, bytes) || bytes.size() < 13 || bytes.compare(0, 3, "GIF") != 0) return std::nullopt;
    size_t width = littleEndian16(bytes, 6), height = littleEndian16(bytes, 8);
    size_t at = 13;
    // The low three bits n stand for 2^(n+1) colours of three bytes each: a flag byte of 0xF7
    // means 256 colours, 768 bytes, and the first block at 781.
    if (uint8_t(bytes[10]) & 0x80) at += 3 * (size_t(1) << ((uint8_t(bytes[10]) & 7) + 1));  // the colour table
    while (at < bytes.size()) {
        const uint8_t block = uint8_t(bytes[at]);
        if (block == 0x2C) {  // the first image
            // The separator, position and size take nine bytes, the last of them at at + 8.
            if (at + 9 > bytes.size()) return std::nullopt;
            return std::pair{std::max(width, size_t(littleEndian16(bytes, at + 5))),
                             std::max(height, size_t(littleEndian16(bytes, at + 7)))};
        }
        // Any other block, including the end marker, means that no image was found to measure.
        if (block != 0x21 || at + 2 >= bytes.size()) return std::nullopt;
        at += 2;  // an extension: its label, then sub-blocks until an empty one
        while (at < bytes.size() && bytes[at] != 0) at += size_t(uint8_t(bytes[at])) + 1;
        // Steps over the empty sub-block. An extension with a single 4-byte sub-block advances 2,
        // then 5, then 1: 8 bytes in all.
        ++at;
    }
    return std::nullopt;
}

// The picture's size as its header gives it, read before any pixel is decoded: a small file may
// claim a picture of many gigabytes. None when the size cannot be told before decoding.
std::optional<std::pair<size_t, size_t>> pictureSize(FREE_IMAGE_FORMAT format, const std::string& file) {
    // Loads only the header where the format's plugin can do so; the cases below serve plugins
    // that cannot.
    if (FreeImage_FIFSupportsNoPixels(format)) {
        Bitmap header(FreeImage_Load(format, file.c_str(), FIF_LOAD_NOPIXELS));
        if (!header) return std::nullopt;
        return std::pair{size_t(FreeImage_GetWidth(header.get())), size_t(FreeImage_GetHeight(header.get()))};
    }
    if (format == FIF_GIF) return gifSize(file);
    if (format == FIF_KOALA) return std::pair{size_t(320), size_t(200)};  // the format's one size
    return std::nullopt;
}

}  // namespace

bool ofLoadImage(ofPixels& pixels, const std::string& path) {
    ofkit::noteFileRead(path);
    initFreeImage();
    const std::string file = ofToDataPath(path);
    // The file's content decides before its name does, so a PNG named ".jpg" is still read as PNG.
    // The extension helps with formats that have no recognisable signature.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(file.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
        ofLogError("ofImage") << "load(): unknown or unreadable image \"" << file << "\"";
        return false;
    }
    // Must come before the full FreeImage_Load, which allocates room for the whole picture. The
    // side limit alone would not do: 16384 x 16384 at four bytes a pixel is 1 GiB.
    const auto size = pictureSize(format, file);
    // Header sizes are 32-bit at most.
    if (!size || !ofkit::isReadablePictureSize(int64_t(size->first), int64_t(size->second))) {
        ofLogError("ofImage") << "load(): \"" << file << "\" "
                              << (size ? "is larger than " + std::to_string(ofkit::MaxPictureSide) + " pixels a side or " +
                                             std::to_string(ofkit::MaxPicturePixels / (1024 * 1024)) + " megapixels"
                                       : std::string("does not tell its size before it is decoded"));
        return false;
    }
    Bitmap bitmap(FreeImage_Load(format, file.c_str(), format == FIF_JPEG ? JPEG_EXIFROTATE : 0));
    if (!bitmap) {
        ofLogError("ofImage") << "load(): couldn't load image \"" << file << "\"";
        return false;
    }
    bitmap = toStandard32(std::move(bitmap));
    if (!bitmap) {
        ofLogError("ofImage") << "load(): couldn't convert image \"" << file << "\"";
        return false;
    }
    // Taken from the bitmap and not from the header, because EXIF rotation can swap the sides:
    // 4000 x 3000 may arrive as 3000 x 4000.
    const size_t width = FreeImage_GetWidth(bitmap.get());
    const size_t height = FreeImage_GetHeight(bitmap.get());
    pixels.allocate(width, height, OF_PIXELS_RGBA);
    if (!pixels.isAllocated()) return false;
    // FreeImage keeps rows bottom-up and channels in its own order.
    for (size_t y = 0; y < height; ++y) {
        const BYTE* src = FreeImage_GetScanLine(bitmap.get(), int(height - 1 - y));
        uint8_t* dst = pixels.getData() + y * width * 4;
        for (size_t x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[FI_RGBA_RED];
            dst[1] = src[FI_RGBA_GREEN];
            dst[2] = src[FI_RGBA_BLUE];
            dst[3] = src[FI_RGBA_ALPHA];
        }
    }
    return true;
}

bool ofSaveImage(const ofPixels& pixels, const std::string& path) {
    initFreeImage();
    if (!pixels.isAllocated()) {
        ofLogError("ofImage") << "save(): nothing to save to \"" << path << "\"";
        return false;
    }
    const std::string file = ofToDataPath(path);
    // The extension alone chooses the format here, since there is no content to inspect.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(format)) {
        ofLogError("ofImage") << "save(): unknown image format for \"" << file << "\"";
        return false;
    }
    const size_t width = pixels.getWidth(), height = pixels.getHeight();
    // Built with 32 bits whatever the source's channel count; getColor supplies the four
    // components, and alpha is dropped afterwards if it is not kept.
    Bitmap bitmap(FreeImage_Allocate(int(width), int(height), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!bitmap) return false;
    for (size_t y = 0; y < height; ++y) {
        BYTE* dst = FreeImage_GetScanLine(bitmap.get(), int(height - 1 - y));
        for (size_t x = 0; x < width; ++x, dst += 4) {
            const ofColor c = pixels.getColor(x, y);
            dst[FI_RGBA_RED] = c.r;
            dst[FI_RGBA_GREEN] = c.g;
            dst[FI_RGBA_BLUE] = c.b;
            dst[FI_RGBA_ALPHA] = c.a;
        }
    }
    // Formats without alpha (and pictures that have none) are written as 24-bit colour.
    const bool keepAlpha =
        pixels.getNumChannels() == 4 && format != FIF_JPEG && FreeImage_FIFSupportsExportBPP(format, 32);
    if (!keepAlpha) bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
    if (!bitmap) return false;
    // JPEG is lossy, so it gets FreeImage's superb quality preset; 0 leaves the other formats at
    // their defaults.
    const int flags = format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0;
    if (!FreeImage_Save(format, bitmap.get(), file.c_str(), flags)) {
        ofLogError("ofImage") << "save(): couldn't write \"" << file << "\"";
        return false;
    }
    return true;
}

bool ofImage::load(const std::string& path) {
    // Decoded into a local first. On failure the image is cleared, so a caller that ignores the
    // result does not go on showing the previous picture.
    ofPixels loaded;
    if (!ofLoadImage(loaded, path)) {
        clear();
        return false;
    }
    setFromPixels(loaded);
    return true;
}

bool ofImage::save(const std::string& path) const { return ofSaveImage(pixels_, path); }

void ofImage::setFromPixels(const ofPixels& pixels) {
    pixels_ = pixels;
    textureDirty_ = true;
}

void ofImage::allocate(int width, int height, ofImageType type) {
    // Negative sizes become 0 before the cast, since -1 as size_t would be an enormous number.
    pixels_.allocate(size_t(width < 0 ? 0 : width), size_t(height < 0 ? 0 : height), type);
    textureDirty_ = true;
}

void ofImage::clear() {
    pixels_.clear();
    texture_.clear();
    // With pixels and texture both gone, there is nothing left to upload.
    textureDirty_ = false;
}

void ofImage::resize(int width, int height) {
    // A size of zero or less leaves the picture as it was, unlike allocate, which turns negative
    // sizes into 0.
    if (width <= 0 || height <= 0) return;
    pixels_.resize(size_t(width), size_t(height));
    textureDirty_ = true;
}

void ofImage::setImageType(ofImageType type) {
    pixels_.setImageType(type);
    textureDirty_ = true;
}

// Const, with the texture and its flag mutable, so that drawing a const image can still make the
// upload it needs.
void ofImage::refreshTexture() const {
    if (!useTexture_ || !textureDirty_ || !pixels_.isAllocated()) return;
    if (!ofkit::state().context) return;  // made later, when a context is current
    texture_.loadData(pixels_);
    // If the upload left no texture, the flag stays up and the next use tries again.
    textureDirty_ = !texture_.isAllocated();
}

// Changes written through getPixels() show up here only after update(), because nothing else
// raises the flag for them.
ofTexture& ofImage::getTexture() {
    refreshTexture();
    return texture_;
}

const ofTexture& ofImage::getTexture() const {
    refreshTexture();
    return texture_;
}

void ofImage::draw(float x, float y, float w, float h) const {
    // With setUseTexture(false) the refresh does nothing and the texture is drawn as it stands.
    refreshTexture();
    texture_.draw(x, y, w, h);
}
