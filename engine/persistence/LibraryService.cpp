/*
 * Fetches the clip index, thumbnails, clips and shared strands over HTTPS, with the work done in
 * jobs that a ThreadGroup::Stop can end. A refresh checks the index entries, swaps the new index
 * in and starts a job for the missing thumbnails. A clip goes from startDownload() through
 * downloadFile(), which admits one transfer per id, to transfer(), which fills a ".part" file and
 * renames it once complete, so a file under its final name is a finished one. mutex_ guards the
 * maps and is not held during network or disk work; completions are posted to the engine.
 */
#include "engine/persistence/LibraryService.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/persistence/AppFolders.h"
#include "engine/persistence/WebServiceSettings.h"
#include "platform/files/JsonInput.h"
#include "platform/net/HttpsClient.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string LibraryUserAgent = "moss_hill_on_downloader/1.0";
const std::string StrandUserAgent = "veloran-app/1.0";
// The order is tied to the fields array in LibraryFile::loadFromJson(), which pairs the two by
// position; change both together.
const char* const ClipTexts[] = {"id", "name", "filename", "url", "thumbnailUrl", "thumbnailFilename", "category"};

void errorLine(const std::string& text) { std::cerr << text << std::endl; }

// The library's base URL split, or empty with the reason logged.
std::optional<net::HttpsUrl> libraryBase() {
    const std::string base = WebServiceSettings::getInstance()->libraryBaseUrl();
    if (base.empty()) {
        logFormatted("%s", LibraryNotConfiguredMessage);
        return std::nullopt;
    }
    std::string error;
    auto url = net::parseHttpsUrl(base, &error);
    if (!url) logFormatted("Error: Could not parse API HTTPS URL: %s (%s)", base.c_str(), error.c_str());
    return url;
}

// A GET whose transfer ends as soon as the stop is asked.
net::Response get(const net::HttpsUrl& url, const std::string& target, const std::string& userAgent,
                  const net::Limits& limits, const ThreadGroup::Stop& stop) {
    net::Request request;
    request.target = target;
    request.userAgent = userAgent;
    request.limits = limits;
    // Capturing the stop by reference holds because net::send() returns the finished response, so
    // the callback is not needed after this call.
    request.onProgress = [&stop](uint64_t, uint64_t) { return !stop.requested(); };
    return net::send(url, std::move(request));
}

// Renames the finished part file over the final name.
bool finish(const std::string& partPath, const std::string& finalPath) {
    // The part file lies in the same folder as its final name, so this is a plain rename and not a
    // copy. The error_code form reports a failure without throwing into the job.
    std::error_code error;
    fs::rename(partPath, finalPath, error);
    if (error) logFormatted("Error: Could not move %s into place: %s", partPath.c_str(), error.message().c_str());
    return !error;
}

// A record of an index entry, or the reason it is refused.
std::shared_ptr<LibraryFile> clipFromEntry(const json& entry, std::string& reason) {
    // reason has to arrive empty, because an empty reason at the end is what marks the entry as
    // accepted. The checks form one chain, so the first failure is the one reported.
    if (!entry.is_object()) {
        reason = "the entry is not an object";
        return nullptr;
    }
    auto file = std::make_shared<LibraryFile>();
    try {
        // A missing key or a value that is not a string throws here; catching it costs the index
        // this one entry and not the whole refresh.
        file->loadFromJson(entry);
    } catch (const std::exception& error) {
        reason = error.what();
        return nullptr;
    }
    // Both file names are later joined to the library folder, and both URLs are parsed again by
    // code that counts on success, so neither may pass unchecked.
    if (file->id.empty()) reason = "the entry has an empty id";
    else if (!net::isSafeFileName(file->filename)) reason = "the file name is not a plain file name";
    else if (!net::isSafeFileName(file->thumbnailFilename)) reason = "the thumbnail file name is not a plain file name";
    else if (!net::parseHttpsUrl(file->url)) reason = "the clip URL is not an https URL";
    else if (!net::parseHttpsUrl(file->thumbnailUrl)) reason = "the thumbnail URL is not an https URL";
    return reason.empty() ? file : nullptr;
}

