#pragma once
// Beat tracking of an audio stream in hops of half a frame, on aubio's tempo detector. Each call of
// processAudioFrame takes the latest frame (2 x hop samples, the newest hop at its end) and tells
// whether a beat falls within that hop.
//
// The detector predicts its beats from a tempo that it estimates a little fast and corrects its
// phase only now and then, so the predicted beats drift around the audio's own beats by up to a
// fifth of a beat. Each beat is therefore also placed on the strongest onset near it once that onset
// has been heard: `settledBeat` reports those positions, a few hops after the beat's flag.
#include <deque>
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
    // Hops processed since construction.
    long long hopsProcessed() const { return hops; }
    // Takes the oldest beat whose place is settled: its position in hops since construction
    // (fractional), on the strongest onset within a fifth of a beat of the prediction, or the
    // prediction itself when no onset is that near. False when none is waiting.
    bool settledBeat(double& positionHops);

private:
    struct Onset {
        double position;  // samples
        double strength;
    };
    void settleBeats();

    int hop;
    struct Detector;
    std::unique_ptr<Detector> detector;
    bool beat = false;
    long long hops = 0;
    std::deque<double> predicted;  // samples, waiting for their onsets
    std::deque<Onset> onsets;      // the last few seconds
    std::deque<double> settled;    // hops
};
