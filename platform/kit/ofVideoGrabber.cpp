/*
 * Reads camera frames through FFmpeg on a capture thread and hands the newest one to the caller as
 * RGBA pixels and, if wanted, a texture. CameraGrabber::setup() opens the device and decoder and
 * starts the thread, which decodes, scales and stores each frame under a mutex; update() then
 * swaps the stored frame into the pixels the caller reads. ofVideoGrabber wraps any such grabber
 * and copies its new frames. FFmpeg's device library is opened at run time, so without it only the
 * cameras are unavailable.
 */
#include "platform/kit/ofVideoGrabber.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/kit/ofLog.h"

namespace {

namespace fs = std::filesystem;

// The number at the end of "video<N>"; -1 for other names.
int videoDeviceNumber(const std::string& name) {
    if (name.rfind("video", 0) != 0 || name.size() == 5) return -1;
    int number = 0;
    for (size_t i = 5; i < name.size(); ++i) {
        // The limit is tested before the next digit is added, so the int cannot overflow.
        // "video12" gives 12 and "video1a" gives -1.
        if (name[i] < '0' || name[i] > '9' || number > 100000) return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

bool isCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

std::string readFirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    // A missing file leaves the line empty, and listDevices() then falls back to the node's name.
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Two levels are needed: the outer macro expands its argument first, so the version number is
// turned into text and not the name of its macro.
#define VELORAN_STRINGIFY_(x) #x
#define VELORAN_STRINGIFY(x) VELORAN_STRINGIFY_(x)
// The device library of the FFmpeg the kit is built with.
constexpr const char* DeviceLibrary = "libavdevice.so." VELORAN_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);

// Cameras of the Video4Linux2 subsystem, read through FFmpeg on a capture thread.
class CameraGrabber : public ofBaseVideoGrabber {
public:
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so it is joined first.
    ~CameraGrabber() override { close(); }

    std::vector<ofVideoDevice> listDevices() const override {
        std::vector<ofVideoDevice> devices;
        std::error_code error;
        for (fs::directory_iterator it("/dev", error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            const int number = videoDeviceNumber(name);
            if (number < 0 || !isCharacterDevice(it->path().string())) continue;
            ofVideoDevice device;
            device.id = number;
            device.hardwareName = it->path().string();
            device.deviceName = readFirstLine(fs::path("/sys/class/video4linux") / name / "name");
            if (device.deviceName.empty()) device.deviceName = name;
            devices.push_back(std::move(device));
        }
        std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return devices;
    }

    bool setup(int deviceId, int width, int height, int frameRate) override {
        close();
        const std::string path = "/dev/video" + std::to_string(deviceId);
        if (deviceId < 0 || width <= 0 || height <= 0 || !isCharacterDevice(path)) {
            ofLogError("ofVideoGrabber") << "No camera with device id " << deviceId;
            return false;
        }
        // Has to come before av_find_input_format(), which knows the camera input only once the
        // device library has registered it.
        if (const std::string error = ofOpenCameraLibrary(); !error.empty()) {
            ofLogError("ofVideoGrabber") << "Cameras are unavailable: " << error;
            return false;
        }
        const AVInputFormat* input = av_find_input_format("video4linux2");
        if (!input) {
            ofLogError("ofVideoGrabber") << "FFmpeg has no Video4Linux2 input";
            return false;
        }
        format_ = avformat_alloc_context();
        // Makes av_read_frame() return EAGAIN when no frame is ready, so capture() gets back to
        // checking stop_ and close() does not wait for the camera.
        format_->flags |= AVFMT_FLAG_NONBLOCK;
        format_->interrupt_callback.callback = &CameraGrabber::interrupted;
        format_->interrupt_callback.opaque = this;
        AVDictionary* options = nullptr;
        // The camera may deliver another size; capture() scales what arrives to the one asked for.
        av_dict_set(&options, "video_size", (std::to_string(width) + "x" + std::to_string(height)).c_str(), 0);
        av_dict_set(&options, "framerate", std::to_string(std::max(frameRate, 1)).c_str(), 0);
        // On failure FFmpeg frees the context and clears format_, so release() finds only what is
        // still open.
        const int opened = avformat_open_input(&format_, path.c_str(), input, &options);
        av_dict_free(&options);
        if (opened < 0 || format_->nb_streams < 1) {
            ofLogError("ofVideoGrabber") << "Could not open camera " << path;
            release();
            return false;
        }
        const AVCodecParameters* parameters = format_->streams[0]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!decoder_ || avcodec_parameters_to_context(decoder_, parameters) < 0 ||
            avcodec_open2(decoder_, codec, nullptr) < 0) {
            ofLogError("ofVideoGrabber") << "Could not decode camera " << path;
            release();
            return false;
        }
        width_ = width;
        height_ = height;
        // close() left stop_ true, and capture() would leave its loop at once if it were not
        // cleared before the thread starts. The size is set before that too, as the thread reads
        // it without a lock.
        stop_ = false;
        initialized_ = true;
        thread_ = std::thread([this] { capture(); });
        return true;
    }

    void close() override {
        // The order matters: the thread works with format_ and decoder_, so they may be freed only
        // after it has been joined. Calling this again, or before any setup(), does no harm.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        release();
        initialized_ = false;
    }

    void update() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // True only for the update that takes a frame. If several arrived since the last call,
        // just the newest is left; swapping the buffers keeps the lock short.
        frameNew_ = pending_;
        if (pending_) {
            std::swap(pixels_, captured_);
            pending_ = false;
        }
    }

    bool isFrameNew() const override { return frameNew_; }
    bool isInitialized() const override { return initialized_; }
    const ofPixels& getPixels() const override { return pixels_; }

private:
    static int interrupted(void* opaque) { return static_cast<CameraGrabber*>(opaque)->stop_.load() ? 1 : 0; }

    void capture() {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        while (!stop_) {
            const int read = av_read_frame(format_, packet);
            if (read == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Any other read error ends the thread; close() still has to join it.
            if (read < 0) break;
            if (avcodec_send_packet(decoder_, packet) >= 0) {
                while (avcodec_receive_frame(decoder_, frame) >= 0) {
                    // Reuses the scaler while the frame's size and format stay the same and
                    // replaces it when they change.
                    scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                                  static_cast<AVPixelFormat>(frame->format), width_, height_,
                                                  AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                    if (!scaler) continue;
                    uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
                    int strides[4] = {width_ * 4, 0, 0, 0};
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                    // Taken after the scaling, so update() waits for a copy at most and not for
                    // the conversion.
                    std::lock_guard<std::mutex> lock(mutex_);
                    captured_.setFromPixels(rgba.data(), static_cast<size_t>(width_), static_cast<size_t>(height_), 4);
                    pending_ = true;
                }
            }
            av_packet_unref(packet);
        }
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Both FFmpeg calls set the pointer they are given to null, which lets a failed setup() and a
    // later close() both come through here.
    void release() {
        if (decoder_) avcodec_free_context(&decoder_);
        if (format_) avformat_close_input(&format_);
        if (format_) avformat_free_context(format_);
        format_ = nullptr;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> initialized_{false};
    int width_ = 0;
    int height_ = 0;
    std::mutex mutex_;  // guards captured_ and pending_
    ofPixels captured_;
    bool pending_ = false;
    // Kept apart from captured_ so that getPixels() needs no lock: the capture thread does not
    // touch it.
    ofPixels pixels_;
    bool frameNew_ = false;
};

}  // namespace

// Returns an empty string on success and the reason otherwise. After the first success later calls
// return at once, whatever name they give; a failure is not remembered, so another call can try
// again.
std::string ofOpenCameraLibrary(const std::string& fileName) {
    static std::mutex mutex;
    static bool opened = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (opened) return "";
    const std::string name = fileName.empty() ? DeviceLibrary : fileName;
    // Kept open for the process's life: FFmpeg keeps the inputs it registers.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        return "FFmpeg's device library " + name + " could not be opened" + (why ? std::string(": ") + why : "");
    }
    using RegisterAll = void (*)();
    auto registerAll = reinterpret_cast<RegisterAll>(dlsym(library, "avdevice_register_all"));
    if (!registerAll) {
        dlclose(library);
        return name + " has no avdevice_register_all: not FFmpeg's device library";
    }
    registerAll();
    opened = true;
    return "";
}

std::shared_ptr<ofBaseVideoGrabber> ofMakeCameraGrabber() { return std::make_shared<CameraGrabber>(); }

ofVideoGrabber::ofVideoGrabber() : grabber_(ofMakeCameraGrabber()) {}

ofVideoGrabber::~ofVideoGrabber() { close(); }

void ofVideoGrabber::setGrabber(std::shared_ptr<ofBaseVideoGrabber> grabber) {
    // The old grabber is stopped before it is replaced. The new one may be null, which the other
    // methods check for, and it delivers nothing until setup().
    close();
    grabber_ = std::move(grabber);
}

std::vector<ofVideoDevice> ofVideoGrabber::listDevices() const {
    return grabber_ ? grabber_->listDevices() : std::vector<ofVideoDevice>{};
}

// The device id and frame rate come from the members, so they have to be chosen before this call.
bool ofVideoGrabber::setup(int width, int height, bool useTexture) {
    useTexture_ = useTexture;
    frameNew_ = false;
    return grabber_ && grabber_->setup(deviceId_, width, height, frameRate_);
}

void ofVideoGrabber::close() {
    if (grabber_) grabber_->close();
    frameNew_ = false;
}

void ofVideoGrabber::update() {
    // Cleared first, so each early return reports no new frame. The pixels are copied below and
    // outlast the grabber's next update.
    frameNew_ = false;
    if (!grabber_ || !grabber_->isInitialized()) return;
    grabber_->update();
    if (!grabber_->isFrameNew()) return;
    pixels_ = grabber_->getPixels();
    frameNew_ = pixels_.isAllocated();
    if (frameNew_ && useTexture_) texture_.loadData(pixels_);
}

void ofVideoGrabber::draw(float x, float y, float w, float h) const {
    // Draws nothing until a frame has been uploaded. close() leaves the texture alone, so the last
    // picture can still be drawn afterwards.
    if (texture_.isAllocated()) texture_.draw(x, y, w, h);
}
