// The bridge's audio calls: the inputs, the current source's analysis, tempo and tap tempo, and
// the sample-track player. Direct calls work on a shared reference to the current source, taken
// once per call; the analysis lists are copied from one published frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceKinds.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/model/Parameter.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"

namespace {

AudioSourceService* service() { return AudioSourceService::getInstance(); }
std::shared_ptr<AudioSource> current() { return service()->currentSource(); }
// Null both when there is no current source and when the current one is of another kind, so
// withFile does nothing in either case.
std::shared_ptr<FileAudioSource> currentFile() { return std::dynamic_pointer_cast<FileAudioSource>(current()); }

// Runs `work` with the current source when there is one.
template <class Work>
void withCurrent(Work&& work) {
    if (auto source = current()) work(*source);
}

// Runs `work` with the current source when it is the sample track.
template <class Work>
void withFile(Work&& work) {
    if (auto file = currentFile()) work(*file);
}

}  // namespace

extern "C" {

bool vlr_get_audio_enabled(void) {
    auto source = current();
    return source && source->active.load();
}

float vlr_get_bpm(void) {
    auto source = current();
    // Without a source this still answers 120, whereas vlr_get_audio_analysis then returns a
    // record whose tempo is 0.
    return source && source->analysis.bpm ? source->analysis.bpm->value.load() : 120.0f;
}

VLRAudioSourceInfo* vlr_get_audio_sources(int* outCount) {
    return bridge::makeList<VLRAudioSourceInfo>(service()->getAudioSources(), outCount,
                                                [](VLRAudioSourceInfo& info, const std::shared_ptr<AudioSource>& s) {
                                                    info.id = bridge::copyString(s->id);
                                                    info.name = bridge::copyString(s->name);
                                                    info.sourceType = s->getType();
                                                });
}

void vlr_free_audio_source_infos(VLRAudioSourceInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRAudioSourceInfo& info) {
        std::free(info.id);
        std::free(info.name);
    });
}

void vlr_select_audio_source(const char* id) {
    if (!id) return;
    // An unknown id leaves the selection as it is.
    if (auto source = service()->getAudioSource(id)) service()->selectAudioSource(source);
}

VLRExtendedAudioAnalysisSnapshot vlr_get_audio_analysis(void) {
    VLRExtendedAudioAnalysisSnapshot record;
    // Clears the whole record first, so without a source it goes back all zero, and list places
    // that are not filled below read as 0.
    std::memset(&record, 0, sizeof record);
    const auto source = current();
    if (!source) return record;
    const AudioAnalysis& a = source->analysis;
    // A parameter that is not there gives the fallback, so the record holds usable values such as
    // 120 for the tempo and 1 for the scales. The parameters are loaded one by one and may stem
    // from different updates.
    auto valueOr = [](const std::shared_ptr<Parameter>& p, float fallback) { return p ? p->value.load() : fallback; };
    record.rms = valueOr(a.loudness, 0);
    record.lows = valueOr(a.lows, 0);
    record.mids = valueOr(a.mids, 0);
    record.highs = valueOr(a.highs, 0);
    record.bpm = valueOr(a.bpm, 120);
    record.beatPulse = valueOr(a.beatPulse, 0);
    record.bpmMode = a.bpmMode.load();
    record.bpmLocked = a.bpmLocked && a.bpmLocked->boolValue.load();
    record.bpmNudge = valueOr(a.bpmNudge, 0);
    record.bpmEnabled = a.bpmEnabled.load();
    record.smoothingMode = a.smoothingMode.load();
    record.frequencyRelease = valueOr(a.frequencyRelease, 0.7f);
    record.frequencyScale = valueOr(a.frequencyScale, 1.0f);
    record.loudnessRelease = valueOr(a.loudnessPulse.release, 0.6f);
    record.loudnessScale = valueOr(a.loudnessScale, 1.0f);
    record.beatCount = a.beatCount.load();
    record.audioActive = source->active.load();
    record.audioSourceType = source->getType();

    // Held until the return, because mel and wave below refer into this frame.
    const auto frame = source->snapshot();  // the lists of one complete frame
    const auto& mel = frame->melValues;
    // The record has room for 13 bands: further ones are left out, and a shorter list lowers the
    // count.
    record.melSpectrumCount = static_cast<int32_t>(std::min<std::size_t>(mel.size(), 13));
    std::copy_n(mel.begin(), record.melSpectrumCount, record.melSpectrum);
    const auto& wave = frame->waveformValues;
    const std::size_t n = wave.size();
    if (n <= 256) {
        record.waveformCount = static_cast<int32_t>(n);
        std::copy_n(wave.begin(), n, record.waveform);
    } else {
        record.waveformCount = 256;
        // Picks 256 evenly spaced samples without averaging: 1024 samples give a step of 4 and the
        // places 0, 4, up to 1020; 300 give 1.171875, whose last place is 298.
        const float step = static_cast<float>(n) * (1.0f / 256.0f);
        for (int i = 0; i < 256; ++i) {
            // The limit to n - 1 keeps a rounded-up float product inside the list.
            const auto at = std::min(static_cast<std::size_t>(static_cast<float>(i) * step), n - 1);
            record.waveform[i] = wave[at];
        }
    }
    return record;
}

