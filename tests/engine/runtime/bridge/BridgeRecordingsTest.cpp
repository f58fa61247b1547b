// The bridge's recordings, ticked on the test's thread: a 1920 x 1080 node recorded as H.264 at
// 1280 x 720 and read back with ffprobe and ffmpeg, a switch to a node of another size, the
// engine's stop finishing an open file (with the frames a running engine thread was still reading
// back), a movie as long as its recording while the engine ticks unevenly, and the refusals (a
// folder in the way, unknown ids).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/model/Identifiers.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/Recordings.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"
#include "tests/support/Processes.h"

namespace runtimetest {
namespace {

namespace fs = std::filesystem;

// The command's output without its last line break.
std::string output(const std::string& command) {
    std::string text = veloran::test::commandOutput(command);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The threads the process has now.
size_t threadCount() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// codec,width,height of the first video stream.
std::string probe(const fs::path& movie) {
    return output("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 \"" +
                  movie.string() + "\"");
}

// The RGB colour at (x, y) of the movie's last frame.
std::array<int, 3> pixelOfMovie(const fs::path& movie, int x, int y) {
    std::istringstream values(output("ffmpeg -v error -sseof -0.3 -i \"" + movie.string() + "\" -frames:v 1 -vf format=rgb24,crop=1:1:" +
                                     std::to_string(x) + ":" + std::to_string(y) +
                                     " -f rawvideo -pix_fmt rgb24 - | od -An -tu1 -v"));
    std::array<int, 3> rgb{-1, -1, -1};
    for (int& c : rgb) values >> c;
    return rgb;
}

// Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
class QuadrantSource : public VideoSource {
public:
    QuadrantSource(const std::string& id, int width, int height)
        : VideoSource(id, "Quadrants", VideoSource_Icon), width_(width), height_(height) {}
    void setup() override {
        outputFbo->allocate(width_, height_, GL_RGBA);
    }
    void update() override {
        outputFbo->begin();
        ofClear(0, 0, 0, 255);
        const float w = float(width_) / 2, h = float(height_) / 2;
        const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int q = 0; q < 4; ++q) {
            ofSetColor(colours[q][0], colours[q][1], colours[q][2]);
            ofDrawRectangle(float(q % 2) * w, float(q / 2) * h, w, h);
        }
        ofSetColor(255);
        outputFbo->end();
    }

private:
    int width_, height_;
};

class BridgeRecordingsTest : public EngineTest {
protected:
    static std::string addQuadrants(int width, int height) {
        return bridge::runOnEngineThread(
            [&] {
                auto source = std::make_shared<QuadrantSource>(generateUUID(), width, height);
                VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
                return source->id();
            },
            std::string());
    }
    static void ticks(int count) {
        for (int i = 0; i < count; ++i) loop().tick();
    }
    // Stops the recording and waits for its one report; `stopped` is when the stop call returned.
    static bool stopAndWait(const char* id, std::string* error = nullptr,
                            std::chrono::steady_clock::time_point* stopped = nullptr) {
        static std::atomic<int> calls;
        static std::atomic<bool> success;
        static std::string reason;
        calls = 0;
        vlr_stop_recording(id, [](const char*, bool ok, const char* why, uint64_t) {
            reason = why ? why : "";
            success = ok;
            ++calls;
        });
        if (stopped) *stopped = std::chrono::steady_clock::now();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (calls == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(calls.load(), 1);
        if (error) *error = reason;
        return success;
    }
    fs::path folder = fs::path(testing::TempDir()) / "recordings";
};

TEST_F(BridgeRecordingsTest, AFullHdNodeIsRecordedAsH264At720pWithItsQuadrantsInPlace) {
    fs::create_directories(folder);
    const std::string node = addQuadrants(1920, 1080);
    const std::string small = addQuadrants(320, 180);
    ticks(2);
    const fs::path movie = folder / "Recording_fullhd.mov";
    char* error = nullptr;
    char* id = vlr_start_recording(node.c_str(), movie.c_str(), "h264", 60, &error);
    ASSERT_NE(id, nullptr) << (error ? error : "");
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(vlr_is_recording(id));
    ticks(10);
    // Another node of another size is scaled to the recording's size.
    EXPECT_TRUE(vlr_set_recording_node(id, small.c_str()));
    EXPECT_FALSE(vlr_set_recording_node(id, "no-such-node"));
    ticks(10);
    EXPECT_FALSE(fs::exists(movie)) << "the movie takes its name only once it is complete";
    EXPECT_TRUE(stopAndWait(id));
    EXPECT_FALSE(vlr_is_recording(id));
    vlr_free_string(id);

    EXPECT_EQ(probe(movie), "h264,1280,720");
    // (Colour conversion on the way in and out moves pure colours by up to about 40 levels.)
    const std::array<int, 3> expected[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int q = 0; q < 4; ++q) {
        const auto rgb = pixelOfMovie(movie, 320 + (q % 2) * 640, 180 + (q / 2) * 360);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[size_t(c)], expected[q][c], 48) << "quadrant " << q << " channel " << c;
    }
}

// Keeps the errors logged while it lives.
class LoggedErrors : public ofBaseLoggerChannel {
public:
    LoggedErrors() : previous_(ofGetLoggerChannel()) {}
    ~LoggedErrors() override = default;
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        if (level < OF_LOG_ERROR) return;
        std::lock_guard<std::mutex> lock(mutex_);
        text_ += module + ": " + message + "\n";
    }
    std::string text() {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    std::shared_ptr<ofBaseLoggerChannel> previous() const { return previous_; }

private:
    std::shared_ptr<ofBaseLoggerChannel> previous_;
    std::mutex mutex_;
    std::string text_;
};

// The engine thread stops while it reads frames back: they reach the file, which the stop finishes.
TEST_F(BridgeRecordingsTest, TheEngineThreadsStopTakesTheFramesStillBeingReadBack) {
    fs::create_directories(folder);
    const std::string node = addCountingSource();
    ticks(2);
    auto source = std::dynamic_pointer_cast<CountingSource>(VideoSourceService::getInstance()->videoSourceForId(node));
    ASSERT_TRUE(source);
    const fs::path movie = folder / "running.mov";
    char* id = vlr_start_recording(node.c_str(), movie.c_str(), "h264", 60, nullptr);
    ASSERT_NE(id, nullptr);
    auto errors = std::make_shared<LoggedErrors>();
    ofSetLoggerChannel(errors);
    const int before = source->updates;
    vlr_start_engine_thread();
    const auto started = std::chrono::steady_clock::now();
    while (source->updates < before + 10 && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    vlr_stop_engine_thread();
    ofSetLoggerChannel(errors->previous());
    EXPECT_EQ(errors->text(), "");
    EXPECT_EQ(Recordings::getInstance()->activeCount(), 0u);
    EXPECT_EQ(probe(movie), "h264," + std::to_string(Width) + "," + std::to_string(Height & ~1));
    vlr_free_string(id);
}

TEST_F(BridgeRecordingsTest, TheEnginesStopFinishesAnOpenFile) {
    fs::create_directories(folder);
    const std::string node = addQuadrants(64, 36);
    ticks(2);
    const fs::path movie = folder / "open.mov";
    const size_t threads = threadCount();
    char* id = vlr_start_recording(node.c_str(), movie.c_str(), "h264", 30, nullptr);
    ASSERT_NE(id, nullptr);
    ticks(10);
    vlr_stop_engine_thread();  // no engine thread runs here: only the files are finished
    EXPECT_EQ(Recordings::getInstance()->activeCount(), 0u);
    EXPECT_EQ(threadCount(), threads) << "the recorder's writer thread is joined, not left to end by itself";
    EXPECT_FALSE(vlr_is_recording(id));
    EXPECT_EQ(probe(movie), "h264,64,36");
    // Stopping it afterwards finds nothing to stop and says so once.
    std::string why;
    EXPECT_FALSE(stopAndWait(id, &why));
    EXPECT_FALSE(why.empty());
    vlr_free_string(id);
}

// The engine ticks at an uneven rate for a while (runs of frames and pauses of up to a third of a
// second): the movie lasts as long as the recording did, within a frame.
TEST_F(BridgeRecordingsTest, AMovieLastsAsLongAsTheRecordingWhileTheEngineRunsUnevenly) {
    using Clock = std::chrono::steady_clock;
    fs::create_directories(folder);
    const std::string node = addQuadrants(64, 36);
    ticks(2);
    const fs::path movie = folder / "uneven.mov";
    const auto beforeStart = Clock::now();
    char* id = vlr_start_recording(node.c_str(), movie.c_str(), "h264", 60, nullptr);
    const auto afterStart = Clock::now();
    ASSERT_NE(id, nullptr);
    const int pauses[] = {0, 0, 5, 16, 90, 16, 16, 330, 2, 40, 200, 16, 16, 16};
    for (size_t i = 0; Clock::now() - afterStart < std::chrono::seconds(2); ++i) {
        ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauses[i % std::size(pauses)]));
    }
    const auto beforeStop = Clock::now();
    Clock::time_point afterStop;
    EXPECT_TRUE(stopAndWait(id, nullptr, &afterStop));
    vlr_free_string(id);
    const double duration =
        std::stod("0" + output("ffprobe -v error -show_entries format=duration -of csv=p=0 \"" + movie.string() + "\""));
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double frame = 1.0 / 60;
    EXPECT_GE(duration, seconds(beforeStop - afterStart) - frame);
    EXPECT_LE(duration, seconds(afterStop - beforeStart) + frame);
}

TEST_F(BridgeRecordingsTest, RefusesWhatCannotBeRecordedAndWritesNothing) {
    fs::create_directories(folder);
    const fs::path file = folder / "plain.txt";
    std::ofstream(file) << "not a folder";
    const std::string node = addQuadrants(64, 36);
    ticks(2);
    struct Case {
        std::string node;
        fs::path path;
    };
    const Case cases[] = {
        {node, file / "under-a-file.mov"},  // a regular file where a folder should be
        {node, folder},                     // the target is a folder
        {"no-such-node", folder / "unknown.mov"},
        {node, fs::path()},
    };
    for (const auto& c : cases) {
        char* error = nullptr;
        EXPECT_EQ(vlr_start_recording(c.node.c_str(), c.path.c_str(), "h264", 60, &error), nullptr) << c.path;
        ASSERT_NE(error, nullptr) << c.path;
        EXPECT_STRNE(error, "") << c.path;
        vlr_free_string(error);
    }
    EXPECT_FALSE(fs::exists(file / "under-a-file.mov"));
    EXPECT_FALSE(fs::exists(folder / "unknown.mov"));
    EXPECT_EQ(Recordings::getInstance()->activeCount(), 0u);
    EXPECT_FALSE(vlr_is_recording("recording_999"));
    EXPECT_FALSE(vlr_is_recording(nullptr));
}

}  // namespace
}  // namespace runtimetest
