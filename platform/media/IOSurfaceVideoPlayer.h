#pragma once
// Plays one movie file into a GL texture. A decoder thread of the player's own reads the file with
// FFmpeg and keeps a few decoded frames ahead in a small bounded queue (behind the play position
// when the rate is negative); the engine thread only uploads the frame due at the current play time,
// in updateTexture (see FrameUploader). Play time runs on media::now() times the rate; seeks are
// exact (the frame shown is the one whose time is the last at or before the position). Reaching the
// end in the direction of play pauses the player and raises the end flag; with loop state 3 the next
// updateTexture starts over. The sound plays through PulseAudio while the volume is above 0 and the
// rate is 1.
//
// Every operation runs on the engine thread with its GL context current.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/ofTexture.h"

class IOSurfaceVideoPlayer {
public:
    IOSurfaceVideoPlayer();
    ~IOSurfaceVideoPlayer();
    IOSurfaceVideoPlayer(const IOSurfaceVideoPlayer&) = delete;
    IOSurfaceVideoPlayer& operator=(const IOSurfaceVideoPlayer&) = delete;

    // Opens the movie, paused at its start. Loading the path already loaded changes nothing. Only a
    // regular file is opened; a movie too large to be read (ofPictureBounds.h) is refused, and
    // frames larger than the engine keeps are scaled down, their proportions kept.
    bool load(const std::string& path);
    void close();
    bool isLoaded() const;

    // Takes the frame due at the current play time, when it is a new one, into the texture.
    void updateTexture();
    bool isFrameNew() const;
    void draw(float x, float y, float w, float h) const;
    ofTexture& getTexture();

    void play();
    void setPaused(bool paused);
    // Pauses and returns to the start.
    void stop();
    bool isPlaying();
    // Seeks exactly to the fraction (clamped to 0..1) of the duration.
    void setPosition(float fraction);
    float getPosition();
    // The rate: 0 pauses, a negative rate plays backward.
    void setSpeed(float rate);
    float getSpeed() const;
    void setVolume(float volume);
    // 1 no looping, 3 normal looping.
    void setLoopState(int16_t state);
    int16_t getLoopState() const;
    bool getIsMovieDone();

    float getDuration() const;
    int getTotalNumFrames() const;
    // The size of the frames drawn: the movie's, scaled down to the bounds of ofPictureBounds.h.
    float getWidth() const;
    float getHeight() const;
    const std::string& getPath() const;

    // For tests: waits until the decoder has queued the frame due at the current play time (or
    // every frame there is), at most the given seconds; true when it has.
    bool waitForDecoder(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The frames of a whole movie file, as extractFrames gives them.
struct FrameExtraction {
    bool ok = false;
    std::vector<std::shared_ptr<ofTexture>> frames;  // decoding order
    int sourceFrameCount = 0;                        // frames decoded, kept or not
    int width = 0;                                   // of the frames kept (scaled down as the player's)
    int height = 0;
    std::string error;
};

// Decodes the movie on the calling thread into one RGBA texture for every stride-th frame (a stride
// below 1 counts as 1), scaled down as the player's frames are. The extraction stops and fails
// ("larger than admitted") for a movie too large to be read and before the kept frames would hold
// more than maxBytes bytes (width x height x 4 each). Needs a current GL context.
FrameExtraction extractFrames(const std::string& path, int stride, uint64_t maxBytes = UINT64_MAX);

// Opens the movie and decodes its first frame on the calling thread (no GL context needed): true
// when the file is a movie the player plays; otherwise `error` (when given) says why not.
bool probeMovie(const std::string& path, std::string* error = nullptr);