VLRAudioTrackInfo* vlr_get_sample_tracks(int* outCount) {
    // Captured by reference, so the count runs on from one record to the next and each gets its
    // position in the track list.
    int index = 0;
    return bridge::makeList<VLRAudioTrackInfo>(service()->sampleTracks, outCount,
                                               [&index](VLRAudioTrackInfo& info, const std::shared_ptr<AudioTrack>& t) {
                                                   info.name = bridge::copyString(t->name);
                                                   info.path = bridge::copyString(t->path);
                                                   info.bpm = t->bpm;
                                                   info.index = index++;
                                               });
}

void vlr_free_audio_track_infos(VLRAudioTrackInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRAudioTrackInfo& info) {
        std::free(info.name);
        std::free(info.path);
    });
}

VLRFileAudioState vlr_get_file_audio_state(void) {
    VLRFileAudioState state;
    std::memset(&state, 0, sizeof state);
    // With another kind of source, or none, the record stays zero, so isFileSource tells a real
    // position of 0 from no player at all.
    withFile([&state](FileAudioSource& file) {
        state.isFileSource = true;
        state.volume = file.getVolume();
        state.isPaused = file.paused.load();
        state.playbackPosition = file.getPlaybackPosition();
        state.totalDuration = file.getTotalDuration();
        // The track's index comes from the service; the other values come from the source itself.
        state.selectedTrackIndex = service()->currentTrackIndex();
    });
    return state;
}

char* vlr_get_current_audio_source_id(void) {
    auto source = current();
    // The text is a copy that belongs to the caller; null means no source is current.
    return source ? bridge::copyString(source->id) : nullptr;
}

void vlr_toggle_audio_source(void) {
    // The current source is looked up inside the task, so the toggle reaches the one that is
    // current when the task runs, not when the call was made.
    bridge::runOnEngineThread([] { withCurrent([](AudioSource& s) { s.toggle(); }); });
}

void vlr_set_bpm_mode(int mode) {
    bridge::runOnEngineThread([mode] {
        withCurrent([mode](AudioSource& s) {
            // The mode is held twice, as a plain value that vlr_get_audio_analysis reads and as a
            // parameter; both are set in one task so that they agree.
            s.analysis.bpmMode.store(mode);
            s.analysis.bpmModeParameter->setIntValue(mode);
        });
    });
}

void vlr_set_bpm_locked(bool locked) {
    withCurrent([locked](AudioSource& s) { s.analysis.bpmLocked->setBoolValue(locked); });
}

