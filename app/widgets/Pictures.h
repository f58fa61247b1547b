#pragma once
// Pictures from files and from the network for the browsers' tiles (strand previews, library
// thumbnails, feed previews): PNG first, then any other format FreeImage reads, as RGBA rows, top
// row first. Outside input is bounded before it is decoded: only regular files (a FIFO or a device
// would block the reader), at most MaxPictureBytes, and pictures whose header gives a side above
// MaxPictureSide (or no size at all) are refused without decoding their pixels. Any thread.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/client/TextureProvider.h"

inline constexpr size_t MaxPictureBytes = 8u << 20;
inline constexpr int MaxPictureSide = 4096;

// With `fitInside`, a larger picture is scaled down to fit a square of that side.
std::optional<TextureProvider::Image> decodePictureBytes(std::string_view bytes, int fitInside = 0);
std::optional<TextureProvider::Image> decodePictureFile(const std::string& path, int fitInside = 0);
// A saved strand's preview image (the same as decodePictureFile).
inline std::optional<TextureProvider::Image> decodeStrandThumbnail(const std::string& path, int fitInside = 0) {
    return decodePictureFile(path, fitInside);
}
// The side tiles' pictures are scaled down to: more than any tile shows.
inline constexpr int MaxThumbnailSide = 512;

// Runs the decoding on one of the pictures' worker threads and hands its result to `done` on the
// main queue; once the front end's threads stop (ThreadGroup::stopAll) nothing more arrives.
using DecodedPicture = std::optional<TextureProvider::Image>;
void decodeInBackground(std::function<DecodedPicture()> decode, std::function<void(DecodedPicture)> done);
