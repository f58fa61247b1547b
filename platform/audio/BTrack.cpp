#include "platform/audio/BTrack.h"

#include <aubio/aubio.h>

#include <algorithm>

struct BTrack::Detector {
    Detector(int hop, int rate)
        : tempo(new_aubio_tempo("default", static_cast<uint_t>(2 * hop), static_cast<uint_t>(hop),
                                static_cast<uint_t>(rate))),
          input(new_fvec(static_cast<uint_t>(hop))),
          output(new_fvec(1)) {}
    ~Detector() {
        if (tempo) del_aubio_tempo(tempo);
        del_fvec(input);
        del_fvec(output);
    }
    aubio_tempo_t* tempo;
    fvec_t* input;
    fvec_t* output;
};

BTrack::BTrack(int hopSize, int sampleRate)
    : hop(std::max(1, hopSize)), detector(std::make_unique<Detector>(hop, std::max(1, sampleRate))) {}

BTrack::~BTrack() = default;

void BTrack::processAudioFrame(const double* frame) {
    beat = false;
    if (!detector->tempo) return;
    const double* newest = frame + hop;
    for (int i = 0; i < hop; ++i) detector->input->data[i] = static_cast<smpl_t>(newest[i]);
    aubio_tempo_do(detector->tempo, detector->input, detector->output);
    beat = detector->output->data[0] != 0;
}

double BTrack::getCurrentTempoEstimate() const {
    return detector->tempo ? static_cast<double>(aubio_tempo_get_bpm(detector->tempo)) : 0.0;
}
