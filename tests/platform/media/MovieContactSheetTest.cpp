// A contact sheet of what the player shows (movie_contact_sheet.png beside the test program): frames
// at chosen positions, a run forward and back again, and a frame of each recorder codec read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/media/AVFRecorderWrapper.h"
#include "platform/media/IOSurfaceVideoPlayer.h"
#include "platform/media/MediaClock.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/ContactSheet.h"
#include "tests/support/GlTestContext.h"

namespace {

class MovieContactSheetTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        media::setClock([this] { return clock; });
    }
    void TearDown() override {
        media::setClock(nullptr);
        GlTest::TearDown();
    }
    void show(IOSurfaceVideoPlayer& player, double seconds) {
        clock += seconds;
        player.getPosition();
        EXPECT_TRUE(player.waitForDecoder(5.0));
        player.updateTexture();
    }
    double clock = 50.0;
};

// A picture to record: a colour ramp with a white disc whose place tells the frame.
void drawRecordedFrame(ofFbo& frame, int index) {
    frame.begin();
    for (int x = 0; x < 8; ++x) {
        ofSetColor(x * 32, 255 - x * 32, 96 + x * 16);
        ofDrawRectangle(x * frame.getWidth() / 8, 0, frame.getWidth() / 8 + 1, frame.getHeight());
    }
    ofSetColor(255);
    ofDrawCircle(20.0f + index * 12.0f, frame.getHeight() / 2, 14.0f);
    frame.end();
}

TEST_F(MovieContactSheetTest, PositionsARunForwardAndBackAndEachCodec) {
    const std::string movie = movietest::indexMovie(
        "sheet.mp4", 48, 24, 192, 108, "-c:v libx264 -crf 18 -g 12 -pix_fmt yuv420p -vf drawtext=text=%{n}:fontsize=60:fontcolor=white:x=60:y=30 ");
    // Without drawtext in the ffmpeg build, the plain index movie (grey levels) still shows each frame.
    const std::string source = std::filesystem::exists(movie) ? movie : movietest::indexMovie("sheet-grey.mp4", 48, 24, 192, 108);
    const char* codecs[] = {"h264", "hevc", "prores", "prores4444"};
    const float positions[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    constexpr int RunSteps = 6;  // a quarter second each, forward then backward
    veloran::test::ContactSheet sheet(3, 6, 1);

    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(source));
    for (int i = 0; i < 5; ++i) {
        player.setPosition(positions[i]);
        show(player, 0.0);
        sheet.place(0, i, player.getTexture());
    }
    sheet.label(0, "positions 0, 0.25, 0.5, 0.75, 1");

    player.setPosition(0.25f);
    player.setSpeed(1.0f);
    for (int step = 0; step < RunSteps; ++step) {
        if (step == RunSteps / 2) player.setSpeed(-1.0f);
        show(player, 0.25);
        sheet.place(1, step, player.getTexture());
    }
    sheet.label(1, "from 0.25: forward 0.75 s, then backward");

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
        std::promise<bool> done;
        recorder.stop([&done](bool ok) { done.set_value(ok); });
        ASSERT_TRUE(done.get_future().get()) << codecs[c];
        IOSurfaceVideoPlayer recorded;
        ASSERT_TRUE(recorded.load(path)) << codecs[c];
        recorded.setPosition(0.5f);
        show(recorded, 0.0);
        sheet.place(2, c, recorded.getTexture());
    }
    sheet.label(2, "recorded h264, hevc, prores, prores4444, read back");
    EXPECT_FALSE(sheet.save("movie_contact_sheet.png").empty());
}

}  // namespace
