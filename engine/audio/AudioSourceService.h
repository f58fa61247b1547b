#pragma once
// The audio sources of the engine, which of them is current, the sample tracks of the data folder,
// tap tempo, and the per-tick tempo, beat phase, beat pulse and beat count of the current source.
// Audio-reactive shaders copy the current source at the start of a pass and read its analysis
// snapshot.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/ConfigurableService.h"

class AudioSource;
class Parameter;
struct AudioTrack;

// Tap tempo: the tempo is the mean interval between the taps of the current run; a pause of more
// than 4 s starts a new run.
class BPM {
public:
    BPM();
    void startFresh();
    void tap();
    float getBpm() const { return bpm; }
    void setBpm(float value);

    // Seconds of a monotonic clock; tests replace it.
    std::function<double()> clock;

    int tapCount = 0;
    float bpm = 60.0f;
    float beatInterval = 1.0f;
    double lastTapTime = 0.0;
    double startTime = 0.0;
};

class AudioSourceService : public ConfigurableService {
public:
    // The process-wide service, made and set up on first use and never destroyed.
    static AudioSourceService* getInstance();

    // Lists the sample tracks and creates the sources (none is started); runs once.
    void setup();
    void scanSampleTracks();
    void createSources();

    // The current source; empty when none is selected. Safe from any thread.
    std::shared_ptr<AudioSource> currentSource() const;
    std::shared_ptr<AudioSource> selectedSource() const { return currentSource(); }
    // Stops the current source, makes `source` current (empty: none) and starts it.
    void selectAudioSource(std::shared_ptr<AudioSource> source);
    // Holds off any change of the current source through the service (and the start or stop that
    // comes with it) for the lock's life; the engine thread may take it again.
    std::unique_lock<std::recursive_mutex> holdSelection() { return std::unique_lock<std::recursive_mutex>(switchLock); }
    std::vector<std::shared_ptr<AudioSource>> getAudioSources() const;
    // The analysis values of the current source that can drive a parameter ("BPM", "Loudness",
    // "Highs", "Mids", "Lows"); nullopt while no source is current. Safe from any thread.
    std::optional<std::vector<std::shared_ptr<Parameter>>> driverParameters() const;
    std::shared_ptr<AudioSource> getAudioSource(const std::string& id) const;
    // Adds a source under its id (replacing one of the same id).
    void addAudioSource(const std::shared_ptr<AudioSource>& source);

    // Plays the track at the index held by "Sample Track" when the sample track is current.
    void selectSampleTrack();
    // Selects the track at `index` (ignored outside the list) and plays it when the sample track is
    // current.
    void selectSampleTrackAt(int index);
    // The index of the current track in the list, -1 when none.
    int currentTrackIndex() const;

    // The per-tick step: tempo, beat phase, beat pulse and beat count of the current source.
    void update();
    void update(int64_t nowNs);

    // Sets the current source's tempo keeping its beat phase (a beat due within 17 ms counts as
    // reached, one less than 1.7 % past as just begun). A tempo that is not finite or not above 0
    // is ignored.
    void setTempoKeepingPhase(AudioSource& source, float tempo);

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

    // Steady-clock nanoseconds; tests replace it.
    std::function<int64_t()> clockNs;

    std::shared_ptr<AudioTrack> currentTrack;
    std::shared_ptr<Parameter> sampleTrackParameter;
    BPM tapTempo;
    std::vector<std::shared_ptr<AudioTrack>> sampleTracks;
    // Why the sources could not be listed ("" when the server answered).
    std::string deviceError;

private:
    AudioSourceService();

    mutable std::mutex lock;           // guards the slot and the map
    std::recursive_mutex switchLock;   // one switch of sources at a time
    std::map<std::string, std::shared_ptr<AudioSource>> audioSources;
    std::shared_ptr<AudioSource> selectedAudioSource;
    bool isSetUp = false;
};
