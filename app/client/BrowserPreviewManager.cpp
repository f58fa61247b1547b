/*
 * Shares the engine's live previews of shader kinds between holders and keeps still pictures of
 * the kinds. Holders are counted per key in entries_: the first asks for a preview, the answer
 * comes through a callback, and the last to leave gives it back. Single snapshot requests use the
 * same counts, while the preload makes short-lived previews of its own, batch by batch. Callbacks
 * and timers check the life token and the generation or preload sequence they captured, since
 * these may have moved on before they run. attach() must come first.
 */
#include "app/client/BrowserPreviewManager.h"

#include <algorithm>

#include "app/client/EditorBrowsers.h"
#include "app/client/Mirrors.h"
#include "app/client/TextureProvider.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

BrowserPreviewManager& BrowserPreviewManager::shared() {
    static auto* manager = new BrowserPreviewManager();  // lives as long as the process
    return *manager;
}

void BrowserPreviewManager::attach(EditorBrowsers& browsers, TextureProvider& textures) {
    textures_ = &textures;
    // The address alone is not enough: a new editor may sit where a destroyed one was, which the
    // expired weak pointer tells.
    if (attached_ != &browsers || browsers_.expired()) {
        // Another editor: nothing of the last one's previews is ours to keep.
        attached_ = &browsers;
        browsers_ = browsers.weakBrowsers();
        entries_.clear();
        snapshots_.clear();
        snapshotHolds_.clear();
        isPreloading_ = false;
        // Steps of the last editor's preload that are still on the timer compare this number and
        // stop.
        ++preloadSequence_;
        snapshotSource_ = nullptr;
        generation_ = browsers.previewGeneration.get();
    }
    sync();
}

EditorBrowsers* BrowserPreviewManager::browsers() const { return browsers_.lock().get(); }

// Operations that change the holds run this first, as it drops what belongs to an ended
// generation. False means there is no editor, and callers leave. The stills in snapshots_ survive
// both cases.
bool BrowserPreviewManager::sync() {
    auto browsers = browsers_.lock();
    if (!browsers) {
        entries_.clear();
        snapshotHolds_.clear();
        return false;
    }
    if (browsers->previewGeneration.get() != generation_) {
        // Every preview went: the holds and the work begun before are void.
        generation_ = browsers->previewGeneration.get();
        entries_.clear();
        snapshotHolds_.clear();
    }
    return true;
}

std::optional<std::string> BrowserPreviewManager::previewId(int64_t type, bool isSource) const {
    auto it = entries_.find(previewKey(type, isSource));
    if (it == entries_.end() || it->second.holders <= 0) return std::nullopt;
    return it->second.id;
}

int BrowserPreviewManager::holders(int64_t type, bool isSource) const {
    auto it = entries_.find(previewKey(type, isSource));
    return it == entries_.end() ? 0 : it->second.holders;
}

void BrowserPreviewManager::make(int64_t key, int64_t type, bool isSource) {
    EditorBrowsers* model = browsers();
    if (!model) return;
    // Set before the call and cleared by its answer; while it is set, further holders wait for the
    // same preview.
    entries_[key].requested = true;
    const uint64_t generation = generation_;
    std::weak_ptr<int> life = life_;
    model->createPreview(type, isSource, [this, life, key, generation](std::optional<std::string> id) {
        if (!life.lock() || !sync() || generation_ != generation) return;  // destroyed with all the others
        auto it = entries_.find(key);
        if (it == entries_.end() || !it->second.requested) {
            // No entry waits for this id, so nobody would give it back later.
            if (id) browsers()->destroyPreview(*id);
            return;
        }
        Entry& entry = it->second;
        entry.requested = false;
        if (!id) {
            // The engine makes no preview of the kind: its holders show no picture.
            entries_.erase(it);
            snapshotHolds_.erase(key);
            return;
        }
        if (entry.holders <= 0) {
            // Every holder left before the id came: give it back at once.
            browsers()->destroyPreview(*id);
            entries_.erase(it);
            return;
        }
        entry.id = *id;
        if (snapshotHolds_.count(key)) {
            // The hold now names its preview, so a timed attempt can tell whether the two still
            // belong together.
            snapshotHolds_[key] = *id;
            scheduleSnapshotAttempt(key, *id, SnapshotRetries);
        }
    });
}

void BrowserPreviewManager::acquire(int64_t type, bool isSource) {
    if (!sync()) return;
    const int64_t key = previewKey(type, isSource);
    Entry& entry = entries_[key];
    // Counted before make(), so an answer arriving within the call already finds its holder. A
    // second acquire of the kind only raises the count from 1 to 2.
    ++entry.holders;
    if (!entry.id && !entry.requested) make(key, type, isSource);
}

void BrowserPreviewManager::keepLastPicture(int64_t key, const std::string& id) {
    if (!snapshotSource_ && !ui::currentGlContext()) return;
    if (auto image = takeShownPicture(id)) store(key, std::move(*image));
}

