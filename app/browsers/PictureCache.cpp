/*
 * Hands tiles a ready texture or null, and starts the decoding that will fill in a missing one. A
 * request passes through lookUp, which books an entry and numbers it; the background work ends in
 * arrived, which accepts a result only under the entry's current number. The map owns the textures
 * while recent_ orders the same keys by use, so the two must change together, and trim cuts from
 * the back of that list.
 */
#include "app/browsers/PictureCache.h"

#include "app/client/EditorCommunity.h"

PictureCache& PictureCache::shared() {
    static auto* cache = new PictureCache();  // lives as long as the process
    return *cache;
}

PictureCache::State PictureCache::state(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? State::none : it->second.state;
}

void PictureCache::clear() {
    entries_.clear();
    recent_.clear();
    bytes_ = 0;
}

// Returns a texture the cache still owns, or null while loading or after a failure. A hit moves
// the key to the front by splice, which keeps the stored list iterator valid.
StillTexture* PictureCache::lookUp(const std::string& key, bool retry, const std::function<void(uint64_t)>& start) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        Entry& entry = it->second;
        recent_.splice(recent_.begin(), recent_, entry.recent);
        if (entry.state == State::ready) return entry.still.get();
        if (!(entry.state == State::failed && retry)) return nullptr;
    } else {
        recent_.push_front(key);
        it = entries_.emplace(key, Entry{}).first;
        it->second.recent = recent_.begin();
    }
    it->second.state = State::loading;
    // The counter runs on through clear(), so a late result for a forgotten entry cannot match a
    // newer one under the same key.
    it->second.request = ++requests_;
    start(it->second.request);
    trim();
    return nullptr;
}

void PictureCache::arrived(const std::string& key, uint64_t request, DecodedPicture picture) {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.request != request) return;  // forgotten or asked again meanwhile
    Entry& entry = it->second;
    if (!picture) {
        entry.state = State::failed;
        return;
    }
    // Four bytes per pixel: 256 by 256 counts as 262144 bytes, so 256 such pictures take 64 MiB
    // and the entry limit is met first.
    entry.bytes = size_t(picture->width) * size_t(picture->height) * 4;
    bytes_ += entry.bytes;
    entry.still = std::make_unique<StillTexture>(std::move(*picture));
    entry.state = State::ready;
    trim();
}

void PictureCache::trim() {
    // The least recently drawn go first, never the one just asked for.
    while ((entries_.size() > MaxEntries || bytes_ > MaxBytes) && recent_.size() > 1) {
        const std::string key = recent_.back();
        recent_.pop_back();
        auto it = entries_.find(key);
        if (it == entries_.end()) continue;
        bytes_ -= it->second.bytes;
        entries_.erase(it);
    }
}

StillTexture* PictureCache::file(const std::string& path, bool retry) {
    return lookUp(path, retry, [this, path](uint64_t request) {
        std::weak_ptr<int> life = life_;
        decodeInBackground([path] { return decodePictureFile(path, MaxThumbnailSide); },
                           [this, life, path, request](DecodedPicture picture) {
                               if (life.lock()) arrived(path, request, std::move(picture));
                           });
    });
}

StillTexture* PictureCache::remote(const std::string& url, EditorCommunity& community, bool retry) {
    return lookUp(url, retry, [this, url, &community](uint64_t request) {
        // Two waits follow, the fetch and the decoding, so the life token is checked after each
        // before the captured this is used.
        std::weak_ptr<int> life = life_;
        community.fetchPreviewImage(url, [this, life, url, request](std::optional<std::string> bytes) {
            if (!life.lock()) return;
            if (!bytes) return arrived(url, request, std::nullopt);
            decodeInBackground(
                [bytes = std::move(*bytes)] { return decodePictureBytes(bytes, MaxThumbnailSide); },
                [this, life, url, request](DecodedPicture picture) {
                    if (life.lock()) arrived(url, request, std::move(picture));
                });
        });
    });
}
