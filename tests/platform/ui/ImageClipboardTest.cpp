// The image clipboard against a real X server (Xvfb) and a real reader: xclip pastes what the
// clipboard serves.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/ImageClipboard.h"

namespace {

// Runs a shell command and returns its standard output, zero bytes included. A command that cannot
// start gives an empty string and the exit status is dropped, so callers judge by the output
// alone.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Asks for the image/png target only. The time limit keeps a clipboard that never answers from
// hanging the test; the bytes are then incomplete or empty and the comparison fails.
std::vector<unsigned char> paste() {
    const std::string bytes = run("timeout 60 xclip -selection clipboard -t image/png -o");
    return {bytes.begin(), bytes.end()};
}

template <class Done>
bool waitUntil(Done done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asks once more after the deadline, for a condition that came true during the last sleep.
    return done();
}

// RGBA pixels: a gradient with a little noise, so the PNG does not shrink to nothing.
std::vector<unsigned char> picture(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    // A fixed seed gives the same picture on each run.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned product wraps at 32 bits by definition. The noise is taken from the
            // high bits, since the low bits of such a generator repeat after few steps.
            seed = seed * 1664525u + 1013904223u;
            unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
            // At width 64 the last column gives 63 * 255 / 64 = 251, then the top three bits of
            // the seed flip its low bits.
            p[0] = uint8_t(x * 255 / width) ^ uint8_t(seed >> 29);
            p[1] = uint8_t(y * 255 / height) ^ uint8_t(seed >> 26 & 3);
            // Blue is noise alone and hardly compresses: 3840 x 2160 pixels hold 8294400 such
            // bytes, which keeps the large PNG above 4 MiB.
            p[2] = uint8_t(seed >> 24);
            p[3] = 255;
        }
    }
    return rgba;
}

class ImageClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
};

// Changes DISPLAY for the whole process while it lives, an empty optional removing it, and puts
// the former state back at the end, also when it was unset. The old value is copied because setenv
// may invalidate what getenv returned.
class DisplayOverride {
public:
    explicit DisplayOverride(const std::optional<std::string>& display) {
        if (const char* old = std::getenv("DISPLAY")) old_ = old;
        if (display) setenv("DISPLAY", display->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    ~DisplayOverride() {
        if (old_) setenv("DISPLAY", old_->c_str(), 1);
        else unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> old_;
};

}  // namespace

TEST_F(ImageClipboardTest, PastedPngIsTheImageByteForByte) {
    const auto rgba = picture(64, 40);
    const auto png = ui::encodePng(rgba.data(), 64, 40);
    // An empty PNG would equal a failed, empty paste.
    ASSERT_FALSE(png.empty());

    ui::ImageClipboard clipboard;
    std::string error;
    ASSERT_TRUE(clipboard.setImage(rgba.data(), 64, 40, &error)) << error;
    EXPECT_TRUE(clipboard.ownsClipboard());
    // This thread is blocked reading from xclip, so the clipboard has to serve the request without
    // its help.
    EXPECT_EQ(paste(), png);

    // TARGETS is the standard X request for the list of formats the owner offers.
    const std::string targets = run("timeout 20 xclip -selection clipboard -t TARGETS -o");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_NE(targets.find("TARGETS"), std::string::npos) << targets;

    // The PNG holds exactly the pixels given.
    int width = 0, height = 0, channels = 0;
    // Asks for four channels whatever the file holds, so the result lines up with the RGBA input:
    // 64 * 40 * 4 = 10240 bytes.
    unsigned char* decoded = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 40);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), decoded));
    stbi_image_free(decoded);
}

TEST_F(ImageClipboardTest, LargeImageGoesOutInSteps) {
    const auto rgba = picture(3840, 2160);
    const auto png = ui::encodePng(rgba.data(), 3840, 2160);
    // Far larger than one X request, so the reader gets it in INCR steps.
    ASSERT_GT(png.size(), 4u << 20);

    ui::ImageClipboard clipboard;
    std::string error;
    ASSERT_TRUE(clipboard.setPng(png, &error)) << error;
    EXPECT_EQ(paste(), png);

    // A reader killed halfway through leaves the next one unharmed.
    std::system("timeout -s KILL 0.1 xclip -selection clipboard -t image/png -o > /dev/null 2>&1");
    // The broken transfer must not hold up this one or shift its start: the whole PNG is expected
    // again.
    EXPECT_EQ(paste(), png);
}

TEST_F(ImageClipboardTest, AnotherProgramTakingTheClipboardEndsOwnershipUntilTheNextCopy) {
    const auto rgba = picture(16, 16);
    const auto png = ui::encodePng(rgba.data(), 16, 16);
    ui::ImageClipboard clipboard;
    ASSERT_TRUE(clipboard.setPng(png));

    // xclip holds the text until it has been pasted once.
    std::system("printf taken | timeout 20 xclip -selection clipboard -i -loops 1 >/dev/null 2>&1 &");
    // xclip starts in the background and X reports the loss of the selection by an event, so
    // ownership ends some time later. Waiting for it also makes sure that the text is there to be
    // pasted.
    EXPECT_TRUE(waitUntil([&] { return !clipboard.ownsClipboard(); }));
    EXPECT_EQ(run("timeout 20 xclip -selection clipboard -o"), "taken");

    ASSERT_TRUE(clipboard.setPng(png));
    EXPECT_TRUE(clipboard.ownsClipboard());
    EXPECT_EQ(paste(), png);
}

TEST_F(ImageClipboardTest, FailureIsReportedWithoutADisplay) {
    const auto rgba = picture(8, 8);
    for (const std::optional<std::string>& display : {std::optional<std::string>(), std::optional<std::string>(":4711")}) {
        // Stands before the clipboard, so that the clipboard is made and used under the changed
        // DISPLAY; the old value returns after each pass.
        DisplayOverride override(display);
        ui::ImageClipboard clipboard;
        std::string error;
        EXPECT_FALSE(clipboard.setImage(rgba.data(), 8, 8, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(clipboard.ownsClipboard());
    }
    // DISPLAY is restored by now, so this failure comes from the width of 0 and not from a missing
    // display.
    ui::ImageClipboard clipboard;
    std::string error;
    EXPECT_FALSE(clipboard.setImage(rgba.data(), 0, 8, &error));
    EXPECT_FALSE(error.empty());
}
