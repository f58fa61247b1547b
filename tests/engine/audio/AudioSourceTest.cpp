// The hand-over of analysis frames from the audio thread to the engine thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"

namespace {

// Builds analysis frames whose numbers all derive from one value, so a reader can tell a whole
// frame from a mixed one by testing its fields against that value. Frames enter a source through
// publish and come back from snapshot as a shared pointer. The tests check the state before the
// first publish, the filling of the fixed buffers from lists of other lengths, a snapshot kept
// across a later publish, and reading while another thread publishes. The last test covers the
// service that holds the selected source.
AudioAnalysisFrame uniformFrame(float v, std::size_t length) {
    AudioAnalysisFrame frame;
    frame.spectrumValues.assign(length, v);
    frame.melValues.assign(11, v);
    frame.waveformValues.assign(length, v);
    frame.loudness = frame.rms = frame.lows = frame.mids = frame.highs = frame.beatPulse = v;
    frame.bpm = 60 + 120 * v;
    frame.beatCount = static_cast<unsigned>(v);
    return frame;
}

// True when every value of `frame` is `v` (or the zero padding past a list's end).
bool isUniform(const AudioAnalysisFrame& frame, float v) {
    auto all = [v](const auto& values) {
        // Exact comparison works because the values are stored and copied, not computed. An empty
        // list passes, so callers must rule out an unpublished frame themselves.
        return std::all_of(values.begin(), values.end(), [v](float x) { return x == v; });
    };
    auto padded = [v](const AudioAnalysisFrame::Buffer& buffer, std::size_t length) {
        // With 11 mel values of 1, indices 0 to 10 must hold 1 and the rest 0.
        for (std::size_t i = 0; i < buffer.size(); ++i)
            if (buffer[i] != (i < length ? v : 0.0f)) return false;
        return true;
    };
    return all(frame.spectrumValues) && all(frame.melValues) && all(frame.waveformValues) &&
           padded(frame.spectrumBuffer, frame.spectrumValues.size()) &&
           padded(frame.melBuffer, frame.melValues.size()) &&
           padded(frame.waveformBuffer, frame.waveformValues.size()) && frame.loudness == v &&
           frame.rms == v && frame.lows == v && frame.mids == v && frame.highs == v &&
           frame.beatPulse == v && frame.bpm == 60 + 120 * v &&
           frame.beatCount == static_cast<unsigned>(v);
}

}  // namespace

TEST(AudioSourceTest, BeforeAnyAnalysisTheSnapshotIsEmptyAndZero) {
    AudioSource source;
    auto frame = source.snapshot();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->spectrumValues.empty());
    EXPECT_TRUE(frame->waveformValues.empty());
    EXPECT_EQ(frame->loudness, 0.0f);
    // The tempo starts at 120, not zero. uniformFrame gives 60 or 180 for the values 0 and 1, so a
    // tempo left at its default would fail isUniform.
    EXPECT_EQ(frame->bpm, 120.0f);
    for (const auto* buffer : {&frame->spectrumBuffer, &frame->melBuffer, &frame->waveformBuffer})
        EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](float x) { return x == 0.0f; }));
}

TEST(AudioSourceTest, ShortListsAreZeroFilledAndLongOnesCutAt256) {
    AudioSource source;
    AudioAnalysisFrame frame;
    // The list keeps its 300 values while the buffer takes the first 256, so index 255 is the last
    // one filled.
    frame.spectrumValues.assign(300, 0.5f);
    frame.melValues = {0.1f, 0.2f, 0.3f};
    frame.waveformValues.assign(10, -1.0f);
    source.publish(frame);
    auto seen = source.snapshot();
    EXPECT_EQ(seen->spectrumValues.size(), 300u);
    EXPECT_EQ(seen->spectrumBuffer[255], 0.5f);
    EXPECT_EQ(seen->melBuffer[2], 0.3f);
    EXPECT_EQ(seen->melBuffer[3], 0.0f);
    EXPECT_EQ(seen->waveformBuffer[9], -1.0f);
    EXPECT_EQ(seen->waveformBuffer[10], 0.0f);
    EXPECT_EQ(seen->waveformBuffer[255], 0.0f);
}

TEST(AudioSourceTest, SnapshotHeldAcrossAPublishKeepsItsValues) {
    AudioSource source;
    source.publish(uniformFrame(1.0f, 256));
    auto held = source.snapshot();
    source.publish(uniformFrame(0.0f, 256));
    EXPECT_TRUE(isUniform(*held, 1.0f));
    EXPECT_TRUE(isUniform(*source.snapshot(), 0.0f));
}

// All-0 and all-1 frames (of different lengths, so lists also change size) published from a thread
// while this thread reads: every snapshot is one frame or the other, never a mix.
TEST(AudioSourceTest, FramesPublishedFromAThreadNeverMix) {
    auto source = std::make_shared<AudioSource>();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        const AudioAnalysisFrame frames[2] = {uniformFrame(0.0f, 200), uniformFrame(1.0f, 256)};
        // The last index, 3999, is odd, so the all-1 frame is published last; the check after the
        // join relies on that.
        for (int i = 0; i < 4000; ++i) source->publish(frames[i % 2]);
        done = true;
    });
    int mixed = 0;
    while (!done) {
        auto frame = source->snapshot();
        // This must come before front(), which is undefined on an empty list.
        if (frame->spectrumValues.empty()) continue;  // nothing published yet
        if (!isUniform(*frame, frame->spectrumValues.front())) ++mixed;
    }
    audio.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_TRUE(isUniform(*source->snapshot(), 1.0f));
}

TEST(AudioSourceServiceTest, TheSelectedSourceIsCurrentUntilAnotherIsSelected) {
    auto* service = AudioSourceService::getInstance();
    EXPECT_EQ(service, AudioSourceService::getInstance());
    auto source = std::make_shared<AudioSource>();
    service->selectAudioSource(source);
    EXPECT_EQ(service->currentSource(), source);
    // The service is shared by the whole process, so deselecting also releases this test's source.
    service->selectAudioSource(nullptr);
    EXPECT_EQ(service->currentSource(), nullptr);
}
