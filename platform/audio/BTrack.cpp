/*
 * Feeds audio hop by hop to aubio's tempo and onset detectors and turns their reports into beat
 * positions. Each processAudioFrame call queues predicted beats and heard onsets as sample counts,
 * drops old onsets, then lets settleBeats move ripe predictions to a queue that settledBeat
 * empties from the front. The positions compare directly because aubio's counts and hops * hop
 * both grow by one hop per call.
 */
#include "platform/audio/BTrack.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace {

// How far from its prediction a beat may be moved onto an onset, in beats.
constexpr double SnapReach = 0.2;
// How long onsets are kept, in seconds (longer than any beat the detector reports).
constexpr double OnsetMemorySeconds = 3.0;

}  // namespace

// Both detectors analyse windows of 2 x hop samples but take one hop per call; aubio keeps the
// earlier samples itself, so `input` holds a single hop.
struct BTrack::Detector {
    Detector(int hop, int rate)
        : sampleRate(rate),
          tempo(new_aubio_tempo("default", static_cast<uint_t>(2 * hop), static_cast<uint_t>(hop),
                                static_cast<uint_t>(rate))),
          onset(new_aubio_onset("default", static_cast<uint_t>(2 * hop), static_cast<uint_t>(hop),
                                static_cast<uint_t>(rate))),
          input(new_fvec(static_cast<uint_t>(hop))),
          output(new_fvec(1)),
          onsetOutput(new_fvec(1)) {}
    ~Detector() {
        if (tempo) del_aubio_tempo(tempo);
        if (onset) del_aubio_onset(onset);
        del_fvec(input);
        del_fvec(output);
        del_fvec(onsetOutput);
    }
    // A copy would free the same aubio objects twice.
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    int sampleRate;
    aubio_tempo_t* tempo;
    aubio_onset_t* onset;
    fvec_t* input;
    fvec_t* output;
    fvec_t* onsetOutput;
};

// `hop` is declared before `detector` in the class, so it is already clamped to at least 1 when
// the detector is built from it.
BTrack::BTrack(int hopSize, int sampleRate)
    : hop(std::max(1, hopSize)), detector(std::make_unique<Detector>(hop, std::max(1, sampleRate))) {}

// Defined here because unique_ptr can destroy a Detector only where its type is complete.
BTrack::~BTrack() = default;

void BTrack::processAudioFrame(const double* frame) {
    beat = false;
    ++hops;
    // Without a tempo detector hops still count, but no beat is flagged or queued.
    if (!detector->tempo) return;
    const double* newest = frame + hop;
    for (int i = 0; i < hop; ++i) detector->input->data[i] = static_cast<smpl_t>(newest[i]);
    aubio_tempo_do(detector->tempo, detector->input, detector->output);
    beat = detector->output->data[0] != 0;
    if (beat) predicted.push_back(static_cast<double>(aubio_tempo_get_last(detector->tempo)));
    if (detector->onset) {
        aubio_onset_do(detector->onset, detector->input, detector->onsetOutput);
        if (detector->onsetOutput->data[0] != 0)
            onsets.push_back({static_cast<double>(aubio_onset_get_last(detector->onset)),
                              static_cast<double>(aubio_onset_get_descriptor(detector->onset))});
    }
    // The end of the hop just fed, in samples. At 44100 Hz onsets older than 132300 samples go.
    const double now = static_cast<double>(hops) * hop;
    while (!onsets.empty() && now - onsets.front().position > OnsetMemorySeconds * detector->sampleRate)
        onsets.pop_front();
    settleBeats();
}

void BTrack::settleBeats() {
    const double period = static_cast<double>(aubio_tempo_get_period(detector->tempo));
    // Before a period is known the reach is 0, so only an onset exactly on the prediction could
    // move it.
    const double reach = period > 0 ? SnapReach * period : 0.0;
    // An onset is reported some samples after it happened: a beat is settled once every onset
    // within its reach has had the time to be reported.
    const double onsetDelay = detector->onset ? static_cast<double>(aubio_onset_get_delay(detector->onset)) : 0.0;
    const double now = static_cast<double>(hops) * hop;
    // At 120 BPM and 44100 Hz the period is 22050 samples and the reach 4410; with hops of 512 a
    // beat waits 5434 samples plus the onset delay.
    while (!predicted.empty() && now - predicted.front() > reach + onsetDelay + 2.0 * hop) {
        const double at = predicted.front();
        predicted.pop_front();
        double placed = at;
        double strongest = -1.0;
        for (const Onset& onset : onsets) {
            // The strict comparison keeps the earlier of two equally strong onsets.
            if (std::fabs(onset.position - at) <= reach && onset.strength > strongest) {
                strongest = onset.strength;
                placed = onset.position;
            }
        }
        // Samples become fractional hops: 22272 / 512 gives 43.5.
        settled.push_back(placed / hop);
    }
}

bool BTrack::settledBeat(double& positionHops) {
    if (settled.empty()) return false;
    positionHops = settled.front();
    settled.pop_front();
    return true;
}

double BTrack::getCurrentTempoEstimate() const {
    return detector->tempo ? static_cast<double>(aubio_tempo_get_bpm(detector->tempo)) : 0.0;
}
