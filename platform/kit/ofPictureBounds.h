#pragma once
// How large a picture from outside (a movie's frames, a picture file) may be. A picture is read
// only up to MaxPictureSide pixels a side and MaxPicturePixels in all; what the engine keeps of it
// (its textures, a movie's frames, the output size a movie sets) is scaled down, its proportions
// kept, to the largest texture of the current OpenGL context and to MaxFramePixels, the size of
// the largest output resolution preset.
#include <cstdint>

namespace ofkit {

constexpr int MaxPictureSide = 16384;
constexpr int64_t MaxPicturePixels = int64_t(8192) * 8192;  // 64 megapixels: 256 MiB as RGBA
constexpr int64_t MaxFramePixels = int64_t(3840) * 2160;

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// True when a picture of the size may be read: both sides from 1 to MaxPictureSide, at most
// MaxPicturePixels in all.
bool isReadablePictureSize(int64_t width, int64_t height);
// The size scaled down to at most `largestSide` a side and `maxPixels` in all, its proportions
// kept (each side at least 1); the size itself when it fits.
PictureSize fitPicture(int width, int height, int largestSide, int64_t maxPixels = MaxFramePixels);
// GL_MAX_TEXTURE_SIZE of the current context (MaxPictureSide without one, or above it).
int largestTextureSide();
// fitPicture within the largest texture of the current context and MaxFramePixels.
PictureSize boundedFrameSize(int width, int height);

}  // namespace ofkit