void BrowserPreviewManager::dropHold(int64_t key, bool keepPicture) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    if (--entry.holders > 0) return;
    if (entry.id) {
        // The picture is read while the preview still exists.
        if (keepPicture) keepLastPicture(key, *entry.id);
        if (EditorBrowsers* model = browsers()) model->destroyPreview(*entry.id);
        entries_.erase(it);
    } else if (!entry.requested) {
        entries_.erase(it);
    }
    // Still requested: the id is given back when it comes.
}

void BrowserPreviewManager::release(int64_t type, bool isSource) {
    if (!sync()) return;
    dropHold(previewKey(type, isSource));
}

void BrowserPreviewManager::destroyAllPreviews() {
    if (!sync()) return;
    for (const auto& [key, entry] : entries_)
        if (entry.id && entry.holders > 0 && !snapshotHolds_.count(key)) keepLastPicture(key, *entry.id);
    browsers()->destroyAllPreviews();
    // Takes up the generation if the call moved it on, which clears the entries and holds here.
    sync();
}

StillTexture* BrowserPreviewManager::snapshot(int64_t type, bool isSource) {
    // The pointer belongs to snapshots_ and ends with the next store() for the kind or when the
    // stills are cleared.
    auto it = snapshots_.find(previewKey(type, isSource));
    return it == snapshots_.end() ? nullptr : it->second.get();
}

bool BrowserPreviewManager::hasSnapshot(int64_t type, bool isSource) const {
    return snapshots_.count(previewKey(type, isSource)) != 0;
}

void BrowserPreviewManager::store(int64_t key, TextureProvider::Image image) {
    snapshots_[key] = std::make_unique<StillTexture>(std::move(image));
}

std::optional<TextureProvider::Image> BrowserPreviewManager::takeSnapshot(const std::string& id) {
    if (snapshotSource_) return snapshotSource_(id);
    return textures_ ? textures_->snapshot(id) : std::nullopt;
}

std::optional<TextureProvider::Image> BrowserPreviewManager::takeShownPicture(const std::string& id) {
    if (snapshotSource_) return snapshotSource_(id);
    return textures_ ? textures_->picture(id) : std::nullopt;
}

void BrowserPreviewManager::captureSnapshot(int64_t type, bool isSource) {
    if (!sync()) return;
    const auto id = previewId(type, isSource);
    if (!id) return;
    if (auto image = takeShownPicture(*id)) store(previewKey(type, isSource), std::move(*image));
}

void BrowserPreviewManager::requestSnapshot(int64_t type, bool isSource) {
    if (!sync()) return;
    const int64_t key = previewKey(type, isSource);
    // A still or an entry, even one whose preview is only requested, makes this request do
    // nothing.
    if (snapshots_.count(key) || entries_.count(key)) return;
    // Entered before acquire(), because the answer in make() looks for the hold to decide whether
    // to schedule an attempt.
    snapshotHolds_[key] = std::string();
    acquire(type, isSource);
}

void BrowserPreviewManager::scheduleSnapshotAttempt(int64_t key, std::string id, int retries) {
    std::weak_ptr<int> life = life_;
    const uint64_t generation = generation_;
    ui::MainQueue::shared().postAfter(SnapshotDelay, [this, life, key, id, retries, generation] {
        if (!life.lock() || !sync() || generation_ != generation) return;
        auto hold = snapshotHolds_.find(key);
        auto entry = entries_.find(key);
        // The request's preview is no longer this one: nothing to take or give back.
        if (hold == snapshotHolds_.end() || hold->second != id || entry == entries_.end() || entry->second.id != id)
            return;
        std::optional<TextureProvider::Image> image = takeSnapshot(id);
        // With retries at 2 there are up to three attempts, one SnapshotDelay apart; the third, at
        // 0, falls through and gives the hold back even without a picture.
        if (!image && retries >= 1) return scheduleSnapshotAttempt(key, id, retries - 1);
        if (image) store(key, std::move(*image));
        snapshotHolds_.erase(hold);
        // Only the request's own share goes: a holder that came meanwhile keeps the preview
        // running. No second picture is read here.
        dropHold(key, false);
    });
}

void BrowserPreviewManager::refreshPreviews(const std::optional<std::string>& sourceId) {
    if (!sync()) return;
    browsers()->setPreviewSourceId(sourceId);
    // The pictures of the previews going are of the source before: none is kept.
    destroyAllPreviews();
    // Must follow destroyAllPreviews(), which may store last pictures as it goes.
    snapshots_.clear();
    // Otherwise a preload in progress would make preloadSnapshots() return early; the new sequence
    // number it sets ends the older run.
    isPreloading_ = false;
    preloadSnapshots();
}