// The Content-Range's first byte and total ("bytes 10-99/100"); total -1 when it says "*".
bool parseContentRange(const std::string& value, uint64_t& first, int64_t& total) {
    // "bytes 100-999/1000" gives first 100 and total 1000. Positions count from 0, so the last
    // byte must lie below the total: "bytes 0-99/99" is refused. The outputs may be written even
    // when the result is false, so the result has to be tested first.
    unsigned long long a = 0, b = 0, t = 0;
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &a, &b, &t) == 3) {
        first = a;
        total = static_cast<int64_t>(t);
        return b >= a && t > b;
    }
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/*", &a, &b) == 2) {
        first = a;
        total = -1;
        return b >= a;
    }
    return false;
}

// A missing or unreadable file counts as 0 bytes, which transfer() takes as a download from the
// start.
uint64_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LibraryFile

std::string LibraryFile::videoPath() const { return AppFolders::libraryItemPath(filename); }
std::string LibraryFile::thumbnailPath() const { return AppFolders::libraryItemPath(thumbnailFilename); }
std::string LibraryFile::partPath() const { return videoPath() + ".part"; }

json LibraryFile::toJson() const {
    // The same seven keys that loadFromJson() requires, so a record can be read back from its own
    // output.
    return {{"id", id},   {"name", name}, {"filename", filename}, {"url", url}, {"thumbnailUrl", thumbnailUrl},
            {"thumbnailFilename", thumbnailFilename}, {"category", category}};
}

void LibraryFile::loadFromJson(const json& j) {
    std::string* fields[] = {&id, &name, &filename, &url, &thumbnailUrl, &thumbnailFilename, &category};
    // All seven texts are read before the first field changes: a throw from at() or get() leaves
    // the record as it was.
    std::string values[7];
    for (size_t i = 0; i < 7; ++i) values[i] = j.at(ClipTexts[i]).get<std::string>();
    for (size_t i = 0; i < 7; ++i) *fields[i] = std::move(values[i]);
}

// ---------------------------------------------------------------------------------------------
// The index and thumbnails

LibraryService* LibraryService::getInstance() {
    // setup() runs inside the static's initialiser, so other threads calling getInstance() wait
    // until it is done. It must not call getInstance() itself, as re-entering the initialiser is
    // undefined.
    static LibraryService* instance = [] {
        auto* service = new LibraryService();
        service->setup();
        return service;
    }();
    return instance;
}

// On false the job is dropped, and a completion it carries never runs.
bool LibraryService::addJob(ThreadGroup::Work job) {
    if (jobs_.start(std::move(job))) return true;
    logFormatted("The clip library's job was not started: the service is stopping");
    return false;
}

void LibraryService::waitForJobs() { jobs_.wait(); }

bool LibraryService::fetchLibraryFiles(const ThreadGroup::Stop& stop) {
    // Held from the request to the swap, so refreshes run one after another and a slow older reply
    // cannot replace a newer index.
    std::lock_guard<std::mutex> refresh(refreshMutex_);
    auto base = libraryBase();
    if (!base) return false;
    const net::Response response = get(*base, "/api/media", LibraryUserAgent, WebCallLimits::LibraryIndex, stop);
    // Tested before the reply is judged, so a transfer cut off by the stop is not logged as a
    // connection error.
    if (stop.requested()) return false;
    noticeRefusedReply("Could not load the clip library", response);
    if (!response.received) {
        logFormatted("Failed to fetch library files - connection error: %s (%d)", response.error.c_str(),
                     response.errorCode);
        return false;
    }
    if (response.status != 200) {
        logFormatted("Failed to fetch library files. Status: %d", response.status);
        logFormatted("Response body: %s", response.body.c_str());
        return false;
    }

    // Parsed here, on the refresh thread; the index is swapped in whole below.
    auto read = readIndex(response.body);
    if (!read) {
        logFormatted("Failed to fetch library files: the index is not a JSON array");
        return false;
    }
    Index parsed = std::move(*read);

    std::vector<std::shared_ptr<LibraryFile>> records;
    std::map<std::string, bool> onDisk;
    // The disk is asked before mutex_ is taken, so callers of getLibraryFile() do not wait for the
    // file system.
    for (const auto& [id, file] : parsed) onDisk[id] = isFileDownloaded(file);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A clip whose transfer runs keeps its record, so its progress stays visible.
        for (auto& [id, file] : parsed)
            if (auto running = files_.find(id); running != files_.end() && transfers_.count(id)) file = running->second;
        // After the swap, parsed holds the old index and frees it when the function returns,
        // outside the lock. Records that callers still hold live on through their shared pointers.
        files_.swap(parsed);
        for (const auto& [id, downloaded] : onDisk) downloaded_[id] = downloaded;
        for (const auto& [id, file] : files_) records.push_back(file);
    }
    // The job owns its list of records, so a later refresh may swap files_ while it runs. The
    // refresh counts as done without waiting for the thumbnails.
    addJob([this, records](const ThreadGroup::Stop& job) { downloadThumbnails(records, job); });
    return true;
}

std::shared_ptr<LibraryFile> LibraryService::getLibraryFile(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(id);
    return it == files_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<LibraryFile>> LibraryService::libraryFiles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<LibraryFile>> records;
    for (const auto& [id, file] : files_) records.push_back(file);
    return records;
}

// Asks the disk, where a partial clip does not count because it still has the ".part" name.
// downloadedFlag() answers from memory instead, with false for an unknown id.
bool LibraryService::isFileDownloaded(const std::shared_ptr<LibraryFile>& file) const {
    return file && fs::exists(file->videoPath());
}

bool LibraryService::isThumbnailDownloaded(const std::shared_ptr<LibraryFile>& file) const {
    return file && fs::exists(file->thumbnailPath());
}

void LibraryService::setDownloaded(const std::string& id, bool downloaded) {
    std::lock_guard<std::mutex> lock(mutex_);
    downloaded_[id] = downloaded;
}

bool LibraryService::downloadedFlag(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = downloaded_.find(id);
    return it != downloaded_.end() && it->second;
}

void LibraryService::downloadThumbnails(const std::vector<std::shared_ptr<LibraryFile>>& files,
                                        const ThreadGroup::Stop& stop) {
    for (const auto& file : files) {
        if (stop.requested()) return;
        // The result is not used: one failed thumbnail does not keep the others from being
        // fetched.
        if (!isThumbnailDownloaded(file)) downloadThumbnail(file, stop);
    }
}

bool LibraryService::downloadThumbnail(const std::shared_ptr<LibraryFile>& file, const ThreadGroup::Stop& stop) {
    {
        // Two refreshes may both find the thumbnail missing: one fetch writes it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thumbnailsInFlight_.insert(file->id).second) return false;
    }
    // Takes the id out of the set again on each return below. It is created after the lock above
    // has ended, and its destructor takes the mutex itself; inside that scope it would lock twice.
    struct Release {
        LibraryService* service;
        std::string id;
        ~Release() {
            std::lock_guard<std::mutex> lock(service->mutex_);
            service->thumbnailsInFlight_.erase(id);
        }
    } release{this, file->id};

    auto url = net::parseHttpsUrl(file->thumbnailUrl);
    if (!url) {
        logFormatted("Error: Could not parse thumbnail HTTPS URL: %s", file->thumbnailUrl.c_str());
        errorLine("Error: Could not parse thumbnail HTTPS URL: " + file->thumbnailUrl);
        return false;
    }
    const net::Response response = get(*url, "", LibraryUserAgent, WebCallLimits::Thumbnail, stop);
    if (stop.requested()) return false;
    noticeRefusedReply("Could not load the thumbnail of " + file->name, response);
    if (!response.received) {
        logFormatted("Error: Failed to download thumbnail %s. Error: %s (%d)", file->thumbnailFilename.c_str(),
                     response.error.c_str(), response.errorCode);
        errorLine("Error: Failed to download thumbnail " + file->thumbnailFilename +
                  ". Connection/request error: " + response.error);
        return false;
    }
    if (response.status != 200) {
        logFormatted("Error: Failed to download thumbnail %s. Status: %d", file->thumbnailFilename.c_str(),
                     response.status);
        errorLine("Error: Failed to download thumbnail " + file->thumbnailFilename +
                  ". Status: " + std::to_string(response.status));
        return false;
    }
    const std::string path = file->thumbnailPath();
    const std::string part = path + ".part";
    std::string error;
    if (FILE* out = std::fopen(part.c_str(), "wb")) {
        const bool written = std::fwrite(response.body.data(), 1, response.body.size(), out) == response.body.size();
        // fclose() stands first so that the file is closed even after a short write, and its
        // result counts because buffered bytes may fail only then. The rename comes last, on a
        // closed and complete file.
        if (std::fclose(out) == 0 && written && finish(part, path)) {
            logFormatted("Successfully downloaded thumbnail %s", file->thumbnailFilename.c_str());
            return true;
        }
        // A thumbnail is not resumed, so a failed part file is removed, where a clip's part file
        // is kept for the next try.
        std::remove(part.c_str());
    }
    logFormatted("Error: Failed to open thumbnail file %s for writing.", path.c_str());
    errorLine("Error: Failed to open thumbnail file " + path + " for writing.");
    return false;
}

// ---------------------------------------------------------------------------------------------
// Clip downloads

struct LibraryService::Attempt {
    ThreadGroup::Stop stop;   // the service's stop ends the transfer as a pause does
    bool restart = false;     // the server's range did not start at the part file's size
    // Set when the part file cannot be opened or a write comes up short.
    bool writeFailed = false;
    // Set by a pause or a stop, so that the broken-off reply is not reported as an error.
    bool paused = false;
    int64_t expected = -1;    // the whole clip's size when the reply tells it
};

bool LibraryService::transfer(const std::shared_ptr<LibraryFile>& file, Attempt& attempt) {
    auto url = net::parseHttpsUrl(file->url);
    if (!url) {
        logFormatted("Error: Could not parse file HTTPS URL: %s", file->url.c_str());
        errorLine("Error: Could not parse file HTTPS URL: " + file->url);
        return false;
    }
    const std::string part = file->partPath();
    const uint64_t offset = fileSize(part);
    if (offset > 0) logFormatted("Resuming download from byte %llu", static_cast<unsigned long long>(offset));
    file->bytesDownloaded = offset;
    logFormatted("Using SSLClient for host: %s", url->host.c_str());

    FILE* out = nullptr;
    // Stays 0 when the server sends the whole clip despite the Range header; progress then counts
    // from the start again.
    uint64_t base = 0;  // the position in the clip of the reply's first byte
    int lastPercent = -1;
    net::Request request;
    request.userAgent = LibraryUserAgent;
    request.limits = WebCallLimits::Download;
    // With 4096 bytes on disk this asks for "bytes=4096-", all from the first missing byte on.
    // Without a part file no range is sent.
    if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
    // Decides before the first body byte is written, so an unsuitable reply cannot touch the part
    // file. Returning false ends the transfer.
    request.onHead = [&](const net::Response& head) {
        if (attempt.stop.requested()) {
            attempt.paused = true;
            return false;
        }
        const ReplyHead read =
            readDownloadHead(head.status, head.header("content-length"), head.header("content-range"), offset);
        if (read.restart) {
            attempt.restart = true;
            return false;
        }
        if (!read.write) return true;  // the status is reported after the reply; nothing is written
        base = read.base;
        if (head.status != 200 || read.expected >= 0) attempt.expected = read.expected;
        // A base above 0 equals the part file's size, as readDownloadHead() accepts no other, so
        // appending continues exactly there. Base 0 empties the file first.
        out = std::fopen(part.c_str(), base > 0 ? "ab" : "wb");
        if (!out) {
            logFormatted("Error: Failed to open file %s for writing.", part.c_str());
            errorLine("Error: Failed to open file " + part + " for writing.");
            attempt.writeFailed = true;
            return false;
        }
        return true;
    };
    request.onData = [&](const char* data, size_t length) {
        if (!out) return true;  // the body of an error status
        if (std::fwrite(data, 1, length, out) != length) {
            attempt.writeFailed = true;
            return false;
        }
        return true;
    };
    request.onProgress = [&](uint64_t received, uint64_t total) {
        // Set on progress and not at the start, so the flag stays false while the connection is
        // being made; pauseDownload() therefore looks at transfers_ as well.
        file->isDownloading = true;
        if (file->isPaused || attempt.stop.requested()) {
            logFormatted("Download %s for file %s", file->isPaused ? "paused" : "stopped", file->filename.c_str());
            attempt.paused = true;
            return false;
        }
        const uint64_t have = base + received;
        // total covers this reply alone. Resuming at 4000 with 6000 bytes to come gives a whole of
        // 10000; after 1000 received bytes have is 5000 and the progress 0.5. A total of 0 means
        // unknown and keeps the progress at 0.
        const uint64_t whole = total > 0 ? base + total : 0;
        file->bytesDownloaded = have;
        file->totalBytes = whole;
        const float progress = whole > 0 ? static_cast<float>(have) / static_cast<float>(whole) : 0.0f;
        file->downloadProgress = progress;
        const int percent = whole > 0 ? static_cast<int>(progress * 100.0f) : static_cast<int>(have >> 20);
        if (percent != lastPercent) {  // one line per percent (per MiB while the total is unknown)
            lastPercent = percent;
            if (whole > 0)
                logFormatted("Download Progress: %llu / %llu (%.1f%%)", static_cast<unsigned long long>(have),
                             static_cast<unsigned long long>(whole), static_cast<double>(progress) * 100.0);
            else
                logFormatted("Download Progress: %llu bytes / Unknown total", static_cast<unsigned long long>(have));
        }
        return true;
    };
    const net::Response response = net::send(*url, std::move(request));
    noticeRefusedReply("Could not download " + file->name, response);
    // Closed before the outcome is judged: buffered bytes must reach the disk before the size is
    // measured, and the file is removed or renamed below. With no file opened there is nothing
    // that could fail.
    const bool closed = !out || std::fclose(out) == 0;
    // Comes before the test of received, because onHead itself broke this reply off. With the part
    // file gone, the next try finds offset 0 and sends no range.
    if (attempt.restart) {
        logFormatted("The server's range for %s does not continue the partial file; starting again",
                     file->filename.c_str());
        std::remove(part.c_str());
        return false;
    }
    if (!response.received) {
        // The part file stays after a lost connection as after a pause, and the next download
        // resumes from it.
        if (!attempt.paused) {
            logFormatted("Error: Failed to download file %s. URL: %s. Error: %s (%d)", file->filename.c_str(),
                         file->url.c_str(), response.error.c_str(), response.errorCode);
            errorLine("Error: Failed to download file " + file->filename + ". URL: " + file->url +
                      ". Connection/request error: " + response.error);
        }
        return false;
    }
    if (response.status != 200 && response.status != 206) {
        logFormatted("Error: Failed to download file %s. URL: %s. Status: %d", file->filename.c_str(),
                     file->url.c_str(), response.status);
        errorLine("Error: Failed to download file " + file->filename + ". URL: " + file->url +
                  ". Status: " + std::to_string(response.status));
        // The part file does not fit what the server holds: the next attempt starts afresh.
        if (response.status == 416) std::remove(part.c_str());
        return false;
    }
    const uint64_t size = fileSize(part);
    // With 10000 bytes expected, 9000 on disk is a failure whose part file stays to be resumed,
    // while 10500 cannot be mended by appending and is removed below. An expected size of -1 skips
    // the comparison.
    if (!closed || attempt.writeFailed || (attempt.expected >= 0 && size != static_cast<uint64_t>(attempt.expected))) {
        logFormatted("Error: Failed to download file %s: %llu bytes on disk, %lld expected", file->filename.c_str(),
                     static_cast<unsigned long long>(size), static_cast<long long>(attempt.expected));
        errorLine("Error: Failed to download file " + file->filename + ". URL: " + file->url + ". Incomplete file");
        if (attempt.expected >= 0 && size > static_cast<uint64_t>(attempt.expected)) std::remove(part.c_str());
        return false;
    }
    return finish(part, file->videoPath());
}

// Runs a clip's download from registration to completions. The entry in transfers_ is made before
// the disk is looked at, so two jobs for one id cannot both write the part file.
void LibraryService::downloadFile(const std::shared_ptr<LibraryFile>& file, Completion onComplete,
                                  const ThreadGroup::Stop& stop) {
    if (!file) return;
    std::shared_ptr<Transfer> transfer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto running = transfers_.find(file->id);
        if (running != transfers_.end()) {  // one transfer per clip: this caller waits for it
            // The job can end here, as the one that owns the transfer posts this completion along
            // with its own.
            if (onComplete) running->second->completions.push_back(std::move(onComplete));
            return;
        }
        transfer = std::make_shared<Transfer>();
        if (onComplete) transfer->completions.push_back(std::move(onComplete));
        transfers_[file->id] = transfer;
    }

    file->downloadFailed = false;
    // A clip already on disk counts as a success without a request, and its completions run as
    // usual.
    bool done = isFileDownloaded(file);
    if (!done) {
        Attempt attempt{stop};
        done = this->transfer(file, attempt);
        // One more try at most, so a server that keeps sending unusable ranges cannot hold the job
        // in a loop. It gets a fresh Attempt, since the flags of the first would still be set.
        if (!done && attempt.restart && !stop.requested()) {
            Attempt again{stop};
            done = this->transfer(file, again);
        }
    }

    std::vector<Completion> completions;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the completions and erasing the entry share one lock: a second caller either adds
        // its completion before this point or finds no entry and starts its own transfer.
        completions.swap(transfer->completions);
        transfers_.erase(file->id);
        if (done) downloaded_[file->id] = true;
    }
    file->isDownloading = false;
    // The completions taken out above are dropped here unrun. The outcome shows on the record
    // instead: downloadFailed is set for a real failure, not for a pause or a stop.
    if (!done) {
        if (file->isPaused || stop.requested())
            logFormatted("Download %s, partial file saved: %s", file->isPaused ? "paused" : "stopped",
                         file->filename.c_str());
        else file->downloadFailed = true;
        return;
    }
    // A pause asked for too late to end the transfer is cleared, so a finished clip does not stay
    // marked as paused.
    file->isPaused = false;
    file->downloadProgress = 1.0f;
    logFormatted("Successfully downloaded file %s", file->filename.c_str());
    // Posted after mutex_ is released, so the callbacks do not run on this job's thread or under
    // the lock.
    for (auto& completion : completions) postToEngine(std::move(completion));
}

// downloadFile() leaves isPaused as it is, so a paused clip has to come through resumeDownload();
// otherwise the first progress call would end the transfer again.
void LibraryService::startDownload(const std::shared_ptr<LibraryFile>& file, Completion onComplete) {
    if (!file) return;
    // mutable lets the job move the completion out of its own closure.
    addJob([this, file, onComplete = std::move(onComplete)](const ThreadGroup::Stop& stop) mutable {
        downloadFile(file, std::move(onComplete), stop);
    });
}

// Just sets the flag; the transfer ends at its next progress call, on its own thread. A clip that
// is neither downloading nor registered is left alone.
void LibraryService::pauseDownload(const std::shared_ptr<LibraryFile>& file) {
    if (!file || !(file->isDownloading || isTransferRunning(file->id))) return;
    file->isPaused = true;
    logFormatted("Pausing download for file %s", file->filename.c_str());
}

void LibraryService::resumeDownload(const std::shared_ptr<LibraryFile>& file, Completion onComplete) {
    if (!file || !file->isPaused) return;
    // Cleared before the job starts, as onProgress would otherwise end it at once. If the running
    // transfer has not seen the pause yet, it simply goes on and the new job joins it.
    file->isPaused = false;
    logFormatted("Resuming download for file %s", file->filename.c_str());
    startDownload(file, std::move(onComplete));
}

bool LibraryService::isTransferRunning(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return transfers_.count(id) > 0;
}

// Refused while a transfer of the clip runs. False also means that there was no file to remove,
// and the remembered flag is cleared then too. A part file is not touched.
bool LibraryService::deleteClipFile(const std::shared_ptr<LibraryFile>& file) {
    if (!file || isTransferRunning(file->id)) return false;
    std::error_code error;
    const bool removed = fs::remove(file->videoPath(), error);
    setDownloaded(file->id, false);
    return removed;
}

// The index has priority; the document's own record is used just for an id the index lacks. It
// must pass the checks of an index entry, carry the id asked for and keep to the library's host.
// The record is handed to the caller and not added to files_.
std::shared_ptr<LibraryFile> LibraryService::clipForDocument(const std::string& id, const json* record) {
    if (auto indexed = getLibraryFile(id)) return indexed;
    if (!record) return nullptr;
    std::string reason;
    auto file = clipFromEntry(*record, reason);
    if (file && file->id != id) reason = "its id differs from the source's";
    if (file && reason.empty()) {
        auto base = net::parseHttpsUrl(WebServiceSettings::getInstance()->libraryBaseUrl());
        auto clip = net::parseHttpsUrl(file->url);
        auto thumbnail = net::parseHttpsUrl(file->thumbnailUrl);
        // The test of base comes first, since the rest dereferences it. clip and thumbnail need no
        // test, as clipFromEntry() has already parsed the same texts. The port counts too: the
        // right host on another port is refused.
        if (!base || clip->host != base->host || clip->port != base->port || thumbnail->host != base->host ||
            thumbnail->port != base->port)
            reason = "its URLs are not on the clip library's host";
    }
    if (!reason.empty()) {
        logFormatted("The library clip %s of the document was not used: %s", id.c_str(), reason.c_str());
        return nullptr;
    }
    return file;
}

// ---------------------------------------------------------------------------------------------
// Shared strands

void LibraryService::fetchSharedStrand(const std::string& slug, StrandCompletion completion) {
    // The closure holds the slug and the completion but not the service, whose state this job does
    // not use.
    addJob([slug, completion = std::move(completion)](const ThreadGroup::Stop& stop) {
        // Each path of the job ends in one call of this, with either the texts or an error
        // message. The posted closure owns its strings, because the job's locals may be gone by
        // the time the engine runs it.
        auto deliver = [&](bool success, std::string strand, std::string title, std::string error) {
            if (!completion) return;
            stop.unlessRequested([&] {
                postToEngine([completion, success, strand = std::move(strand), title = std::move(title),
                              error = std::move(error)] { completion(success, strand, title, error); });
            });
        };
        // Checked before the slug becomes part of the request path below.
        if (!net::isValidSlug(slug)) return deliver(false, "", "", "Invalid strand slug");
        const std::string baseText = WebServiceSettings::getInstance()->communityBaseUrl();
        if (baseText.empty()) return deliver(false, "", "", CommunityNotConfiguredMessage);
        auto base = net::parseHttpsUrl(baseText);
        if (!base) {
            logFormatted("Error: URL does not start with https:// : %s", baseText.c_str());
            return deliver(false, "", "", "Invalid API URL");
        }
        const net::Response response =
            get(*base, "/api/strands/shared/" + slug, StrandUserAgent, WebCallLimits::SharedStrand, stop);
        // The status is looked at only after this, as it tells something only when a reply has
        // arrived.
        if (!response.received)
            return deliver(false, "", "", noReplyMessage(response, "Network error - please check your connection"));
        if (response.status == 404) return deliver(false, "", "", "Strand not found");
        if (response.status != 200)
            return deliver(false, "", "", "Server returned status " + std::to_string(response.status));
        StrandReply reply = readSharedStrandReply(response.body);
        // The strand may hold text even now: in {"strand":"abc","title":5} the strand is read
        // before the title fails.
        if (!reply.ok) return deliver(false, std::move(reply.strand), "", "Failed to parse strand data");
        deliver(true, std::move(reply.strand), std::move(reply.title), "");
    });
}

// ---------------------------------------------------------------------------------------------
// Readers of the replies

std::optional<LibraryService::Index> LibraryService::readIndex(const std::string& body) {
    json document;
    // The parse result is not tested here: document starts as null, and whatever is not an array
    // is refused on the next line.
    parseJsonInput(body, document, "the clip library's index");
    if (!document.is_array()) return std::nullopt;
    Index parsed;
    size_t index = 0;
    for (const json& entry : document) {
        std::string reason;
        // When two entries share an id, the later one replaces the earlier.
        if (auto file = clipFromEntry(entry, reason)) parsed[file->id] = std::move(file);
        else logFormatted("Skipping library entry %zu: %s", index, reason.c_str());
        // Counts refused entries as well, so the logged number is the position in the array from
        // 0: a bad second entry is logged as 1.
        ++index;
    }
    return parsed;
}

LibraryService::ReplyHead LibraryService::readDownloadHead(int status, const std::string& contentLength,
                                                           const std::string& contentRange, uint64_t offset) {
    ReplyHead head;
    if (status == 200) {
        head.write = true;
        // The whole clip's size when the length is a plain number that fits; unknown otherwise.
        int64_t length = -1;
        const char* end = contentLength.data() + contentLength.size();
        // "1000" gives 1000. "1000, 1000" stops at the comma, short of the end, and an empty or
        // overflowing text sets error; in these cases the size counts as unknown.
        const auto [at, error] = std::from_chars(contentLength.data(), end, length);
        if (error == std::errc() && at == end && length >= 0) head.expected = length;
    } else if (status == 206) {
        uint64_t first = 0;
        int64_t total = -1;
        // With 4096 bytes on disk, a range from 4096 continues the file and one from 0 replaces
        // it. One from 2048 fits neither and asks for a restart, as does a header that cannot be
        // read.
        if (!parseContentRange(contentRange, first, total) || (first != offset && first != 0)) {
            head.restart = true;
            return head;
        }
        head.write = true;
        head.base = first;
        head.expected = total;
    }
    return head;
}

LibraryService::StrandReply LibraryService::readSharedStrandReply(const std::string& body) {
    StrandReply reply;
    try {
        json document;
        std::string error;
        // Turned into an exception so that broken JSON and a mistyped field end in the same
        // handler, with one log line and ok left unset.
        if (parseJsonInput(body, document, "a shared strand reply", &error) != JsonInputStatus::ok)
            throw std::runtime_error(error);
        if (document.is_object()) {
            // A missing key is no error: its text stays empty. A value that is not a string
            // throws.
            if (auto it = document.find("strand"); it != document.end()) reply.strand = it->get<std::string>();
            if (auto it = document.find("title"); it != document.end()) reply.title = it->get<std::string>();
        }
        reply.ok = true;
    } catch (const std::exception& error) {
        logFormatted("Failed to parse shared strand response: %s", error.what());
    }
    return reply;
}
