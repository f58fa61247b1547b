/*
 * Copies node pictures into movie files. start opens a recorder and enters it in the table; feed,
 * once per tick, hands each entry's picture to its recorder. stop and finishAll take entries out
 * of the table and pass them to finish, which keeps the recorder in a second list until the
 * writer's completion marks it reported; release then destroys it. One non-recursive mutex guards
 * both lists, and finish and release lock it themselves, so they must be called without it.
 */
#include "engine/runtime/Recordings.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW first

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/Connectable.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofLog.h"
#include "platform/media/AVFRecorderWrapper.h"
#include "platform/surface/SharedSurface.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Module = "Recordings";

std::shared_ptr<Connectable> nodeForId(const std::string& id) {
    if (auto source = VideoSourceService::getInstance()->videoSourceForId(id)) return source;
    if (auto shader = ShaderChainerService::getInstance()->shaderForId(id)) return shader;
    return nullptr;
}

// The node's picture when it has one.
std::shared_ptr<ofFbo> pictureOf(const std::shared_ptr<Connectable>& node) {
    if (!node) return nullptr;
    auto frame = node->frame();
    // A frame may exist before its storage does. Null makes start refuse the node, while feed
    // merely skips the entry for that tick.
    if (!frame || !frame->isAllocated() || frame->getWidth() < 1 || frame->getHeight() < 1) return nullptr;
    return frame;
}

// Why no movie can be written at the path, judged before the recorder tries: its folder must be
// a folder (or be made as one) and the path itself must not be a folder.
std::string unwritableReason(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return path.string() + " is a folder";
    // Climbs to the nearest folder that exists: for /a/b/c/x.mov with only /a present, /a/b/c and
    // /a/b are passed over and /a is tested. A bare file name has an empty parent and skips the
    // loop.
    for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::exists(folder, error)) {
            if (!fs::is_directory(folder, error)) return folder.string() + " is not a folder";
            break;
        }
        // The root is its own parent, so without this the climb could go on for ever.
        if (folder == folder.parent_path()) break;
    }
    return {};
}

}  // namespace

Recordings* Recordings::getInstance() {
    static Recordings* instance = new Recordings();  // never destroyed: writer threads may report late
    return instance;
}

Recordings::Started Recordings::start(const std::string& nodeId, const std::string& path, const std::string& codec,
                                      float fps) {
    if (path.empty()) return {{}, "No file to record into"};
    auto picture = pictureOf(nodeForId(nodeId));
    if (!picture) return {{}, "The node has no picture to record"};
    if (const std::string reason = unwritableReason(path); !reason.empty()) return {{}, reason};
    const int width = int(picture->getWidth()), height = int(picture->getHeight());
    auto recorder = std::make_unique<AVFRecorderWrapper>();
    if (!recorder->setup(path, width, height, codec, fps)) return {{}, "The recorder could not be set up"};
    if (!recorder->start()) return {{}, "Could not write " + path};
    auto entry = std::make_unique<Entry>();
    entry->nodeId = nodeId;
    entry->path = path;
    entry->width = width;
    entry->height = height;
    entry->recorder = std::move(recorder);
    // Locked only once the recorder runs, so opening a file holds up no other caller, and a failed
    // start leaves no entry and uses up no number.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string id = "recording_" + std::to_string(++counter_);
    entries_[id] = std::move(entry);
    ofLogNotice(Module) << "Recording " << nodeId << " to " << path << " as " << id;
    return {id, {}};
}

bool Recordings::setNode(const std::string& recordingId, const std::string& nodeId) {
    if (!nodeForId(nodeId)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(recordingId);
    if (it == entries_.end()) return false;
    it->second->nodeId = nodeId;
    return true;
}

void Recordings::stop(const std::string& recordingId, Finished done) {
    // Taken out under the lock but finished after it, because finish locks the same mutex. A
    // second stop for the id finds nothing and reports failure.
    std::unique_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(recordingId);
        if (it != entries_.end()) {
            entry = std::move(it->second);
            entries_.erase(it);
        }
    }
    if (!entry) {
        if (done) done(false, "No such recording", 0);
        return;
    }
    finish(std::move(entry), std::move(done));
}

