// The recorder per codec, read back with ffprobe and ffmpeg (not with our player).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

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

class RecorderTest : public veloran::test::GlTest {
protected:
    // Records `count` frames whose grey level tells their index, through addFrame.
    int record(AVFRecorderWrapper& wrapper, ofFbo& frame, int count) {
        int added = 0;
        for (int i = 0; i < count; ++i) {
            frame.begin();
            const int level = 16 + 8 * i;
            ofClear(level, level, level, 255);
            frame.end();
            if (wrapper.addFrame(frame)) ++added;
        }
        return added;
    }
    // Stops and waits for the completion; its result.
    static bool stop(AVFRecorderWrapper& wrapper) {
        std::promise<bool> done;
        auto result = done.get_future();
        std::atomic<int> calls{0};
        wrapper.stop([&](bool ok) {
            ++calls;
            done.set_value(ok);
        });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const bool ok = result.get();
        EXPECT_EQ(calls.load(), 1);
        return ok;
    }
};

TEST_F(RecorderTest, RecordsKnownFramesInEachCodec) {
    const struct {
        const char* codec;
        const char* name;
        const char* tag;
        int width, height;  // input size
        int outWidth, outHeight;
    } cases[] = {
        {"h264", "h264", "avc1", 66, 38, 66, 38},
        {"hevc", "hevc", "hvc1", 64, 36, 64, 36},
        {"prores", "prores", "apcn", 64, 36, 64, 36},
        {"prores4444", "prores", "ap4h", 64, 36, 64, 36},
        {"h264", "h264", "avc1", 1000, 1080, 666, 720},  // the height limit
        {"h264", "h264", "avc1", 65, 35, 64, 34},        // odd sides are made even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = movietest::folder() + "/rec-" + c.codec + "-" + std::to_string(c.width) + ".mov";
        AVFRecorderWrapper wrapper;
        ASSERT_TRUE(wrapper.setup(path, c.width, c.height, c.codec, 30.0f));
        EXPECT_EQ(wrapper.outputWidth, c.outWidth);
        EXPECT_EQ(wrapper.outputHeight, c.outHeight);
        ASSERT_TRUE(wrapper.start());
        ofFbo frame;
        frame.allocate(c.width, c.height, GL_RGBA);
        const int added = record(wrapper, frame, 12);
        ASSERT_TRUE(stop(wrapper));
        const uint64_t dropped = wrapper.droppedFrames();
        EXPECT_EQ(uint64_t(added) + dropped, 12u);
        EXPECT_EQ(probe(path, "codec_name,codec_tag_string,width,height,nb_read_frames"),
                  std::string(c.name) + "," + c.tag + "," + std::to_string(c.outWidth) + "," +
                      std::to_string(c.outHeight) + "," + std::to_string(added));
        // Every frame's grey level, read back at one pixel: the last one written is 16 + 8 x 11.
        if (dropped == 0) {
            std::istringstream levels(output("ffmpeg -v error -i \"" + path +
                                             "\" -vf scale=1:1 -f rawvideo -pix_fmt gray - | od -An -tu1 -v"));
            std::vector<int> read;
            for (int level = 0; levels >> level;) read.push_back(level);
            ASSERT_EQ(read.size(), 12u);
            EXPECT_NEAR(read.back(), 16 + 8 * 11, 6);
        }
    }
}

TEST_F(RecorderTest, AFullQueueDropsAndCountsWithoutWaiting) {
    const std::string path = movietest::folder() + "/held.mov";
    AVFRecorderWrapper wrapper;
    ASSERT_TRUE(wrapper.setup(path, 64, 36, "h264", 30.0f));
    ASSERT_TRUE(wrapper.start());
    wrapper.recorder()->holdWriter(true);
    ofFbo frame;
    frame.allocate(64, 36, GL_RGBA);
    const auto started = std::chrono::steady_clock::now();
    const int added = record(wrapper, frame, 20);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(added, int(AVFRecorder::kQueueBound));
    EXPECT_EQ(wrapper.droppedFrames(), 20u - AVFRecorder::kQueueBound);
    wrapper.recorder()->holdWriter(false);
    ASSERT_TRUE(stop(wrapper));
    EXPECT_EQ(probe(path, "nb_read_frames"), std::to_string(added));
}

TEST_F(RecorderTest, AFailedRecordingLeavesTheOldFile) {
    const std::string folder = movietest::folder() + "/keep";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/take.mov";
    std::ofstream(path) << "the earlier take";
    AVFRecorderWrapper wrapper;
    ASSERT_TRUE(wrapper.setup(path, 64, 36, "hevc", 30.0f));
    ASSERT_TRUE(wrapper.start());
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
    wrapper.stop([&](bool ok) { result = ok; });
    EXPECT_FALSE(result);  // never set up
    const std::string path = movietest::folder() + "/unused.mov";
    ASSERT_TRUE(wrapper.setup(path, 64, 36, "H264", 30.0f));  // falls back to H.264
    wrapper.stop([&](bool ok) { result = ok; });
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
