#pragma once
// Beat tracking of an audio stream in hops of half a frame, on aubio's tempo detector. Each call of
// processAudioFrame takes the latest frame (2 x hop samples, the newest hop at its end) and tells
// whether a beat falls within that hop.
#include <memory>

class BTrack {
public:
    explicit BTrack(int hopSize, int sampleRate = 44100);
    ~BTrack();
    BTrack(const BTrack&) = delete;
    BTrack& operator=(const BTrack&) = delete;

    // `frame` holds 2 x hop samples; only its newest hop is new since the previous call.
    void processAudioFrame(const double* frame);
    bool beatDueInCurrentFrame() const { return beat; }
    // The detector's current tempo in beats per minute (0 before it has one).
    double getCurrentTempoEstimate() const;
    int getHopSize() const { return hop; }

private:
    int hop;
    struct Detector;
    std::unique_ptr<Detector> detector;
    bool beat = false;
};
