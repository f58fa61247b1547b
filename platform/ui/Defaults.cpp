/*
 * Holds preferences as a JSON object in memory and copies them to disk from a background thread. A
 * setter edits the object through change(), which counts the edit and starts or wakes
 * writerLoop(). The loop takes a copy under the mutex, writes it with the mutex released, and then
 * records how far the disk has caught up. flush() compares the two counters to know when it may
 * return, and the destructor lets the loop finish pending work before joining it.
 */
#include "platform/ui/Defaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/files/Files.h"
#include "platform/files/JsonInput.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/MainQueue.h"

namespace ui {

namespace fs = std::filesystem;
using nlohmann::json;

struct UserDefaults::Store {
    // Changed on the main thread under the mutex; the writer copies it under the mutex.
    json values = json::object();

    mutable std::mutex mutex;            // guards `values` against the writer and every field below
    std::condition_variable wake;        // the writer: a change, a flush or the end
    std::condition_variable written;     // flushers: a write finished
    uint64_t changes = 0;                // changes stored so far
    // A write is due exactly while this differs from `changes`. A failed write settles its changes
    // too, so the loop does not spin on a broken disk but waits for the next change.
    uint64_t settled = 0;                // changes that the last finished write covered
    bool settledOk = true;               // whether that write succeeded
    bool hurry = false;                  // a flush waits: write without the pause
    // Set once, by the destructor. It cuts the pause short and lets the loop return when nothing
    // is pending.
    bool closing = false;
    std::string lastError;
    std::function<void(const std::string&)> failureHandler;
    // Started by the first change, so defaults that are merely read own no thread.
    std::thread writer;
};

namespace {

constexpr const char* Module = "UserDefaults";

// The writes go to a fixed name beside the file and are renamed over it when complete.
fs::path writingPath(const fs::path& file) { return fs::path(file.string() + ".writing"); }

// write() may accept only part of the text: if it takes 60 of 100 bytes, the next round offers the
// remaining 40. On false, errno still holds the reason for the caller.
bool writeWhole(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

fs::path UserDefaults::standardPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // A relative value is ignored, as the XDG base directory rules demand.
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty the file lands under /tmp/.config.
        base = fs::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "veloran" / "defaults.json";
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardPath());
    return defaults;
}

// load() runs before any writer thread exists, so it fills the values without the mutex.
UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)), store_(std::make_unique<Store>()) { load(); }

UserDefaults::~UserDefaults() {
    {
        std::lock_guard<std::mutex> lock(store_->mutex);
        store_->closing = true;
        store_->failureHandler = nullptr;  // the main queue may be gone at exit
    }
    // `closing` has to be set under the mutex before this call. Otherwise the writer could test
    // its condition just before the change, miss the wake-up and sleep while join() waits for it.
    store_->wake.notify_all();
    if (store_->writer.joinable()) store_->writer.join();
}

void UserDefaults::load() {
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link does not pass for a file
    // that was never written.
    const auto status = fs::symlink_status(file_, error);
    if (error || status.type() == fs::file_type::not_found) return;  // never written yet
    std::string problem;
    std::string text;
    int readError = 0;
    // A regular file only: anything else (a FIFO would wait for a writer) is set aside unread.
    if (!platformfiles::readRegularFile(file_.string(), text, &readError)) {
        problem = "cannot be read (" + std::string(std::strerror(readError)) + ")";
    } else {
        // Bounded like every other outside JSON: a value nested too deep would crash whatever
        // copies or writes it out later, at every start.
        json parsed;
        std::string why;
        const JsonInputStatus status = parseJsonInput(text, parsed, file_.string(), &why);
        // Valid JSON of another kind, such as an array or a bare number, is refused as well,
        // because the values are looked up by key.
        if (status == JsonInputStatus::ok && parsed.is_object()) {
            store_->values = std::move(parsed);
            return;
        }
        problem = status == JsonInputStatus::tooDeep ? "holds " + why : "is not a JSON object";
    }
    // Keep the unreadable file for the user to look at; start from empty defaults.
    const fs::path aside = platformfiles::stampedSibling(file_.string(), ".unreadable-");
    fs::rename(file_, aside, error);
    if (error) {
        ofLogError(Module) << "UserDefaults: " << file_.string() << " " << problem
                           << " and could not be moved aside: " << error.message();
    } else {
        setAside_ = aside;
        ofLogWarning(Module) << "UserDefaults: " << file_.string() << " " << problem << "; kept as "
                             << aside.string();
    }
}

// Runs on the writer thread without the mutex, so it may use `file_`, which stays fixed after
// construction, but not the stored values.
std::optional<std::string> UserDefaults::writeFile(const std::string& text) const {
    const fs::path temporary = writingPath(file_);
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    if (error) return error.message();
    // O_TRUNC discards what an interrupted write left behind, O_NOFOLLOW refuses a symbolic link
    // in this place, and 0600 keeps a newly created file private to the user.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name on an incomplete file.
    const bool written = writeWhole(fd, text) && ::fsync(fd) == 0;
    // Saved at once because close() and unlink() may overwrite errno.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return std::string(std::strerror(savedErrno));
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        return std::string(std::strerror(renameErrno));
    }
    return std::nullopt;
}

