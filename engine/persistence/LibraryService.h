#pragma once
// The online clip library: the index of clips fetched from the library's server, their thumbnails
// and resumable downloads into the videos folder, and the fetch of a shared strand for the engine's
// link handler.
//
// Threads: index refreshes run on the bridge's refresh threads (one at a time), thumbnails,
// downloads and strand fetches on workers of the service (a ThreadGroup the engine's stop ends and
// joins). The index and the service's maps are guarded by the service's lock; a refresh builds the
// new index off the lock and swaps it in. A clip's texts never change once it is shared; its
// download fields are atomics. Results that change engine state (a finished download's
// continuations, a fetched strand) are posted to the engine's task queue.
//
// Files: a clip or thumbnail is written to "<name>.part" in the videos folder and renamed to its
// name only when the whole file arrived, so a file under a clip's name is always complete. A
// download resumes from the size of its part file with a Range request.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/kit/ThreadGroup.h"

class LibraryFile {
public:
    // The seven texts of the index entry; fixed once the record is shared.
    std::string id;
    std::string name;
    std::string filename;
    std::string url;
    std::string thumbnailUrl;
    std::string thumbnailFilename;
    std::string category;

    // Download state, written by the download's worker and read anywhere.
    std::atomic<bool> isDownloading{false};
    std::atomic<bool> isPaused{false};
    std::atomic<bool> downloadFailed{false};  // the last attempt ended in a failure
    std::atomic<float> downloadProgress{0.0f};
    std::atomic<uint64_t> bytesDownloaded{0};
    std::atomic<uint64_t> totalBytes{0};

    // The videos folder joined with `filename` / `thumbnailFilename` (the last component only).
    std::string videoPath() const;
    std::string thumbnailPath() const;
    std::string partPath() const;  // where the clip's bytes gather until it is complete

    // {"id", "name", "filename", "url", "thumbnailUrl", "thumbnailFilename", "category"}.
    nlohmann::json toJson() const;
    // Reads those seven texts; a missing key or another kind raises the JSON library's error.
    void loadFromJson(const nlohmann::json& j);
};

class LibraryService {
public:
    using Completion = std::function<void()>;
    // (success, strand document text, title, error message)
    using StrandCompletion = std::function<void(bool, std::string, std::string, std::string)>;

    static LibraryService* getInstance();
    void setup() {}

    // One index fetch on the calling thread: GET "/api/media" on the library's host. On a 200
    // reply the entries that are well formed (seven texts, https URLs, plain file names) replace
    // the index; a bad entry is reported and skipped. Starts the thumbnail job. False when the
    // index was not replaced (not configured, no reply, another status, not a JSON array, or the
    // stop asked for while it ran).
    bool fetchLibraryFiles(const ThreadGroup::Stop& stop = {});

    std::shared_ptr<LibraryFile> getLibraryFile(const std::string& id) const;
    // The index in id order.
    std::vector<std::shared_ptr<LibraryFile>> libraryFiles() const;
    bool isFileDownloaded(const std::shared_ptr<LibraryFile>& file) const;
    bool isThumbnailDownloaded(const std::shared_ptr<LibraryFile>& file) const;
    void setDownloaded(const std::string& id, bool downloaded);
    bool downloadedFlag(const std::string& id) const;

    // Fetches every missing thumbnail of the records, one after another, until a stop is asked.
    void downloadThumbnails(const std::vector<std::shared_ptr<LibraryFile>>& files, const ThreadGroup::Stop& stop = {});
    bool downloadThumbnail(const std::shared_ptr<LibraryFile>& file, const ThreadGroup::Stop& stop = {});

    // Runs the clip's download on the calling thread and returns when it ended. When a transfer of
    // the same clip already runs, the completion joins it and the call returns at once. Each
    // completion is posted to the engine's task queue after a complete download, never after a
    // failure, a pause or a stop (which ends the transfer as a pause does, leaving the part file).
    void downloadFile(const std::shared_ptr<LibraryFile>& file, Completion onComplete, const ThreadGroup::Stop& stop = {});
    // downloadFile on a worker of the service.
    void startDownload(const std::shared_ptr<LibraryFile>& file, Completion onComplete);
    // Asks a running transfer to stop; its part file stays for a resume.
    void pauseDownload(const std::shared_ptr<LibraryFile>& file);
    // Clears a pause and downloads again from the part file's size; nothing unless paused.
    void resumeDownload(const std::shared_ptr<LibraryFile>& file, Completion onComplete);
    bool isTransferRunning(const std::string& id) const;
    // Deletes the clip's complete file in the videos folder, unless a transfer of the clip runs;
    // part files are left alone.
    bool deleteClipFile(const std::shared_ptr<LibraryFile>& file);

    // The clip a document's library source may use: the index's record of the id when it has one
    // (the document's texts are ignored), else a new record from the document's texts when its URL
    // is https on the library's host and its file names are plain names; empty otherwise.
    std::shared_ptr<LibraryFile> clipForDocument(const std::string& id, const nlohmann::json* record);

    // Fetches the shared strand of the slug from the community service on a worker; the completion
    // is posted to the engine's task queue with the result (success, strand text, title, error),
    // unless the service's jobs stop first.
    void fetchSharedStrand(const std::string& slug, StrandCompletion completion);

    // Waits for every job started so far (tests).
    void waitForJobs();
    // The service's workers. Stopping them ends every job: transfers stop as a pause does (their
    // part files stay), requests in flight hand nothing on, and the workers are joined. Later
    // calls start jobs again.
    ThreadGroup& jobs() { return jobs_; }

    // The readers of what the servers answer, as the requests above read them. A body nested
    // deeper than MaxJsonDepth is no JSON to them (parseJsonInput, which logs it).
    using Index = std::map<std::string, std::shared_ptr<LibraryFile>>;
    // The well-formed entries of an index reply by id (each other entry reported and skipped);
    // none when the body is not a JSON array.
    static std::optional<Index> readIndex(const std::string& body);
    // What the head of a download reply means for a transfer that asked from byte `offset`: write
    // the body (from byte `base` of the clip, `expected` the whole clip's size or -1), or start
    // again from the beginning (`restart`: the range does not fit), or neither (another status).
    struct ReplyHead {
        bool write = false;
        bool restart = false;
        uint64_t base = 0;
        int64_t expected = -1;
    };
    static ReplyHead readDownloadHead(int status, const std::string& contentLength, const std::string& contentRange,
                                      uint64_t offset);
    // A shared strand reply: its "strand" and "title" texts (each empty when absent); not `ok`
    // when the body is no JSON or a present one is not a text (the strand read before a bad title
    // is kept).
    struct StrandReply {
        bool ok = false;
        std::string strand, title;
    };
    static StrandReply readSharedStrandReply(const std::string& body);

private:
    LibraryService() = default;
    // Runs the job on a worker of the service; false when it cannot start (while the jobs stop).
    bool addJob(ThreadGroup::Work job);
    // One request of the attempt; false with `restart` set when the server's range did not fit.
    struct Attempt;
    bool transfer(const std::shared_ptr<LibraryFile>& file, Attempt& attempt);

    struct Transfer {
        std::vector<Completion> completions;
    };

    mutable std::mutex mutex_;  // guards the members below
    std::map<std::string, std::shared_ptr<LibraryFile>> files_;
    std::map<std::string, bool> downloaded_;
    std::map<std::string, std::shared_ptr<Transfer>> transfers_;
    std::set<std::string> thumbnailsInFlight_;
    std::mutex refreshMutex_;  // one index refresh at a time
    ThreadGroup jobs_{"Clip library"};
};
