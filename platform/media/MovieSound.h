#pragma once
// The sound of a playing movie, through PulseAudio. A thread of its own decodes the movie's first
// audio stream and writes it to a playback stream while the player is unmuted (volume above 0) and
// plays at rate 1; other rates are silent. It follows the player's time and seeks when the two part
// by more than a quarter of a second. Without a PulseAudio server it logs once and stays silent.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace media {

class MovieSound {
public:
    explicit MovieSound(std::string path);
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // The player's time (seconds), rate and volume; engine thread.
    void follow(double time, double rate, float volume);

private:
    void run();

    std::string path_;
    std::thread thread_;
    std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_;
    bool active_ = false;
    bool stop_ = false;
    bool unavailable_ = false;
    float volume_ = 0.0f;
    double seekTime_ = 0.0;
    unsigned long long seekRequest_ = 0;
    double soundTime_ = 0.0;  // the time the sound written so far reaches
};

}  // namespace media