void BrowserPreviewManager::preloadSnapshots() {
    if (isPreloading_ || !sync()) return;
    isPreloading_ = true;
    ++preloadSequence_;
    auto list = std::make_shared<std::vector<Kind>>();
    for (const auto& effect : browsers()->availableShaders(VLR_SHADER_CATEGORY_ALL))
        if (!snapshots_.count(previewKey(effect.shaderTypeRaw, false))) list->emplace_back(effect.shaderTypeRaw, false);
    for (const auto& source : browsers()->availableShaderSources())
        if (!snapshots_.count(previewKey(source.shaderTypeRaw, true))) list->emplace_back(source.shaderTypeRaw, true);
    preloadBatch(list, 0);
}

void BrowserPreviewManager::endPreload(uint64_t sequence) {
    // An older run that ends late must not clear the flag of the one that replaced it.
    if (sequence == preloadSequence_) isPreloading_ = false;
}

void BrowserPreviewManager::preloadBatch(std::shared_ptr<std::vector<Kind>> list, size_t start) {
    const uint64_t sequence = preloadSequence_;
    if (start >= list->size()) return endPreload(sequence);
    EditorBrowsers* model = browsers();
    if (!model) return endPreload(sequence);
    // With 20 kinds and a BatchSize of 8, say, the ranges start at 0, 8 and 16, the last one is
    // cut to end at 20, and the call with start 20 ends the run.
    const size_t end = std::min(list->size(), start + BatchSize);
    struct Batch {
        std::vector<std::pair<int64_t, std::string>> made;
        size_t waiting = 0;
    };
    auto batch = std::make_shared<Batch>();
    const uint64_t generation = generation_;
    std::weak_ptr<int> life = life_;
    // One step 0.5 s after the batch's last answer: its previews have rendered by then.
    auto step = [this, life, list, end, batch, sequence, generation] {
        ui::MainQueue::shared().postAfter(BatchDelay, [this, life, list, end, batch, sequence, generation] {
            if (!life.lock() || sequence != preloadSequence_) return;
            // Every preview went meanwhile (the batch's too): the sequence ends here.
            if (!sync() || generation_ != generation) return endPreload(sequence);
            for (const auto& [key, id] : batch->made) {
                if (auto image = takeSnapshot(id)) store(key, std::move(*image));
                if (EditorBrowsers* model = browsers()) model->destroyPreview(id);
            }
            preloadBatch(list, end);
        });
    };
    // All are counted before the first is asked for; otherwise an answer arriving within
    // createPreview could bring the count to 0 and run the step with the batch half asked.
    for (size_t i = start; i < end; ++i) {
        const auto [type, isSource] = (*list)[i];
        if (snapshots_.count(previewKey(type, isSource))) continue;  // a still came meanwhile
        ++batch->waiting;
    }
    // Even a batch with nothing to make goes through the delay, and the next one follows from the
    // timer.
    if (batch->waiting == 0) return step();
    for (size_t i = start; i < end; ++i) {
        const auto [type, isSource] = (*list)[i];
        const int64_t key = previewKey(type, isSource);
        if (snapshots_.count(key)) continue;
        model->createPreview(type, isSource, [this, life, key, batch, step, sequence](std::optional<std::string> id) {
            if (!life.lock()) return;
            if (id) {
                // A preview of a sequence that has ended is given back at once.
                if (sequence != preloadSequence_) {
                    if (EditorBrowsers* model = browsers()) model->destroyPreview(*id);
                } else {
                    batch->made.emplace_back(key, *id);
                }
            }
            // A missing id counts as an answer too: with 3 asked and 2 made, the step still runs
            // after the third.
            if (--batch->waiting == 0 && sequence == preloadSequence_) step();
        });
    }
}

// ---------------------------------------------------------------------------------------------

void PreviewHold::want(BrowserPreviewManager& manager, int64_t type, bool isSource, bool wanted) {
    // Going over to another kind gives the old share back first, so one PreviewHold has at most
    // one share.
    if (manager_ && (manager_ != &manager || type_ != type || isSource_ != isSource)) let();
    // A hold of an earlier generation went with every other preview.
    if (manager_ && manager_->generation() != generation_) manager_ = nullptr;
    // Repeating the same wish within a generation changes nothing, so it does not raise the count
    // again.
    if (wanted && !manager_) {
        manager.acquire(type, isSource);
        manager_ = &manager;
        type_ = type;
        isSource_ = isSource;
        // Read after acquire(), whose sync may have taken up a newer generation.
        generation_ = manager.generation();
    } else if (!wanted && manager_) {
        let();
    }
}

void PreviewHold::let() {
    // A hold from an ended generation is not released: the count under its key may by now belong
    // to other holders, and theirs would drop.
    if (manager_ && manager_->generation() == generation_) manager_->release(type_, isSource_);
    manager_ = nullptr;
}

std::optional<std::string> PreviewHold::id() const {
    if (!manager_ || manager_->generation() != generation_) return std::nullopt;
    return manager_->previewId(type_, isSource_);
}
