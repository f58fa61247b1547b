// The movie player and the frame extractor on tiny movies, with the test driving the play clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofFbo.h"
#include "platform/media/IOSurfaceVideoPlayer.h"
#include "platform/media/MediaClock.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/GlTestContext.h"

namespace {

// Gives each test a play clock that stands still until the test adds to it, so the frame due
// follows from arithmetic and not from how fast the machine is. The decoder does not follow that
// clock by itself, which is why shownAfter waits for it before the texture is read.
class PlayerTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        media::setClock([this] { return clock; });
        movie = movietest::indexMovie("index48.mp4");
        // indexMovie returns its path even when ffmpeg failed, so the file itself is looked for. A
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE(std::filesystem::exists(movie)) << "the ffmpeg tool is needed";
    }
    void TearDown() override {
        // The clock function captured this fixture, so it has to be taken out before the fixture
        // is destroyed.
        media::setClock(nullptr);
        GlTest::TearDown();
    }

    // Steps the clock, lets the decoder catch up and pulls the frame due; the index shown.
    int shownAfter(IOSurfaceVideoPlayer& player, double seconds) {
        clock += seconds;
        // The value is not needed: the call lets the player take in the new time before the
        // decoder is waited for.
        player.getPosition();
        EXPECT_TRUE(player.waitForDecoder(5.0));
        player.updateTexture();
        return shown(player);
    }
    // Reads the picture back and turns its grey into a frame index. Frame 12 has luma 64, which
    // reads back as red 56, and 56 / 255 * 219 / 4 rounds to 12. Without pixels the result is -1,
    // which no test expects as a frame.
    int shown(IOSurfaceVideoPlayer& player) {
        ofPixels pixels;
        player.getTexture().readToPixels(pixels);
        return pixels.isAllocated() ? movietest::indexAt(pixels) : -1;
    }

    double clock = 100.0;
    std::string movie;
};

TEST_F(PlayerTest, ReadsTheMovieMetadata) {
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(movie));
    EXPECT_EQ(player.getWidth(), 64.0f);
    EXPECT_EQ(player.getHeight(), 36.0f);
    EXPECT_NEAR(player.getDuration(), 2.0f, 0.01f);
    EXPECT_EQ(player.getTotalNumFrames(), 48);
    // Loading does not start the movie: it rests at speed 0 until play or setSpeed.
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.getSpeed(), 0.0f);
}

TEST_F(PlayerTest, SeeksExactlyToTheFrameAtEachPosition) {
    // MPEG-TS starts its timestamps well above zero and Matroska keeps milliseconds: seeks land on
    // the same frames in each container.
    const std::string movies[] = {movie, movietest::indexMovie("index48.ts"), movietest::indexMovie("index48.mkv")};
    // Position (fraction of 2 s) -> frame shown (24 frames per second).
    const struct {
        // A position maps to position * 2 s * 24, rounded down: 0.26 gives 12.48, so frame 12.
        // Position 1.0 would be frame 48, one past the last, and is held at 47; values outside 0
        // to 1 are held at the ends. The late rows seek backward, from 47 to 0.
        float position;
        int frame;
    } cases[] = {{0.0f, 0}, {0.26f, 12}, {0.51f, 24}, {0.99f, 47}, {1.0f, 47}, {1.5f, 47}, {-1.0f, 0}, {0.13f, 6}};
    for (const std::string& path : movies) {
        IOSurfaceVideoPlayer player;
        ASSERT_TRUE(player.load(path)) << path;
        for (const auto& c : cases) {
            player.setPosition(c.position);
            EXPECT_EQ(shownAfter(player, 0.0), c.frame) << path << " at position " << c.position;
            // Positions 0.99, 1.0 and 1.5 all show frame 47, yet each seek has to count as a new
            // frame.
            EXPECT_TRUE(player.isFrameNew());
        }
    }
}

TEST_F(PlayerTest, PlaysAtItsRateForwardAndBackward) {
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(movie));
    // Each row: the rate set, then the clock step, then the frame expected.
    const struct {
        // The rows build on each other. Movie time runs 0.51, 0.76, 1.26, 1.01, 0.01, 0.26 and
        // stays at 0.26 s; times 24 and rounded down, that gives the frames listed. The odd
        // hundredth keeps each time clear of a frame boundary, where rounding could pick either
        // neighbour.
        float rate;
        double step;
        int frame;
    } steps[] = {{1.0f, 0.51, 12}, {1.0f, 0.25, 18}, {2.0f, 0.25, 30}, {-1.0f, 0.25, 24}, {-2.0f, 0.5, 0},
                 {0.5f, 0.5, 6},   {0.0f, 1.0, 6}};
    for (const auto& s : steps) {
        // The rate is set before the clock moves, so the whole step runs at the new rate.
        player.setSpeed(s.rate);
        EXPECT_EQ(shownAfter(player, s.step), s.frame) << "rate " << s.rate;
    }
}