// The edit runs with the mutex held, so it must not call flush(), lastError() or another method
// that locks it.
void UserDefaults::change(const std::function<void()>& edit) {
    Store& store = *store_;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        edit();
        // Counted in the same locked section as the edit, so a count and a copy taken together
        // under the mutex always match.
        ++store.changes;
        if (!store.writer.joinable()) store.writer = std::thread([this] { writerLoop(); });
    }
    store.wake.notify_all();
}

void UserDefaults::writerLoop() {
    Store& store = *store_;
    std::unique_lock<std::mutex> lock(store.mutex);
    for (;;) {
        store.wake.wait(lock, [&] { return store.closing || store.changes != store.settled; });
        // Pending changes are checked even when closing, so the last ones still get their write.
        if (store.changes == store.settled) return;  // closing with nothing left to write
        // The changes that follow within a moment go out in the same write.
        store.wake.wait_for(lock, std::chrono::duration<double>(CoalesceSeconds),
                            [&] { return store.closing || store.hurry; });
        store.hurry = false;
        // Changes made during the write are left for the next round: with 5 covered and two more
        // arriving meanwhile, `settled` becomes 5 against 7 changes, and the loop goes on.
        const uint64_t covered = store.changes;
        const json values = store.values;
        lock.unlock();
        const auto failure = writeFile(values.dump(2) + "\n");
        if (failure) ofLogError(Module) << "UserDefaults: failed to write " << file_.string() << ": " << *failure;
        lock.lock();
        store.settled = covered;
        store.settledOk = !failure;
        store.lastError = failure.value_or("");
        store.written.notify_all();
        // The handler is copied and posted rather than called here, where the mutex is held and
        // lastError() would deadlock.
        if (failure && store.failureHandler)
            MainQueue::shared().post([handler = store.failureHandler, reason = *failure] { handler(reason); });
    }
}

bool UserDefaults::flush() {
    Store& store = *store_;
    std::unique_lock<std::mutex> lock(store.mutex);
    // Changes made after this point do not lengthen the wait. With 4 changes and 2 settled, it
    // ends once `settled` reaches 4 or more.
    const uint64_t wanted = store.changes;
    // Nothing is pending, so the last write's outcome is the answer, or true when there was none.
    if (store.settled >= wanted) return store.settledOk;
    store.hurry = true;
    store.wake.notify_all();
    store.written.wait(lock, [&] { return store.settled >= wanted; });
    return store.settledOk;
}

void UserDefaults::setWriteFailureHandler(std::function<void(const std::string& reason)> handler) {
    std::lock_guard<std::mutex> lock(store_->mutex);
    store_->failureHandler = std::move(handler);
}

std::string UserDefaults::lastError() const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->lastError;
}

// Like the getters below, this reads without the mutex: edits come from the same thread, and the
// writer only reads the values.
bool UserDefaults::has(const std::string& key) const { return store_->values.contains(key); }

bool UserDefaults::boolForKey(const std::string& key, bool fallback) const {
    auto it = store_->values.find(key);
    return it != store_->values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

double UserDefaults::doubleForKey(const std::string& key, double fallback) const {
    auto it = store_->values.find(key);
    // Integers count as numbers here, so a stored 2 reads as 2.0.
    return it != store_->values.end() && it->is_number() ? it->get<double>() : fallback;
}

int64_t UserDefaults::intForKey(const std::string& key, int64_t fallback) const {
    auto it = store_->values.find(key);
    // A stored 2.0 is not an integer and gives the fallback; nothing is rounded.
    return it != store_->values.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

std::string UserDefaults::stringForKey(const std::string& key, const std::string& fallback) const {
    auto it = store_->values.find(key);
    return it != store_->values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::optional<std::string> UserDefaults::jsonForKey(const std::string& key) const {
    auto it = store_->values.find(key);
    if (it == store_->values.end()) return std::nullopt;
    // A stored string comes back as JSON too, with its quotes and escapes.
    return it->dump();
}

bool UserDefaults::setBool(const std::string& key, bool value) {
    change([&] { store_->values[key] = value; });
    return true;
}
bool UserDefaults::setDouble(const std::string& key, double value) {
    change([&] { store_->values[key] = value; });
    return true;
}
bool UserDefaults::setInt(const std::string& key, int64_t value) {
    change([&] { store_->values[key] = value; });
    return true;
}
bool UserDefaults::setString(const std::string& key, const std::string& value) {
    change([&] { store_->values[key] = value; });
    return true;
}
bool UserDefaults::setJson(const std::string& key, const std::string& jsonText) {
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    json parsed = json::parse(jsonText, nullptr, false);
    if (parsed.is_discarded()) return false;
    change([&] { store_->values[key] = std::move(parsed); });
    return true;
}

bool UserDefaults::remove(const std::string& key) {
    // Removing an absent key succeeds without causing a write.
    if (!store_->values.contains(key)) return true;
    change([&] { store_->values.erase(key); });
    return true;
}

void UserDefaults::removeAll() {
    if (store_->values.empty()) return;
    change([&] { store_->values = json::object(); });
}

}  // namespace ui
