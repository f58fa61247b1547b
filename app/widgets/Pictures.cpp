/*
 * Turns encoded pictures into RGBA images. A file is read whole into memory and then takes the
 * same path as bytes that are already there: a size check on the header, the full decode, an
 * optional scaling down, and a copy into rows that start at the top. Failures at any stage come
 * back as an empty optional, so callers have one case to handle. The background helper runs
 * whatever decoding closure it is given and delivers the result through the main queue.
 */
#include "app/widgets/Pictures.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/client/BackgroundWork.h"
#include "platform/ui/MainQueue.h"

namespace {

// RGBA rows, top row first, from a FreeImage bitmap of any type.
std::optional<TextureProvider::Image> toImage(FIBITMAP* loaded) {
    // Takes ownership of the bitmap and unloads it on each path. A null one, from a failed load or
    // scaling, becomes an empty result here, so callers need no check of their own.
    if (!loaded) return std::nullopt;
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    if (!rgba) return std::nullopt;
    TextureProvider::Image image;
    image.width = int(FreeImage_GetWidth(rgba));
    image.height = int(FreeImage_GetHeight(rgba));
    if (image.width <= 0 || image.height <= 0) {
        FreeImage_Unload(rgba);
        return std::nullopt;
    }
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const BYTE* from = FreeImage_GetScanLine(rgba, image.height - 1 - y);
        uint8_t* to = &image.rgba[size_t(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x, from += 4, to += 4) {
            // FreeImage's channel order in memory depends on the platform, hence its index
            // constants instead of a plain copy of the row.
            to[0] = from[FI_RGBA_RED];
            to[1] = from[FI_RGBA_GREEN];
            to[2] = from[FI_RGBA_BLUE];
            to[3] = from[FI_RGBA_ALPHA];
        }
    }
    FreeImage_Unload(rgba);
    return image;
}

// Whether the format's header gives a size within bounds, read without decoding the pixels.
bool sizeAllowed(FREE_IMAGE_FORMAT format, FIMEMORY* memory) {
    // A format that cannot load its header alone is refused, since its size could not be learnt
    // without decoding the pixels.
    if (!FreeImage_FIFSupportsNoPixels(format)) return false;
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    FIBITMAP* header = FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS);
    if (!header) return false;
    const unsigned width = FreeImage_GetWidth(header), height = FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    return width >= 1 && height >= 1 && width <= unsigned(MaxPictureSide) && height <= unsigned(MaxPictureSide);
}

// Tries one format. The size check moves the stream's position, so the stream is rewound before
// the real load. The check treats both sides alike, so a JPEG turned by its Exif orientation still
// meets the limit.
std::optional<TextureProvider::Image> decodeAs(FREE_IMAGE_FORMAT format, FIMEMORY* memory, int fitInside) {
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format) || !sizeAllowed(format, memory))
        return std::nullopt;
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, memory, format == FIF_JPEG ? JPEG_EXIFROTATE : 0);
    if (bitmap && fitInside > 0) {
        const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
        if (width > unsigned(fitInside) || height > unsigned(fitInside)) {
            // One scale for both sides keeps the proportions: 2048 x 1024 fitted into 512 gives
            // 0.25, so 512 x 256. A very thin picture could round down to 0, so each side is kept
            // at 1 or more.
            const double scale = double(fitInside) / double(std::max(width, height));
            FIBITMAP* rgba = FreeImage_ConvertTo32Bits(bitmap);
            FreeImage_Unload(bitmap);
            bitmap = rgba ? FreeImage_Rescale(rgba, std::max(1, int(width * scale)), std::max(1, int(height * scale)),
                                              FILTER_BILINEAR)
                          : nullptr;
            if (rgba) FreeImage_Unload(rgba);
        }
    }
    return toImage(bitmap);
}

}  // namespace

std::optional<TextureProvider::Image> decodePictureBytes(std::string_view bytes, int fitInside) {
    if (bytes.empty() || bytes.size() > MaxPictureBytes) return std::nullopt;
    // FreeImage reads the caller's buffer in place without copying it, so the bytes must stay
    // alive until the memory handle is closed. The size limit above also keeps the cast to DWORD
    // lossless.
    FIMEMORY* memory =
        FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), DWORD(bytes.size()));
    if (!memory) return std::nullopt;
    // PNG first; then whatever the bytes turn out to be.
    std::optional<TextureProvider::Image> image = decodeAs(FIF_PNG, memory, fitInside);
    if (!image) {
        FreeImage_SeekMemory(memory, 0, SEEK_SET);
        const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
        // PNG has already failed by now, so it is not tried twice. An unrecognised format is
        // turned away by decodeAs.
        if (format != FIF_PNG) image = decodeAs(format, memory, fitInside);
    }
    FreeImage_CloseMemory(memory);
    return image;
}

std::optional<TextureProvider::Image> decodePictureFile(const std::string& path, int fitInside) {
    if (path.empty()) return std::nullopt;
    // Opened without waiting (a FIFO would block), then only a regular file of bounded size is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string bytes;
    // Checks the open descriptor, not the path, so the file examined is the one read even if the
    // path is replaced meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              size_t(info.st_size) <= MaxPictureBytes;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t read = 0;
        // A read may return fewer bytes than asked for, so it repeats until the buffer is full. An
        // interrupted read is retried; an error, or a file that ends before its recorded size,
        // fails the whole load.
        while (ok && read < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + read, bytes.size() - read);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else read += size_t(n);
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return decodePictureBytes(bytes, fitInside);
}

void decodeInBackground(std::function<DecodedPicture()> decode, std::function<void(DecodedPicture)> done) {
    static BackgroundWork decoders("Picture decoding", 2);
    decoders.add([decode = std::move(decode), done = std::move(done)](const ThreadGroup::Stop& stop) {
        DecodedPicture picture = decode();
        // A decode already running is not interrupted; the stop is checked when its result is
        // about to be posted. An empty result is posted as well, so the receiver also learns of a
        // failure.
        stop.unlessRequested([&] {
            ui::MainQueue::shared().post([done, picture = std::move(picture)]() mutable { done(std::move(picture)); });
        });
    });
}
