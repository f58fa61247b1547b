// The file source on tiny index movies (a pixel tells the frame shown), in cached and streaming
// mode, with the test driving the play clock.
#include <fstream>
#include <future>
#include <functional>
#include <sys/stat.h>

#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/sources/FileSource.h"
#include "platform/media/AVFRecorderWrapper.h"
#include "platform/media/IOSurfaceVideoPlayer.h"
#include "tests/engine/sources/MovieSourceTestSupport.h"
#include "tests/support/ContactSheet.h"

namespace {

using namespace sourcetest;

// Plays small generated movies through a file source and compares the frame number read from its
// output with one worked out by hand. The fixture prepares a 48-frame movie, and add() builds a
// source and registers it under an id, so a test that reuses an id removes the earlier source
// first. The tests move time themselves, through step() or by raising clock, which makes the
// expected frames exact. Other cases cover the choice between cached and streaming play, set-up
// and teardown, files that do not load, and the JSON entry. The last test records and plays
// pictures for a person to look at.
class FileSourceTest : public MovieSourceTest {
protected:
    void SetUp() override {
        MovieSourceTest::SetUp();
        movie = movietest::indexMovie("index48.mp4");
        // Stops here when no movie was produced, since the tests would otherwise report wrong
        // frames instead of the missing tool.
        ASSERT_TRUE(std::filesystem::exists(movie)) << "the ffmpeg tool is needed";
    }

    // Makes a source for path and registers it under id. Returns null when no source could be
    // made, as for a missing file, or when the source is of another type, so callers assert the
    // result before using it.
    std::shared_ptr<FileSource> add(const std::string& path, const std::string& id = "movie") {
        // The display name stays the same whatever path is given; the restored source in the
        // round-trip test is therefore called "index48", the name without its extension.
        auto made = sources().makeFileSource("index48.mp4", path, id, nlohmann::json(0), {});
        if (!made) return nullptr;
        sources().addVideoSource(made, id, nlohmann::json(0));
        return std::dynamic_pointer_cast<FileSource>(made);
    }

    std::string movie;
};

// One move of the clock and the frame expected after it. The optional before action runs ahead of
// the move, so its effect is already in force while the time passes.
struct Step {
    double seconds;
    int frame;
    std::function<void(FileSource&)> before = nullptr;
};

// A named run of steps on a fresh source. The prepare action runs once, after the mode is chosen
// and before the first step; null leaves the source as it was made.
struct PlayCase {
    const char* name;
    std::function<void(FileSource&)> prepare;
    std::vector<Step> steps;
};

TEST_F(FileSourceTest, PlaysRangesLoopsBouncesAndSpeedsInBothModes) {
    // Start and end are fractions of the whole movie: 0.25 to 0.75 of 2 s is 0.5 s to 1.5 s, or
    // frames 12 to 36. Setting the two parameters is followed by applyRanges() to bring them into
    // force.
    const auto range = [](float start, float end) {
        return [start, end](FileSource& s) {
            s.videoSourceSettings->start->setValue(start);
            s.videoSourceSettings->end->setValue(end);
            s.applyRanges();
        };
    };
    const auto boomerang = [](FileSource& s) { s.boomerangParameter->setValue(1.0f); };
    const auto speed = [](float v) { return [v](FileSource& s) { s.setSpeed(v); }; };
    const auto playing = [](bool p) { return [p](FileSource& s) { s.setPlaying(p); }; };
    const auto position = [](float v) { return [v](FileSource& s) { s.setPosition(v); }; };
    // 48 frames at 24 per second: the frame at time t is t x 24, rounded down. Steps stay within a
    // second (a longer stall does not advance a cached source).
    const PlayCase cases[] = {
        {"loop", nullptr, {{0.26, 6}, {0.5, 18}, {0.99, 42}, {0.5, 0}, {0.26, 6}}},
        {"range", range(0.25f, 0.75f), {{0.26, 18}, {0.5, 30}, {0.5, 12}, {0.26, 18}}},
        {"boomerang", boomerang, {{0.875, 21}, {0.875, 42}, {0.5, 47}, {0.26, 41}, {1.0, 17}, {0.9, 0}, {0.26, 6}}},
        {"speed 2", speed(2.0f), {{0.0, 0}, {0.25, 12}, {0.25, 24}}},
        {"negative speed", speed(-1.0f), {{0.0, 47}, {0.26, 41}, {0.5, 29}}},
        {"pause", nullptr, {{0.26, 6}, {0.5, 6, playing(false)}, {0.25, 12, playing(true)}}},
        {"position moved", nullptr, {{0.26, 6}, {0.0, 24, position(0.5f)}, {0.26, 30}}},
    };
    // The same table runs in both modes, so cached and streaming play must agree on each frame.
    for (bool cached : {true, false}) {
        for (const PlayCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cached ? " (cached)" : " (streaming)"));
            auto source = add(movie);
            ASSERT_TRUE(source);
            // The cache is filled when the source is made, so all 48 frames are there even for the
            // runs that then switch to streaming.
            ASSERT_EQ(source->cachedFrameCount(), 48);
            source->setCachedMode(cached);
            if (c.prepare) c.prepare(*source);
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const Step& s = c.steps[i];
                if (s.before) s.before(*source);
                EXPECT_EQ(step(*source, s.seconds), s.frame) << "step " << i;
            }
            // Frees the id, so the next case starts with a new source that carries over no
            // position, speed or range.
            sources().removeVideoSource("movie");
        }
    }
}

