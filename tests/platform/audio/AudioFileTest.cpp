// Sound files decoded: a tone written by the ffmpeg tool in each format reads back with its
// channels, rate, length and levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/ofxAudioFile.h"
#include "tests/engine/audio/AudioTestSignals.h"

using namespace audiotest;

TEST(AudioFileTest, EachFormatDecodes) {
    for (const char* extension : {"wav", "mp3", "flac", "ogg"}) {
        const std::string path = makeToneFile(std::string("tone.") + extension, 1.0);
        ofxAudioFile file;
        ASSERT_TRUE(file.load(path)) << extension << ": " << file.error();
        EXPECT_EQ(file.channels(), 2u) << extension;
        EXPECT_EQ(file.samplerate(), 44100u) << extension;
        EXPECT_NEAR(static_cast<double>(file.length()), 44100.0, 2200.0) << extension;
        std::vector<float> left, right;
        for (uint64_t i = 4410; i < file.length() - 4410; ++i) {
            left.push_back(file.data()[2 * i]);
            right.push_back(file.data()[2 * i + 1]);
        }
        EXPECT_NEAR(rms(left.data(), left.size()), 0.4 / std::sqrt(2.0), 0.02) << extension;  // lossy codecs lose a little
        EXPECT_LT(rms(right.data(), right.size()), 0.01) << extension;
    }
}
