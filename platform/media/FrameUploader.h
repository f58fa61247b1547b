#pragma once
// Puts decoded movie frames on the GPU. The planes of a Y'CbCr frame are uploaded as they are into
// one-channel textures and turned into RGBA by the program "shaders/MovieFrame", which follows the
// frame's matrix (BT.601, BT.709, BT.2020) and range; RGBA frames are uploaded as one texture. No
// CPU conversion happens here: frames of other pixel formats are converted by the decoder's thread
// (see needsConversion). Engine thread only, with the engine's GL context current.
#include <memory>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofShader.h"
#include "platform/kit/ofTexture.h"

struct AVFrame;

namespace media {

class FrameUploader {
public:
    FrameUploader();
    ~FrameUploader();
    FrameUploader(const FrameUploader&) = delete;
    FrameUploader& operator=(const FrameUploader&) = delete;

    // Uploads the frame and draws it into the RGBA frame texture (reallocated when the frame's
    // size changes). False when the frame's pixel format is not one this uploader takes.
    bool upload(const AVFrame* frame);
    // The last uploaded frame, row 0 = top; unallocated before the first upload.
    ofFbo& frame() { return frame_; }
    // A new texture holding a copy (on the GPU) of the last uploaded frame.
    std::shared_ptr<ofTexture> copyFrame();
    // Frees every GL object.
    void release();

    // Loads the colour-conversion program (once); false, with a log line, when it is missing.
    bool prepare();
    // True when frames of the pixel format (an AVPixelFormat) are uploaded as they are: formats the
    // program reads when it is loaded, RGBA only when it is not. Other frames are converted to RGBA
    // before they reach the uploader. Any thread.
    static bool readsDirectly(int pixelFormat, bool withProgram);

private:
    void uploadPlane(int plane, const AVFrame* frame, int width, int height, int bytesPerSample, int channels);

    ofShader program_;
    int programState_ = 0;  // 0 not tried, 1 loaded, -1 missing
    unsigned planes_[3] = {0, 0, 0};
    int planeWidth_[3] = {0, 0, 0};
    int planeHeight_[3] = {0, 0, 0};
    int planeFormat_[3] = {0, 0, 0};
    ofTexture planeTexture_;  // draws plane 0 through the program
    ofFbo frame_;
    unsigned copyFbo_ = 0;
};

}  // namespace media
