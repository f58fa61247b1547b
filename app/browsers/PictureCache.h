#pragma once
// The pictures of the browsers' tiles that come from outside (library thumbnails by file path,
// feed previews by address), decoded off the main thread, scaled down to MaxThumbnailSide and
// kept as textures in one bounded cache: at most MaxEntries pictures and MaxBytes of pixels, the
// least recently drawn going first. A picture that cannot be had is remembered as failed until a
// tile asks again with `retry` (a tile that comes on screen anew). Main thread.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/widgets/Pictures.h"
#include "app/client/StillTexture.h"

class EditorCommunity;

class PictureCache {
public:
    enum class State { none, loading, ready, failed };
    static constexpr size_t MaxEntries = 256;
    static constexpr size_t MaxBytes = 96u << 20;

    static PictureCache& shared();

    // The picture of the file: starts decoding it when the cache has nothing for the path (or,
    // with retry, only a failure).
    StillTexture* file(const std::string& path, bool retry = false);
    // The picture at the address: fetched through the community part (https only, bounded),
    // then decoded.
    StillTexture* remote(const std::string& url, EditorCommunity& community, bool retry = false);
    State state(const std::string& key) const;
    size_t size() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }
    void clear();

private:
    struct Entry {
        State state = State::loading;
        std::unique_ptr<StillTexture> still;
        size_t bytes = 0;
        uint64_t request = 0;
        std::list<std::string>::iterator recent;
    };
    StillTexture* lookUp(const std::string& key, bool retry, const std::function<void(uint64_t)>& start);
    void arrived(const std::string& key, uint64_t request, DecodedPicture picture);
    void trim();

    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> recent_;  // most recently drawn first
    size_t bytes_ = 0;
    uint64_t requests_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