// The position is a fraction of the duration: 0.5 s of 2 s is 0.25. The following 2 s gap is
// longer than a second and is ignored, leaving the source at 0.5 x 24 = frame 12.
TEST_F(FileSourceTest, CachedPositionFollowsThePlayTimeAndAStallDoesNotJump) {
    auto source = add(movie);
    ASSERT_TRUE(source);
    step(*source, 0.5);
    EXPECT_NEAR(source->positionValue(), 0.25f, 1e-4);
    EXPECT_EQ(step(*source, 2.0), 12);  // more than a second between ticks: no advance
}

// Only 24 of the 72 promised frames can be decoded, a third and so under the half that is
// required. The source then streams (playbackMode 1) and still shows the right frames, while a
// complete movie keeps its cache (playbackMode 0).
TEST_F(FileSourceTest, AdmitsTheCacheOnlyWhenHalfTheFramesDecode) {
    // 24 frames of video in a file that lasts 3 s (its sound is longer): 72 frames are promised.
    const std::string shortVideo = movietest::folder() + "/short-video.mp4";
    // The grey level rises by 4 with each frame, from 16 to 108, and lossless coding keeps
    // neighbouring frames apart. The 3 s sine track is what makes the file outlast its picture.
    ASSERT_TRUE(movietest::run("ffmpeg -v error -y -f lavfi -i \"nullsrc=s=64x36:r=24:d=1,format=yuv420p,geq=lum='16+4*N':"
                               "cb=128:cr=128\" -f lavfi -i sine=d=3 -c:v libx264 -qp 0 -c:a aac \"" +
                               shortVideo + "\""));
    auto source = add(shortVideo);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->player.isLoaded());
    // The count comes from the file's length, not from what decodes; a small margin is left below
    // 72.
    EXPECT_GE(source->frameCount, 70);
    EXPECT_FALSE(source->cacheAvailable());
    EXPECT_EQ(source->playbackMode, 1);
    EXPECT_EQ(step(*source, 0.26), 6);  // streams what decodes

    // A second id, because the short movie is still registered as "movie".
    auto whole = add(movie, "whole");
    EXPECT_EQ(whole->playbackMode, 0);
    EXPECT_EQ(whole->cachedFrameCount(), 48);
}

// The first movie gives the output its own size, 64 x 36. Setting up again on the same path must
// reload the player and the cache and also rewind: the second 0.26 s step gives frame 6, where
// continued play would be at 0.52 s, frame 12.
TEST_F(FileSourceTest, AdoptsTheMovieSizeOnceAndSetsUpAgainOnTheSamePath) {
    auto source = add(movie);
    ASSERT_TRUE(source);
    EXPECT_EQ(LayoutStateService::getInstance()->outputWidth(), 64.0f);
    EXPECT_EQ(LayoutStateService::getInstance()->outputHeight(), 36.0f);
    step(*source, 0.26);
    source->setup();
    EXPECT_TRUE(source->player.isLoaded());
    EXPECT_EQ(source->cachedFrameCount(), 48);
    EXPECT_EQ(step(*source, 0.26), 6);
    // A new output size: the source sets up again at that size, from the range start.
    LayoutStateService::getInstance()->setCustomResolution(32, 18);
    // Read with no step in between, so the change of resolution itself must have replaced the
    // output frame.
    EXPECT_EQ(source->outputFbo->getWidth(), 32.0f);
    EXPECT_EQ(step(*source, 0.26), 6);
}