void vlr_set_bpm_value(float bpm) {
    // A tempo not above 0 (or not a number) has no beat period: it is ignored.
    if (!std::isfinite(bpm) || bpm <= 0.0f) return;
    bridge::runOnEngineThread([bpm] {
        withCurrent([bpm](AudioSource& s) {
            service()->setTempoKeepingPhase(s, bpm);
            // The tap counter gets the same tempo, because vlr_tap_bpm reads its result from that
            // counter and would otherwise start from an older one.
            service()->tapTempo.setBpm(bpm);
        });
    });
}

void vlr_nudge_bpm(float delta) {
    // std::clamp lets a NaN through, and since each nudge adds to the stored value, a single one
    // would spoil all that follow. An infinite step is ignored too, rather than clamped.
    if (!std::isfinite(delta)) return;
    withCurrent([delta](AudioSource& s) {
        // Nudges add up within -1 to 1: at 0.9 a step of 0.3 gives 1.0, not 1.2, and a step of
        // -0.3 after that gives 0.7.
        s.analysis.bpmNudge->setValue(std::clamp(s.analysis.bpmNudge->value.load() + delta, -1.0f, 1.0f));
    });
}

void vlr_tap_bpm(void) {
    bridge::runOnEngineThread([] {
        withCurrent([](AudioSource& s) {
            BPM& counter = service()->tapTempo;
            // A counter below 1 beat per minute holds no usable tempo, so it is started afresh
            // before the tap is counted. The counter belongs to the service, not to the source,
            // and so outlives a change of source.
            if (counter.getBpm() < 1.0f) counter.startFresh();
            counter.tap();
            const float tempo = counter.getBpm();
            // Read after the tap; while the counter has no tempo above 0, the source keeps the one
            // it had.
            if (tempo > 0.0f) service()->setTempoKeepingPhase(s, tempo);  // ignores a tempo that is not finite
        });
    });
}

void vlr_set_bpm_enabled(bool enabled) {
    // Stored straight from the calling thread, without a task for the engine thread; the smoothing
    // mode below is set the same way.
    withCurrent([enabled](AudioSource& s) { s.analysis.bpmEnabled.store(enabled); });
}

void vlr_set_audio_smoothing_mode(int mode) {
    withCurrent([mode](AudioSource& s) { s.analysis.smoothingMode.store(mode); });
}

void vlr_set_frequency_release(float value) {
    withCurrent([value](AudioSource& s) { s.analysis.frequencyRelease->setValue(value); });
}

void vlr_set_frequency_scale(float value) {
    withCurrent([value](AudioSource& s) { s.analysis.frequencyScale->setValue(value); });
}

void vlr_set_loudness_release(float value) {
    // This release belongs to the loudness pulse, not to the analysis itself;
    // vlr_get_audio_analysis reads it back from the same place.
    withCurrent([value](AudioSource& s) { s.analysis.loudnessPulse.release->setValue(value); });
}

void vlr_set_loudness_scale(float value) {
    withCurrent([value](AudioSource& s) { s.analysis.loudnessScale->setValue(value); });
}

void vlr_select_sample_track(int index) {
    // The index is looked at on the engine thread, against the track list as it is when the task
    // runs.
    bridge::runOnEngineThread([index] { service()->selectSampleTrackAt(index); });
}

void vlr_set_file_audio_volume(float volume) {
    withFile([volume](FileAudioSource& f) { f.setVolume(volume); });
}

void vlr_toggle_file_audio_pause(void) {
    // The state is read and changed on one reference, so a source switch in between cannot pause
    // one player on another's state.
    withFile([](FileAudioSource& f) {
        if (f.paused.load()) f.resume();
        else f.pause();
    });
}

void vlr_set_file_audio_position(float fraction) {
    // A NaN compares false with every bound, so a range check further on might not catch it; other
    // fractions reach the player as given.
    if (std::isnan(fraction)) return;
    withFile([fraction](FileAudioSource& f) { f.setPlaybackPosition(fraction); });
}

}  // extern "C"
