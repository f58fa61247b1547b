#pragma once
// A clip of the online library in the graph: a file source whose movie is the clip's copy in the
// videos folder. Until that copy is complete the source downloads it (LibraryService) and shows an
// empty frame; the download's continuation, run on the engine thread, loads the movie.
#include <functional>
#include <memory>
#include <string>

#include "engine/sources/FileSource.h"

class LibraryFile;

class LibrarySource : public FileSource {
public:
    // Download states.
    static constexpr int NotStarted = 0;
    static constexpr int Downloading = 1;
    static constexpr int Ready = 2;

    LibrarySource(std::string id, std::shared_ptr<LibraryFile> libraryFile);
    ~LibrarySource() override;

    // Loads the complete copy on disk, or starts (or joins) the clip's download.
    void setup() override;
    void update() override;
    // Pauses the clip's running download; the part file stays for a resume.
    void teardown() override;
    // FileSource's keys with "videoSourceType" 8, "libraryFile" and "libraryFileId".
    nlohmann::json serialize() override;
    // Reads "id", "sourceName", "mute", "volume", "settings", "boomerang". The movie path is always
    // the clip's own file in the videos folder, and the clip's texts are never taken from the
    // document (the loader chose the clip).
    void deserialize(const nlohmann::json& j) override;
    void drawSettings() override;

    // Resumes a paused download with the same continuation as the first one.
    void resumeDownload();

    std::shared_ptr<LibraryFile> libraryFile;
    std::atomic<int> state{NotStarted};

private:
    void startDownload();
    // What a complete download runs on the engine thread: the source is ready and loads its movie
    // on the next tick. Holds the source weakly.
    std::function<void()> continuation();
    // Loads the movie of the complete copy; true when it plays.
    bool loadMovie();

    lifecycle::Tracker libraryTracker{"LibrarySource"};
};