// The square movie keeps its shape while it shrinks to 2880 x 2880. That is 8,294,400 pixels, as
// many as 3840 x 2160, or about 33 MB at four bytes a pixel.
TEST_F(FileSourceTest, ABigMovieSetsTheOutputSizeScaledDownToTheFrameBudget) {
    // 8192 x 8192 would make every node's frames a quarter of a gigabyte each.
    auto source = add(movietest::bigMovie(), "big");
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->player.isLoaded());
    EXPECT_EQ(LayoutStateService::getInstance()->outputWidth(), 2880.0f);
    EXPECT_EQ(LayoutStateService::getInstance()->outputHeight(), 2880.0f);
    EXPECT_EQ(source->outputFbo->getWidth(), 2880.0f);
    ASSERT_EQ(source->cachedFrameCount(), 1);
    // The cached frame is scaled down too; keeping it at 8192 would hold the large picture in
    // memory although the output is small.
    EXPECT_EQ(source->cachedFrames[0]->getWidth(), 2880.0f);
    EXPECT_EQ(step(*source, 0.1), 0);
}

TEST_F(FileSourceTest, TeardownReleasesEveryFrame) {
    auto source = add(movie);
    ASSERT_TRUE(source);
    // A weak pointer does not keep the texture alive, so it expires only if teardown() drops the
    // last owner. A shared pointer here would itself hold the frame.
    std::weak_ptr<ofTexture> first = source->cachedFrames.front();
    source->teardown();
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(source->cacheAvailable());
    EXPECT_FALSE(source->player.isLoaded());
    EXPECT_FALSE(source->outputFbo->isAllocated());
}

// A source is still made for these paths, but its player stays unloaded, and updating it must
// neither crash nor hang.
TEST_F(FileSourceTest, UnreadableFilesLeaveTheSourceUnloadedAndTheTickRunning) {
    const std::string folder = movietest::folder();
    const std::string empty = folder + "/empty-source.mp4";
    std::ofstream(empty).close();
    const std::string text = folder + "/text-source.mp4";
    std::ofstream(text) << "no movie here\n";
    // Opening a named pipe for reading normally blocks until something writes to it, and nothing
    // does here. A loader that simply opened the path would stop the test at this entry.
    const std::string fifo = folder + "/fifo-source.mp4";
    ::mkfifo(fifo.c_str(), 0600);
    const std::string sound = folder + "/sound-source.m4a";
    movietest::run("ffmpeg -v error -y -f lavfi -i sine=d=0.5 -c:a aac \"" + sound + "\"");
    // In order: no bytes at all, bytes that are not a movie, a pipe, sound without a picture, and
    // a directory.
    for (const std::string& path : {empty, text, fifo, sound, folder}) {
        SCOPED_TRACE(path);
        auto source = add(path, "broken");
        ASSERT_TRUE(source);
        EXPECT_FALSE(source->player.isLoaded());
        for (int i = 0; i < 3; ++i) {
            clock += 0.1;
            sources().update();
        }
        sources().removeVideoSource("broken");
    }
    // A missing file cannot even be bookmarked: no source is made.
    EXPECT_FALSE(add(folder + "/missing.mp4", "missing"));
    // An empty path makes the "Empty" source.
    auto blank = sources().makeFileSource("x", "", "blank", nlohmann::json(0), {});
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->sourceName, "Empty");
}

