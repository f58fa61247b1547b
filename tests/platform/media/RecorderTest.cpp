// The recorder per codec, read back with ffprobe and ffmpeg (not with our player).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/media/AVFRecorderWrapper.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/GlTestContext.h"

namespace {

// The output of a command line.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
    ::pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string probe(const std::string& path, const std::string& entries) {
    return output("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=" + entries +
                  " -of csv=p=0 \"" + path + "\"");
}

// Every picture's grey level, in the order shown (each once, whatever its time), read back at one pixel.
std::vector<int> greyLevels(const std::string& path) {
    std::istringstream levels(output("ffmpeg -v error -i \"" + path +
                                     "\" -fps_mode passthrough -vf scale=1:1 -f rawvideo -pix_fmt gray - | od -An -tu1 -v"));
    std::vector<int> read;
    for (int level = 0; levels >> level;) read.push_back(level);
    return read;
}

// Every picture's time in seconds, in the order shown.
std::vector<double> pictureTimes(const std::string& path) {
    std::string listed = output("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 \"" +
                                path + "\"");
    std::replace(listed.begin(), listed.end(), ',', ' ');  // a frame's side data adds an empty field
    std::istringstream shown(listed);
    std::vector<double> times;
    for (double t = 0; shown >> t;) times.push_back(t);
    return times;
}

class RecorderTest : public veloran::test::GlTest {
protected:
    using Clock = std::chrono::steady_clock;
    // The wrapper stamps its frames by the test's clock, which moves only when the test moves it.
    void useTestClock(AVFRecorderWrapper& wrapper) {
        wrapper.clock = [this] { return now; };
    }
    // Sets the wrapper up for 64 x 36 pictures stamped by the test's clock and starts it.
    void begin(AVFRecorderWrapper& wrapper, const std::string& path, const std::string& codec, float fps) {
        useTestClock(wrapper);
        ASSERT_TRUE(wrapper.setup(path, 64, 36, codec, fps));
        ASSERT_TRUE(wrapper.start());
    }
    // Waits until the writer has taken every frame handed to it (frames come no faster than it
    // writes them, so none is dropped however busy the machine).
    static void waitForWriter(AVFRecorderWrapper& wrapper) {
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (wrapper.recorder()->queued() > 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Records `count` frames whose grey level tells their index, through addFrame, a thirtieth of
    // a second apart on the test's clock; `paced`, each after the writer took those before.
    int record(AVFRecorderWrapper& wrapper, ofFbo& frame, int count, bool paced = true) {
        int added = 0;
        for (int i = 0; i < count; ++i) {
            frame.begin();
            const int level = 16 + 8 * i;
            ofClear(level, level, level, 255);
            frame.end();
            lastAdded = wrapper.addFrame(frame);
            if (lastAdded) ++added;
            if (paced) waitForWriter(wrapper);
            now += std::chrono::microseconds(33334);
        }
        return added;
    }
    // The pictures a movie of `added` recorded frames holds: when the last frame was dropped, the
    // last one written is written again to last until the stop.
    int written(int added) const { return added + (added > 0 && !lastAdded ? 1 : 0); }
    // Stops, runs `meanwhile` and waits for the completion; its result (and the frames dropped it
    // told, in `dropped`).
    static bool stop(AVFRecorderWrapper& wrapper, const std::function<void()>& meanwhile = {},
                     uint64_t* dropped = nullptr) {
        std::promise<bool> done;
        auto result = done.get_future();
        std::atomic<int> calls{0};
        wrapper.stop([&](bool ok, uint64_t count) {
            ++calls;
            if (dropped) *dropped = count;
            done.set_value(ok);
        });
        if (meanwhile) meanwhile();
        EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const bool ok = result.get();
        EXPECT_EQ(calls.load(), 1);
        return ok;
    }
    Clock::time_point now{};
    bool lastAdded = false;
};

TEST_F(RecorderTest, RecordsKnownFramesInEachCodec) {
    const struct {
        const char* codec;
        const char* name;
        const char* tag;
        int width, height;  // input size
        int outWidth, outHeight;
        int frames;  // counts whose last picture comes out of reordering alone, or is the only one
    } cases[] = {
        {"h264", "h264", "avc1", 66, 38, 66, 38, 10},
        {"h264", "h264", "avc1", 64, 36, 64, 36, 1},
        {"hevc", "hevc", "hvc1", 64, 36, 64, 36, 13},
        {"prores", "prores", "apcn", 64, 36, 64, 36, 12},
        {"prores4444", "prores", "ap4h", 64, 36, 64, 36, 12},
        {"h264", "h264", "avc1", 1000, 1080, 666, 720, 12},  // the height limit
        {"h264", "h264", "avc1", 65, 35, 64, 34, 12},        // odd sides are made even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = movietest::folder() + "/rec-" + c.codec + "-" + std::to_string(c.width) + "-" +
                                 std::to_string(c.frames) + ".mov";
        AVFRecorderWrapper wrapper;
        useTestClock(wrapper);
        ASSERT_TRUE(wrapper.setup(path, c.width, c.height, c.codec, 30.0f));
        EXPECT_EQ(wrapper.outputWidth, c.outWidth);
        EXPECT_EQ(wrapper.outputHeight, c.outHeight);
        ASSERT_TRUE(wrapper.start());
        ofFbo frame;
        frame.allocate(c.width, c.height, GL_RGBA);
        const int added = record(wrapper, frame, c.frames);
        ASSERT_TRUE(stop(wrapper));
        EXPECT_EQ(added, c.frames);
        EXPECT_EQ(wrapper.droppedFrames(), 0u);
        EXPECT_EQ(probe(path, "codec_name,codec_tag_string,width,height,nb_read_frames"),
                  std::string(c.name) + "," + c.tag + "," + std::to_string(c.outWidth) + "," +
                      std::to_string(c.outHeight) + "," + std::to_string(written(added)));
        // Every frame's grey level: the last one written is 16 + 8 x (frames - 1).
        const std::vector<int> read = greyLevels(path);
        ASSERT_EQ(read.size(), size_t(c.frames));
        EXPECT_NEAR(read.back(), 16 + 8 * (c.frames - 1), 6);
    }
}

TEST_F(RecorderTest, AFullQueueDropsAndCountsWithoutWaiting) {
    const std::string path = movietest::folder() + "/held.mov";
    AVFRecorderWrapper wrapper;
    ASSERT_NO_FATAL_FAILURE(begin(wrapper, path, "h264", 30.0f));
    auto recorder = wrapper.recorder();
    recorder->holdWriter(true);
    ofFbo frame;
    frame.allocate(64, 36, GL_RGBA);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(record(wrapper, frame, 20, false), 20);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The first frames handed over fill the queue; the others are dropped and counted, those
    // still being read back when the stop hands them over too.
    EXPECT_EQ(wrapper.droppedFrames(), 20u - AVFRecorder::kQueueBound - wrapper.framesInFlight());
    uint64_t told = 0;
    ASSERT_TRUE(stop(wrapper, [&] { recorder->holdWriter(false); }, &told));
    EXPECT_EQ(wrapper.droppedFrames(), 20u - AVFRecorder::kQueueBound);
    EXPECT_EQ(told, 20u - AVFRecorder::kQueueBound) << "the end of the recording tells the frames dropped";
    // The last picture written is written again to last until the stop.
    EXPECT_EQ(probe(path, "nb_read_frames"), std::to_string(AVFRecorder::kQueueBound + 1));
}

// Frames that come at an uneven rate, as from an engine that runs slowly at times: each picture
// shows at the time it came, and the movie lasts as long as the recording, the last picture
// until the stop; frames that come faster than the movie's rate are left out. Every other frame,
// read back while the caller goes on, reaches the movie with its own picture in the order it came,
// the one still being read back at the stop too.
TEST_F(RecorderTest, AMovieLastsAsLongAsItsRecordingWhateverTheRateFramesCame) {
    const std::string path = movietest::folder() + "/uneven.mov";
    AVFRecorderWrapper wrapper;
    ASSERT_NO_FATAL_FAILURE(begin(wrapper, path, "h264", 60.0f));
    ofFbo frame;
    frame.allocate(64, 36, GL_RGBA);
    // Milliseconds before each frame: bursts, a steady run, and long waits.
    const int gaps[] = {0, 2, 3, 400, 17, 16, 17, 250, 1, 1, 33, 700, 16, 16, 120, 5, 300, 17, 17, 16};
    std::vector<double> times;
    std::vector<int> drawn;
    int added = 0, level = 16;
    for (int gap : gaps) {
        now += std::chrono::milliseconds(gap);
        frame.begin();
        ofClear(level, level, level, 255);
        frame.end();
        if (wrapper.addFrame(frame)) {
            ++added;
            times.push_back(std::chrono::duration<double>(now - Clock::time_point{}).count());
            drawn.push_back(level);
            level = std::min(level + 10, 235);
        }
        waitForWriter(wrapper);
    }
    now += std::chrono::milliseconds(640);  // the last picture stays this long before the stop
    const double seconds = std::chrono::duration<double>(now - Clock::time_point{}).count();
    EXPECT_GE(wrapper.framesInFlight(), 1u) << "the stop comes while a frame is being read back";
    ASSERT_TRUE(stop(wrapper));
    EXPECT_EQ(wrapper.framesInFlight(), 0u);
    // Three come too soon after the one before.
    EXPECT_EQ(added, int(std::size(gaps)) - 3);
    EXPECT_EQ(wrapper.droppedFrames(), 0u);
    const double duration = std::stod("0" + output("ffprobe -v error -show_entries format=duration -of csv=p=0 \"" +
                                                   path + "\""));
    EXPECT_NEAR(duration, seconds, 1.0 / 60 + 1e-3) << "the movie lasts as long as the recording";
    // Each picture at the time it came, within a frame, and the last one again to last until the stop.
    const std::vector<double> pts = pictureTimes(path);
    const std::vector<int> levels = greyLevels(path);
    ASSERT_EQ(pts.size(), times.size() + 1);
    ASSERT_EQ(levels.size(), drawn.size() + 1);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(pts[i], times[i], 1.0 / 60 + 1e-3) << "frame " << i;
        EXPECT_NEAR(levels[i], drawn[i], 6) << "frame " << i;
    }
    EXPECT_NEAR(levels.back(), drawn.back(), 6);
}

// Recordings of fewer pictures than the encoder holds back for reordering, at spacings that leave
// one or two pictures (the end's repeat included): each finishes and lasts as long as it ran.
TEST_F(RecorderTest, AShortRecordingFinishesWhateverItsSpacing) {
    const struct {
        int frames, gapMs, endMs;
    } cases[] = {{1, 0, 0}, {1, 45, 300}, {1, 10, 80}, {2, 0, 0}, {2, 0, 80}, {2, 45, 0}, {2, 100, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames " + std::to_string(c.gapMs) + " ms apart, stopped " +
                     std::to_string(c.endMs) + " ms later");
        now = Clock::time_point{};
        const std::string path = movietest::folder() + "/short.mov";
        AVFRecorderWrapper wrapper;
        ASSERT_NO_FATAL_FAILURE(begin(wrapper, path, "hevc", 24.0f));
        ofFbo frame;
        frame.allocate(64, 36, GL_RGBA);
        for (int i = 0; i < c.frames; ++i) {
            if (i > 0) now += std::chrono::milliseconds(c.gapMs);
            frame.begin();
            ofClear(40 * (i + 1), 40, 40, 255);
            frame.end();
            wrapper.addFrame(frame);
        }
        now += std::chrono::milliseconds(c.endMs);
        const double seconds = std::chrono::duration<double>(now - Clock::time_point{}).count();
        ASSERT_TRUE(stop(wrapper));
        const double duration =
            std::stod("0" + output("ffprobe -v error -show_entries format=duration -of csv=p=0 \"" + path + "\""));
        EXPECT_NEAR(duration, std::max(1.0, std::round(seconds * 24)) / 24, 1.0 / 24 + 1e-3);
    }
}

TEST_F(RecorderTest, AFailedRecordingLeavesTheOldFile) {
    const std::string folder = movietest::folder() + "/keep";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/take.mov";
    std::ofstream(path) << "the earlier take";
    AVFRecorderWrapper wrapper;
    ASSERT_NO_FATAL_FAILURE(begin(wrapper, path, "hevc", 30.0f));
    ofFbo frame;
    frame.allocate(64, 36, GL_RGBA);
    record(wrapper, frame, 3);
    wrapper.recorder()->breakWriter();
    EXPECT_FALSE(stop(wrapper));
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the earlier take");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(RecorderTest, StopsAndRefusals) {
    AVFRecorderWrapper wrapper;
    bool result = true;
    wrapper.stop([&](bool ok, uint64_t) { result = ok; });
    EXPECT_FALSE(result);  // never set up
    const std::string path = movietest::folder() + "/unused.mov";
    ASSERT_TRUE(wrapper.setup(path, 64, 36, "H264", 30.0f));  // falls back to H.264
    wrapper.stop([&](bool ok, uint64_t) { result = ok; });
    EXPECT_TRUE(result);  // set up, not started
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(AVFRecorderWrapper::codecForString("prores"), AVFRecorderWrapper::codecForString("prores422"));

    AVFRecorder recorder(path, 64, 36, 30);
    RecorderError error;
    EXPECT_FALSE(recorder.setupAudioInput(48000, 2, &error));
    EXPECT_EQ(error.code, AVFRecorder::kVideoFirst);
    EXPECT_FALSE(recorder.addPixelBuffer(std::make_shared<RecorderPixelBuffer>(), {0, 30}));
    std::optional<RecorderError> finished;
    recorder.finishRecording([&](std::optional<RecorderError> e) { finished = e; });
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->code, AVFRecorder::kNotRecording);
}

TEST_F(RecorderTest, RecordsSoundAsAac) {
    const std::string path = movietest::folder() + "/sound.mov";
    AVFRecorderWrapper wrapper;
    useTestClock(wrapper);
    ASSERT_TRUE(wrapper.setup(path, 64, 36, "h264", 30.0f));
    ASSERT_TRUE(wrapper.setupAudio(48000, 2));
    ASSERT_TRUE(wrapper.start());
    ofFbo frame;
    frame.allocate(64, 36, GL_RGBA);
    std::vector<float> tone(1600 * 2, 0.25f);
    for (int i = 0; i < 6; ++i) {
        record(wrapper, frame, 1);
        wrapper.addAudioSamples(tone.data(), 1600);
    }
    ASSERT_TRUE(stop(wrapper));
    EXPECT_EQ(output("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,channels -of csv=p=0 \"" +
                     path + "\""),
              "aac,2");
}

}  // namespace