TEST_F(PlayerTest, EndFlagAndLoopStates) {
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(movie));
    player.setLoopState(1);
    player.play();
    // Half a second past the 2 s movie: the position is held at 1 and does not run on.
    clock += 2.5;
    EXPECT_TRUE(player.getIsMovieDone());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FLOAT_EQ(player.getPosition(), 1.0f);
    // Loop state 1: updateTexture only clears the flag.
    player.updateTexture();
    EXPECT_FALSE(player.getIsMovieDone());
    EXPECT_FALSE(player.isPlaying());

    player.setLoopState(3);
    player.play();  // at the end: the flag comes again
    EXPECT_TRUE(player.getIsMovieDone());
    // Under loop state 3 the same call that only cleared the flag before now starts the movie
    // over. From the start, 0.26 s is 6.24 frames, so frame 6 is due.
    player.updateTexture();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(shownAfter(player, 0.26), 6);
}

TEST_F(PlayerTest, BackwardPlayReachesTheStartAndLoopsFromTheEnd) {
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(movie));
    player.setPosition(0.25f);
    player.setSpeed(-1.0f);
    // Position 0.25 is 0.5 s; going back 0.49 s leaves 0.01 s, still frame 0.
    EXPECT_EQ(shownAfter(player, 0.49), 0);
    clock += 0.1;
    EXPECT_TRUE(player.getIsMovieDone());
    player.updateTexture();  // loop state 3: starts over from the end, still backward
    // From the end, 2 - 0.26 = 1.74 s, or 41.76 frames, so frame 41. The 0.09 s by which the clock
    // overran the start is not carried over; with it, frame 39 would be due.
    EXPECT_EQ(shownAfter(player, 0.26), 41);
}

TEST_F(PlayerTest, LoadingTheSamePathKeepsThePlayer) {
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(movie));
    player.setPosition(0.5f);
    EXPECT_EQ(shownAfter(player, 0.0), 24);
    // Opening the movie afresh would put it back at the start, so the kept position shows that the
    // second load left the player as it was.
    ASSERT_TRUE(player.load(movie));
    EXPECT_NEAR(player.getPosition(), 0.5f, 1e-4);
    EXPECT_TRUE(player.getTexture().isAllocated());
}

TEST_F(PlayerTest, SizeChangeInTheMiddleRespecifiesTheTexture) {
    const std::string folder = movietest::folder();
    const std::string first = movietest::indexMovie("part1.ts", 12, 24, 64, 36, "-c:v libx264 -qp 0 -bsf:v h264_mp4toannexb");
    // The offset makes this part's timestamps follow the first one's 12 frames, which last 0.5 s,
    // so the joined file plays as one run whose picture size changes halfway.
    const std::string second = movietest::indexMovie("part2.ts", 12, 24, 32, 18,
                                                     "-c:v libx264 -qp 0 -bsf:v h264_mp4toannexb -output_ts_offset 0.5");
    const std::string joined = folder + "/sizes.ts";
    ASSERT_TRUE(movietest::run("ffmpeg -v error -y -i \"concat:" + first + "|" + second + "\" -c copy \"" + joined + "\""));
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(joined));
    EXPECT_EQ(player.getWidth(), 64.0f);
    player.play();
    // At 0.8 s the joined movie is at its frame 19, which is frame 7 of the second part, as grey
    // levels count from 0 again in each part. The sizes below must then be those of the second
    // part.
    EXPECT_EQ(shownAfter(player, 0.8), 7);
    EXPECT_EQ(player.getWidth(), 32.0f);
    EXPECT_EQ(player.getHeight(), 18.0f);
    EXPECT_EQ(player.getTexture().getWidth(), 32.0f);
}

TEST_F(PlayerTest, RefusesWhatIsNoMovieWithoutBlocking) {
    const std::string folder = movietest::folder();
    const std::string empty = folder + "/empty.mp4";
    std::ofstream(empty).close();
    const std::string text = folder + "/text.mp4";
    std::ofstream(text) << "this is no movie\n";
    const std::string truncatedHeader = folder + "/header.mp4";
    {
        std::ifstream in(movie, std::ios::binary);
        std::string bytes(200, '\0');
        in.read(bytes.data(), 200);
        std::ofstream(truncatedHeader, std::ios::binary) << bytes;
    }
    const std::string sound = folder + "/sound.m4a";
    movietest::run("ffmpeg -v error -y -f lavfi -i sine=d=0.5 -c:a aac \"" + sound + "\"");
    // Opening a fifo for reading normally waits for a writer, and none comes here, so a player
    // that simply opened it would hang.
    const std::string fifo = folder + "/fifo.mp4";
    ::mkfifo(fifo.c_str(), 0600);
    // Besides broken files, the list has a movie with sound only, a folder, and names that FFmpeg
    // would take as a pipe or a network address instead of a file.
    const std::string cases[] = {"", folder + "/missing.mp4", empty, text, truncatedHeader, sound, folder, fifo,
                                 "pipe:0", "http://127.0.0.1:9/x.mp4"};
    for (const std::string& path : cases) {
        IOSurfaceVideoPlayer player;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(player.load(path)) << path;
        EXPECT_FALSE(player.isLoaded());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << path;
        // Updating must be possible after a failed load too, and must not report a frame.
        player.updateTexture();
        EXPECT_FALSE(player.isFrameNew());
    }
}