void Recordings::finish(std::unique_ptr<Entry> entry, Finished done) {
    // Held here, so the writer thread never lets go of the last reference (which would leave it
    // to end by itself); the completion names the record only while it is in the list.
    auto held = std::make_unique<Finishing>();
    held->recorder = entry->recorder->recorder();
    // The plain pointer stays good while the list grows, since only the owning pointers move, and
    // release leaves the record alone until it is reported.
    Finishing* finishing = held.get();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_.push_back(std::move(held));
    }
    // The entry may be gone by the time the completion runs, so the completion carries its own
    // copy of the path.
    const std::string path = entry->path;
    // The wrapper hands its recorder to the writer thread, which reports once the file is written.
    entry->recorder->stop([this, finishing, path, done = std::move(done)](bool ok, uint64_t dropped) {
        if (!ok) ofLogError(Module) << "The recording " << path << " could not be finished";
        if (dropped > 0) ofLogWarning(Module) << "The recording " << path << " left out " << dropped << " frames";
        // Called before the lock is taken, so it may ask isRecording without a deadlock, and
        // before the record counts as reported, so finishAll's wait covers it too.
        if (done) done(ok, ok ? std::string() : "The movie could not be finished", dropped);
        std::lock_guard<std::mutex> lock(mutex_);
        // The last use of the record: once the lock is dropped, release may destroy it.
        finishing->reported = true;
        finished_.notify_all();
    });
}

size_t Recordings::unreported() const {
    return size_t(std::count_if(finishing_.begin(), finishing_.end(),
                                [](const auto& finishing) { return !finishing->reported; }));
}

void Recordings::release() {
    std::vector<std::unique_ptr<Finishing>> reported;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& finishing : finishing_)
            if (finishing->reported) reported.push_back(std::move(finishing));
        std::erase(finishing_, nullptr);
    }
    // Each recorder's destructor joins its writer thread, which has reported and only returns.
}

bool Recordings::isRecording(const std::string& recordingId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(recordingId);
    return it != entries_.end() && it->second->recorder->isRecording();
}

size_t Recordings::activeCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size() + unreported();
}

std::vector<std::string> Recordings::recordedNodes() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> nodes;
    nodes.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) nodes.push_back(entry->nodeId);
    return nodes;
}

void Recordings::feed() {
    // Comes before the lock, which it takes itself, and before the empty check, so finished
    // recorders are let go even when nothing records.
    release();
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.empty()) return;
    ofkit::flush();  // the kit's pending drawing reaches the frames first
    for (auto& [id, entry] : entries_) {
        // Looked up anew each tick, so setNode takes effect here and a node that is gone merely
        // adds no frame until its id resolves again.
        auto picture = pictureOf(nodeForId(entry->nodeId));
        if (!picture) continue;
        const int width = int(picture->getWidth()), height = int(picture->getHeight());
        if (width == entry->width && height == entry->height) {
            entry->recorder->addFrame(*picture);
            continue;
        }
        // Another size: scaled into a frame of the recording's own size first.
        if (!entry->scaled) {
            // Made at the first mismatch and kept, since the entry's size never changes.
            entry->scaled = std::make_unique<ofFbo>();
            entry->scaled->allocate(entry->width, entry->height, GL_RGBA);
        }
        {
            surface::FramebufferBindingsGuard keep;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, picture->getIdDrawBuffer());
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry->scaled->getIdDrawBuffer());
            // Stretches the whole picture over the whole frame without keeping proportions:
            // 1920x1080 into 1000x1000 comes out squeezed sideways.
            glBlitFramebuffer(0, 0, width, height, 0, 0, entry->width, entry->height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        entry->recorder->addFrame(*entry->scaled);
    }
}

void Recordings::collectFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, entry] : entries_) entry->recorder->collectFrames(true);
}

void Recordings::finishAll(double seconds) {
    std::vector<std::unique_ptr<Entry>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, entry] : entries_) open.push_back(std::move(entry));
        entries_.clear();
    }
    for (auto& entry : open) finish(std::move(entry), {});
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // One time limit for all files together, including those stopped earlier, because
        // unreported counts the whole list. Records that miss it stay listed for a later release.
        if (!finished_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return unreported() == 0; }))
            ofLogError(Module) << unreported() << " recordings were not finished in time";
    }
    release();
}