// Saves a changed source, removes it and builds it again from the JSON. The start of 0.25 must be
// in force at once: a step of 0 s shows frame 0.25 x 48 = 12.
TEST_F(FileSourceTest, TheSourcesEntryRoundTrips) {
    auto source = add(movie);
    ASSERT_TRUE(source);
    source->setVolume(0.25f);
    source->boomerangParameter->setValue(1.0f);
    source->videoSourceSettings->start->setValue(0.25f);
    source->videoSourceSettings->end->setValue(0.75f);
    source->x = 12.0f;
    source->y = 34.0f;
    nlohmann::json entry = source->serialize();
    EXPECT_EQ(keysOf(entry), (std::vector<std::string>{"boomerang", "id", "mute", "path", "settings", "sourceName",
                                                       "videoSourceType", "volume", "x", "y"}));
    EXPECT_EQ(entry["videoSourceType"], 1);
    EXPECT_EQ(entry["mute"], true);
    // The entry is edited to ask for sound, so the muted state found after loading can only come
    // from set-up, not from the saved value.
    entry["mute"] = false;
    sources().removeVideoSource("movie");
    ASSERT_TRUE(sources().loadVideoSource(entry));
    auto restored = std::dynamic_pointer_cast<FileSource>(sources().videoSourceForId("movie"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->path, movie);
    EXPECT_EQ(restored->sourceName, "index48");
    EXPECT_FLOAT_EQ(restored->volumeValue(), 0.25f);
    EXPECT_TRUE(restored->boomerangParameter->boolValue);
    EXPECT_FLOAT_EQ(restored->videoSourceSettings->start->value, 0.25f);
    EXPECT_FLOAT_EQ(restored->videoSourceSettings->end->value, 0.75f);
    EXPECT_TRUE(restored->isMuted());  // set-up always mutes
    EXPECT_FLOAT_EQ(restored->x, 12.0f);
    EXPECT_EQ(step(*restored, 0.0), 12);
}

// A picture to record: a colour ramp with a white disc whose place tells the frame.
void drawRecordedFrame(ofFbo& frame, int index) {
    // Eight colour bars fill the frame, each drawn one pixel wider to leave no gap. The disc moves
    // 12 pixels per frame: its centre is at 20 for frame 0 and at 152 for frame 11, which with a
    // radius of 14 stays inside a width of 192.
    frame.begin();
    for (int x = 0; x < 8; ++x) {
        ofSetColor(x * 32, 255 - x * 32, 96 + x * 16);
        ofDrawRectangle(x * frame.getWidth() / 8, 0, frame.getWidth() / 8 + 1, frame.getHeight());
    }
    ofSetColor(255);
    ofDrawCircle(20.0f + index * 12.0f, frame.getHeight() / 2, 14.0f);
    frame.end();
}

// What a file source shows, to be looked at: movie_contact_sheet.png beside the test program holds
// frames at chosen positions, a boomerang run, and a frame of each recorder codec read back.
TEST_F(FileSourceTest, ContactSheetOfPositionsABoomerangRunAndEachCodec) {
    // The frame's number drawn large (grey levels alone when the ffmpeg tool cannot draw text).
    std::string numbered = movietest::indexMovie("sheet.mp4", 48, 24, 192, 108,
                                                 "-c:v libx264 -crf 18 -g 12 -pix_fmt yuv420p "
                                                 "-vf drawtext=text=%{n}:fontsize=60:fontcolor=white:x=60:y=30");
    // Without the numbered movie, the plain grey one of the same size and length takes its place,
    // so the sheet can still be made.
    if (!std::filesystem::exists(numbered)) numbered = movietest::indexMovie("sheet-grey.mp4", 48, 24, 192, 108);
    veloran::test::ContactSheet sheet(3, 8, 1);

    auto source = add(numbered);
    ASSERT_TRUE(source);
    const float positions[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        source->setPosition(positions[i]);
        // A step of no time draws the frame at the new position without playing on from it.
        step(*source, 0.0);
        sheet.place(0, i, source->outputFbo->getTexture());
    }
    sheet.label(0, "positions 0, 0.25, 0.5, 0.75, 1");

    sources().removeVideoSource("movie");
    // A new source starts at frame 0; the old one was left at position 1. Eight steps of 0.5 s
    // make 4 s, once through the 2 s movie and once back.
    source = add(numbered);
    ASSERT_TRUE(source);
    source->boomerangParameter->setValue(1.0f);
    for (int i = 0; i < 8; ++i) {
        step(*source, 0.5);
        sheet.place(1, i, source->outputFbo->getTexture());
    }
    sheet.label(1, "boomerang from the start, every half second");
    sources().removeVideoSource("movie");

    const char* codecs[] = {"h264", "hevc", "prores", "prores4444"};
    for (int c = 0; c < 4; ++c) {
        const std::string path = movietest::folder() + "/sheet-" + codecs[c] + ".mov";
        AVFRecorderWrapper recorder;
        ASSERT_TRUE(recorder.setup(path, 192, 108, codecs[c], 24.0f));
        ASSERT_TRUE(recorder.start());
        ofFbo frame;
        frame.allocate(192, 108, GL_RGBA);
        for (int i = 0; i < 12; ++i) {
            drawRecordedFrame(frame, i);
            recorder.addFrame(frame);
        }
        // Stopping reports through a callback, so the test waits on the promise until the file is
        // finished. Loading earlier could meet an incomplete movie. The wait also keeps done alive
        // until the callback has set it.
        std::promise<bool> done;
        recorder.stop([&done](bool ok, uint64_t) { done.set_value(ok); });
        ASSERT_TRUE(done.get_future().get()) << codecs[c];
        IOSurfaceVideoPlayer recorded;
        ASSERT_TRUE(recorded.load(path)) << codecs[c];
        recorded.setPosition(0.5f);
        // The decoder works apart from this thread; without the wait, updateTexture() might find
        // no frame for the new position.
        recorded.waitForDecoder(5.0);
        recorded.updateTexture();
        sheet.place(2, c, recorded.getTexture());
    }
    sheet.label(2, "recorded h264, hevc, prores, prores4444, read back");
    EXPECT_FALSE(sheet.save("movie_contact_sheet.png").empty());
}

}  // namespace
