/*
 * Checks picture sizes against fixed limits and shrinks those that exceed a side or area budget,
 * asking the current OpenGL context for its texture limit where there is one.
 */
#include "platform/kit/ofPictureBounds.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/ofGLRenderer.h"

namespace ofkit {

bool isReadablePictureSize(int64_t width, int64_t height) {
    // The sides are tested first, so the product is at most 16384 * 16384 and cannot overflow.
    return width >= 1 && height >= 1 && width <= MaxPictureSide && height <= MaxPictureSide &&
           width * height <= MaxPicturePixels;
}

PictureSize fitPicture(int width, int height, int largestSide, int64_t maxPixels) {
    if (width < 1 || height < 1) return {std::max(width, 0), std::max(height, 0)};
    largestSide = std::max(largestSide, 1);
    maxPixels = std::max<int64_t>(maxPixels, 1);
    double scale = std::min(1.0, double(largestSide) / double(std::max(width, height)));
    // The stricter limit wins: 7680 x 4320 with sides up to 4096 gives 0.533, but a budget of 3840
    // * 2160 pixels gives 0.5, so the result is 3840 x 2160.
    scale = std::min(scale, std::sqrt(double(maxPixels) / (double(width) * double(height))));
    if (scale >= 1.0) return {width, height};
    // (A hair over the product, so a side the scale meets exactly is not a pixel short.)
    auto side = [&](int length) { return std::clamp(int(std::floor(length * scale + 1e-6)), 1, largestSide); };
    PictureSize fitted{side(width), side(height)};
    // Rounding may leave the area a pixel row over the budget.
    while (int64_t(fitted.width) * fitted.height > maxPixels && std::max(fitted.width, fitted.height) > 1) {
        if (fitted.width >= fitted.height)
            --fitted.width;
        else
            --fitted.height;
    }
    return fitted;
}

int largestTextureSide() {
    if (!state().context) return MaxPictureSide;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? std::min(int(size), MaxPictureSide) : MaxPictureSide;
}

PictureSize boundedFrameSize(int width, int height) { return fitPicture(width, height, largestTextureSide()); }

}  // namespace ofkit
