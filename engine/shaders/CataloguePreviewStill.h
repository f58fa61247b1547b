#pragma once
// A catalogue entry's preview picture as the entry keeps it. Nothing draws the catalogues'
// pictures while the program runs, so a picture that the preview cache keeps in its file stays
// there and is read again (into a new texture) each time it is asked for; only a picture that the
// cache could not keep (no cache folder, a folder that cannot be written, an input without a key)
// is held as the texture it was rendered into. Engine thread: the one that holds the OpenGL
// context, as for the cache.
#include <memory>
#include <string>

class ofFbo;
class ofTexture;
class PreviewCache;

// What a preview is shaded from. A picture without a key (one the preview cache cannot name) is
// never cached: its previews are rendered every time.
struct PreviewInput {
    std::shared_ptr<ofFbo> frame;  // null: a fresh blank frame (transparent black)
    std::string name;              // names the cache files of the previews shaded from it
    std::string key;

    static PreviewInput blank();
};

class CataloguePreviewStill {
public:
    CataloguePreviewStill() = default;

    // Whether there is a picture to give.
    bool has() const { return stored_ || held_ != nullptr; }
    // The 426 x 240 RGBA picture: read from its cache file now when the file keeps it (rendered
    // and stored again should the file no longer hold it), else the texture held. Never null; not
    // allocated when there is no picture.
    std::shared_ptr<ofTexture> texture() const;

private:
    friend class PreviewCache;
    PreviewCache* cache_ = nullptr;
    int shaderType_ = 0;
    PreviewInput input_;
    bool darken_ = false;
    bool stored_ = false;                // its cache file keeps it: nothing of it is held here
    std::shared_ptr<ofTexture> held_;    // when no file keeps it
};