TEST_F(PlayerTest, FramesLargerThanTheEngineKeepsAreScaledDownAndLargerMoviesRefused) {
    const std::string big = movietest::bigMovie();
    ASSERT_TRUE(std::filesystem::exists(big));
    // 8192 x 8192 is read, and kept within 3840 x 2160 pixels in all, square.
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(big));
    // 2880 * 2880 is 8294400, exactly 3840 * 2160: the bound is on the pixel count, and the shape
    // is kept.
    EXPECT_EQ(player.getWidth(), 2880.0f);
    EXPECT_EQ(player.getHeight(), 2880.0f);
    player.play();
    // A black pixel reads as index 0, while a missing texture would give -1, so this shows that a
    // picture arrived.
    EXPECT_EQ(shownAfter(player, 0.0), 0);
    EXPECT_EQ(player.getTexture().getWidth(), 2880.0f);
    EXPECT_EQ(player.getTexture().getHeight(), 2880.0f);
    FrameExtraction frames = extractFrames(big, 1);
    ASSERT_TRUE(frames.ok) << frames.error;
    ASSERT_EQ(frames.frames.size(), 1u);
    EXPECT_EQ(frames.width, 2880);
    EXPECT_EQ(frames.frames[0]->getWidth(), 2880.0f);
    std::string why;
    EXPECT_TRUE(probeMovie(big, &why)) << why;

    // Over 64 megapixels or 16384 pixels a side: refused before a frame is decoded (the headers
    // of raw movies tell sizes their few bytes do not hold).
    const std::string folder = movietest::folder();
    // One size for each limit: 16000 x 8000 keeps its sides below 16384 but has 128 million
    // pixels, and 20000 x 16 has few pixels but too long a side.
    for (const char* size : {"W16000 H8000", "W20000 H16"}) {
        const std::string huge = folder + "/huge-" + std::string(size).substr(1, 5) + ".y4m";
        std::ofstream(huge, std::ios::binary) << "YUV4MPEG2 " << size << " F2:1 Ip A1:1 C420jpeg\nFRAME\n" << std::string(64, '\x10');
        SCOPED_TRACE(size);
        IOSurfaceVideoPlayer refused;
        EXPECT_FALSE(refused.load(huge));
        EXPECT_FALSE(probeMovie(huge, &why));
        EXPECT_NE(why.find("is larger than 16384 pixels a side or 64 megapixels"), std::string::npos) << why;
        EXPECT_NE(extractFrames(huge, 1).error.find("larger than admitted"), std::string::npos);
    }
    // What is not a movie, or decodes no frame.
    const std::string empty = folder + "/probe-empty.mp4", text = folder + "/probe-text.mp4";
    std::ofstream(empty).close();
    std::ofstream(text) << "this is no movie\n";
    for (const std::string& path : {empty, text, folder + "/missing.mp4"}) EXPECT_FALSE(probeMovie(path)) << path;
    EXPECT_TRUE(probeMovie(movie));
}

