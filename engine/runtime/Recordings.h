#pragma once
// The movie recordings of node pictures: each records one node's output frame, tick by tick, into
// a movie file through the recorder wrapper (platform/media), at the size the node had when the
// recording started; a node of another size (after a switch or a resolution change) is scaled to
// that size. A recording is named by its id ("recording_1", "recording_2", ...) and may switch to
// another node while it runs. Stopping finishes the file on the recorder's writer thread and
// reports once; the engine's stop finishes every file still open and waits for them. A recorder
// is kept until its writer has reported and is then let go off that thread (at the next tick or
// stop), so every writer thread is joined rather than left to end by itself.
//
// Threads: start, switch, stop, the per-tick feed and collectFrames run on the engine thread (or on
// the caller's while no engine thread runs, with the engine's context current); isRecording and
// finishAll may be called from any thread. The table of recordings is guarded by its own mutex.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AVFRecorder;
class AVFRecorderWrapper;
class ofFbo;

class Recordings {
public:
    static Recordings* getInstance();

    // The outcome of a start: the new id, or empty with the reason.
    struct Started {
        std::string id;
        std::string error;
    };
    // Starts recording the node's frames into the movie file at the path (codec "h264", "hevc",
    // "prores", "prores422" or "prores4444"; frames per second above 0). Fails for an unknown
    // node, a node without a picture yet, an empty path, or a file that cannot be written there.
    Started start(const std::string& nodeId, const std::string& path, const std::string& codec, float fps);
    // Records another node from the next tick on; false for an unknown recording or node.
    bool setNode(const std::string& recordingId, const std::string& nodeId);
    // Finishes the recording's file; `done` runs once, with whether the file is complete, the
    // reason when not and the frames the recording left out (its writer behind, or a read-back
    // failed): on the writer thread once the file is written, or at once for an unknown recording
    // (false).
    using Finished = std::function<void(bool ok, const std::string& error, uint64_t droppedFrames)>;
    void stop(const std::string& recordingId, Finished done);
    bool isRecording(const std::string& recordingId);
    // Per tick, after the graph rendered: each recording's node picture to its file (read back
    // while the engine goes on, and handed to the file's writer a tick or two later), and the
    // recorders whose files are finished let go.
    void feed();
    // Hands every frame still being read back to its file's writer and frees the read-backs' GL
    // objects: the engine thread's last work with its context.
    void collectFrames();
    // Stops every recording and waits until every file is finished (or `seconds` passed).
    void finishAll(double seconds = 30);
    // Recordings open or still finishing.
    size_t activeCount();
    // The nodes recorded now (their pictures are needed every tick).
    std::vector<std::string> recordedNodes();

    Recordings(const Recordings&) = delete;
    Recordings& operator=(const Recordings&) = delete;

private:
    Recordings() = default;

    struct Entry {
        std::string nodeId;
        std::string path;
        int width = 0;
        int height = 0;
        std::unique_ptr<AVFRecorderWrapper> recorder;
        std::unique_ptr<ofFbo> scaled;  // the set-up size, for nodes of another size
    };
    // A recorder whose writer finishes its file.
    struct Finishing {
        std::shared_ptr<AVFRecorder> recorder;
        bool reported = false;  // guarded by mutex_
    };
    // Hands the entry's file to the recorder's writer; counts it as finishing until `done` ran.
    void finish(std::unique_ptr<Entry> entry, Finished done);
    // Recordings still finishing. Under mutex_.
    size_t unreported() const;
    // Lets go of the recorders whose writers have reported, joining their threads. Not under
    // mutex_ (a writer takes it to report).
    void release();

    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;  // guarded by mutex_
    std::vector<std::unique_ptr<Finishing>> finishing_;       // guarded by mutex_
    int counter_ = 0;
};
