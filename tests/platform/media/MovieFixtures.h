#pragma once
// Tiny movies for the media tests, made with the ffmpeg tool from its lavfi sources. In an "index
// movie" the grey level of every pixel tells the frame's index: luma 16 + 4 x index (studio range),
// so a pixel read back gives the frame shown.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kit/ofPixels.h"

namespace movietest {

// Runs a command line; true when it exits with 0.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::string folder() {
    auto path = std::filesystem::temp_directory_path() / "movies";
    std::filesystem::create_directories(path);
    return path.string();
}

// An index movie of `frames` frames at `fps`, 64 x 36 (or the given size), H.264 without loss
// unless other encoder arguments are given; made once per path.
inline std::string indexMovie(const std::string& name, int frames = 48, int fps = 24, int width = 64, int height = 36,
                              const std::string& encoder = "-c:v libx264 -qp 0 -g 12 -pix_fmt yuv420p") {
    const std::string path = folder() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    const std::string source = "nullsrc=s=" + std::to_string(width) + "x" + std::to_string(height) +
                               ":r=" + std::to_string(fps) + ",format=yuv420p,geq=lum='16+4*N':cb=128:cr=128";
    run("ffmpeg -v error -y -f lavfi -i \"" + source + "\" -frames:v " + std::to_string(frames) + " " + encoder +
        " -color_range tv -colorspace bt709 \"" + path + "\"");
    return path;
}

// A movie of one black frame of 8192 x 8192 (a small file): larger than the engine keeps frames
// (ofPictureBounds.h), small enough to be read. Made once.
inline std::string bigMovie() {
    const std::string path = folder() + "/big8192.mov";
    if (!std::filesystem::exists(path))
        run("ffmpeg -v error -y -f lavfi -i color=c=black:s=8192x8192:r=2 -frames:v 1 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p \"" + path + "\"");
    return path;
}

// The frame index a grey pixel of an index movie stands for (red channel, studio range).
inline int indexOf(int red) { return int(std::lround(red / 255.0 * 219.0 / 4.0)); }

inline int indexAt(const ofPixels& pixels, int x = 8, int y = 8) {
    return indexOf(pixels.getColor(size_t(x), size_t(y)).r);
}

}  // namespace movietest