// The engine opens and extracts movies in the driver's turn; reading and decoding a frame of
// 8192 x 8192 takes a second and more, during which a window waiting for the turn (to draw its
// frame) gets it.
TEST_F(PlayerTest, ABigMovieIsReadWithTheDriversTurnGivenUp) {
    const std::string big = movietest::bigMovie();
    ASSERT_TRUE(std::filesystem::exists(big));
    const std::pair<const char*, std::function<bool()>> readers[] = {
        {"load", [&] { return IOSurfaceVideoPlayer().load(big); }},
        {"extractFrames", [&] { return extractFrames(big, 1).ok; }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        // drewWhileReading takes the value of reading at the moment the window gets its turn, so
        // it becomes true only if the reader let go of the turn before it was done.
        std::atomic<bool> waiting{false}, reading{true}, drewWhileReading{false};
        std::thread window;
        {
            ofkit::GlTurn engine;
            window = std::thread([&] {
                waiting = true;
                ofkit::GlTurn turn{ofkit::GlTurn::First{}};
                drewWhileReading = reading.load();
            });
            while (!waiting) std::this_thread::yield();
            EXPECT_TRUE(read());
            // Cleared while the engine still holds its turn: a window that gets in only after this
            // block sees false.
            reading = false;
        }
        // Joined after the engine's turn has ended; a window still waiting for the turn could
        // otherwise never finish.
        window.join();
        EXPECT_TRUE(drewWhileReading) << "the window waited for the whole read";
    }
}

TEST_F(PlayerTest, ATruncatedMovieStreamsWhatDecodes) {
    const std::string cut = movietest::folder() + "/cut.ts";
    // MPEG-TS can be read from the front without an index at its end, so half a file still opens.
    const std::string whole = movietest::indexMovie("whole.ts", 48, 24, 64, 36, "-c:v libx264 -qp 0 -g 12");
    const auto size = std::filesystem::file_size(whole);
    std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, size / 2);
    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(cut));
    player.setPosition(0.0f);
    EXPECT_EQ(shownAfter(player, 0.0), 0);
    FrameExtraction frames = extractFrames(cut, 1);
    // Reaching the cut is no error: the frames decoded up to there are kept and counted.
    EXPECT_TRUE(frames.ok);
    EXPECT_GT(frames.sourceFrameCount, 0);
    EXPECT_LT(frames.sourceFrameCount, 48);
}

TEST_F(PlayerTest, ExtractsEveryFrameOrEveryStrideth) {
    FrameExtraction all = extractFrames(movie, 1);
    ASSERT_TRUE(all.ok) << all.error;
    ASSERT_EQ(all.frames.size(), 48u);
    EXPECT_EQ(all.width, 64);
    for (int index : {0, 17, 47}) {
        ofPixels pixels;
        all.frames[size_t(index)]->readToPixels(pixels);
        EXPECT_EQ(movietest::indexAt(pixels), index);
    }
    FrameExtraction halves = extractFrames(movie, 2);
    EXPECT_EQ(halves.frames.size(), 24u);
    // The count is of the frames decoded, not of those kept, so a stride of 2 keeps 24 and still
    // reports 48. Kept frame 5 is source frame 10.
    EXPECT_EQ(halves.sourceFrameCount, 48);
    ofPixels pixels;
    halves.frames[5]->readToPixels(pixels);
    EXPECT_EQ(movietest::indexAt(pixels), 10);

    // Decoding stops at the admitted size.
    FrameExtraction bounded = extractFrames(movie, 1, 64ull * 36 * 4 * 10);
    EXPECT_FALSE(bounded.ok);
    EXPECT_LE(bounded.frames.size(), 10u);
    EXPECT_NE(bounded.error.find("larger than admitted"), std::string::npos);

    EXPECT_EQ(extractFrames("", 1).error, "invalid path");
    EXPECT_EQ(extractFrames(movietest::folder(), 1).error, "no video track");
}

TEST_F(PlayerTest, ConvertsWithTheFramesMatrixAndRange) {
    // Full-range BT.601 and studio-range BT.709 10-bit ProRes of the same red picture.
    const std::string folder = movietest::folder();
    // The third case is stored as RGB and needs no matrix, so it checks the path without
    // conversion.
    const struct {
        const char* name;
        const char* encoder;
    } cases[] = {
        {"red601.mkv", "-vf scale=out_color_matrix=bt601:out_range=pc,format=yuvj444p -c:v libx264 -qp 0 -pix_fmt yuvj444p "
                       "-colorspace bt470bg -color_range pc"},
        {"red709.mov", "-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv422p10le,setparams=colorspace=bt709:range=tv -c:v prores_ks -profile:v 2 "
                       "-colorspace bt709 -color_range tv"},
        {"red.mkv", "-c:v ffv1 -pix_fmt bgr0"},
    };
    for (const auto& c : cases) {
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(movietest::run("ffmpeg -v error -y -f lavfi -i color=c=0xC83214:s=32x16:r=10 -frames:v 2 " +
                                   std::string(c.encoder) + " \"" + path + "\""));
        FrameExtraction frames = extractFrames(path, 1);
        ASSERT_TRUE(frames.ok) << c.name << ": " << frames.error;
        ofPixels pixels;
        frames.frames[0]->readToPixels(pixels);
        const ofColor colour = pixels.getColor(4, 4);
        // The tolerance allows for coding loss but not for a wrong matrix: the BT.601 picture read
        // with BT.709 would come out near 213, 63, 17 instead of 200, 50, 20.
        EXPECT_NEAR(colour.r, 0xC8, 6) << c.name;
        EXPECT_NEAR(colour.g, 0x32, 6) << c.name;
        EXPECT_NEAR(colour.b, 0x14, 6) << c.name;
    }
}

}  // namespace
