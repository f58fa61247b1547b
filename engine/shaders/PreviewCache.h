#pragma once
// The catalogue previews kept on disk between runs. One file per picture in the user's cache folder
// ($XDG_CACHE_HOME/veloran/previews, else ~/.cache/veloran/previews), holding the 426 x 240 RGBA
// picture and the key it was made under: the kind, the picture it was shaded from, the size and
// darkening, the OpenGL renderer, this program's build, a format version, and every data file the
// kind read while it was set up and shaded (its programs, library pictures, fonts) with a digest of
// its contents. A file whose key still holds is used as it stands; any other (missing, stale,
// truncated, of another size, unreadable, a folder in its place) is rendered again and written
// through a temporary file renamed over it. A folder that cannot be written only costs the renders:
// one warning in the log, and the program goes on. The catalogue entries' pictures whose files
// hold them are not read at the start-up at all: their keys are checked, and the pictures are read
// when asked for (CataloguePreviewStill).
//
// Everything here runs on the thread that holds the engine's OpenGL context (the start-up, and an
// entry's picture asked for later), except the progress, which any thread reads.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/shaders/CataloguePreviewStill.h"

class ofFbo;
class ofTexture;

// How far the start-up's catalogue previews have come: an entry is done once it has its picture
// (read from the cache or rendered) or is known to have none; `rendered` counts those rendered.
// A cancelled start-up renders nothing more: the remaining entries are done without a picture.
struct CataloguePreviewProgress {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<int> rendered{0};
    std::atomic<bool> cancelled{false};

    void begin(int entries);
};
CataloguePreviewProgress& cataloguePreviewProgress();

// A preview and the key that names it (empty when it is not cached).
struct CataloguePicture {
    std::shared_ptr<ofTexture> texture;  // the 426 x 240 RGBA picture; null when there is none
    std::shared_ptr<ofFbo> frame;        // holding it: when rendered, or when asked for
    std::string key;
    bool stored = false;                 // its cache file holds it
};

class PreviewCache {
public:
    // Raised whenever the file layout or the way previews are drawn changes.
    static constexpr int FormatVersion = 1;

    // The engine's cache, in the default folder.
    static PreviewCache& shared();
    // $XDG_CACHE_HOME/veloran/previews (an absolute XDG_CACHE_HOME only), else
    // $HOME/.cache/veloran/previews; empty without either.
    static std::string defaultFolder();

    explicit PreviewCache(std::string folder);

    // An empty folder turns the cache off.
    void setFolder(std::string folder);
    std::string folder() const;

    // The picture of `shaderType` shaded from `input` on a 426 x 240 canvas, darkened by half when
    // asked: from the cache when its file's key holds (a plain texture, or a frame buffer with
    // `asFrame`), otherwise rendered and stored. Empty when the factory makes no such kind, the
    // render fails or the start-up was cancelled.
    CataloguePicture preview(int shaderType, const PreviewInput& input, bool darken, bool asFrame = false);
    // The same picture for a catalogue entry to keep, counted in the start-up's progress as
    // preview() is: when its file's key holds (or once it is rendered and stored) nothing of it is
    // read or kept, only where to find it again; otherwise the texture.
    CataloguePreviewStill still(int shaderType, const PreviewInput& input, bool darken);
    // The picture again as a texture, not counted in any progress: from the cache when its file's
    // key holds, otherwise rendered and stored (CataloguePreviewStill::texture).
    CataloguePicture picture(int shaderType, const PreviewInput& input, bool darken);

    // The file that holds the picture of a kind shaded from an input (tests).
    std::string entryPath(int shaderType, const PreviewInput& input, bool darken) const;

private:
    enum class Form { texture, frame, stored };
    // The start-up's part: the progress, the turn handed to the start-up screen, the cancel.
    CataloguePicture counted(int shaderType, const PreviewInput& input, bool darken, Form form);
    // Read or rendered (counted in `rendered` when given) and stored.
    CataloguePicture make(int shaderType, const PreviewInput& input, bool darken, Form form, std::atomic<int>* rendered);
    std::string fixedKey(int shaderType, const PreviewInput& input, bool darken);
    // "<digest> <size>" of a data file's contents ("none 0" when it cannot be read), read once
    // per run (setFolder starts afresh).
    std::string fileDigest(const std::string& path);
    bool load(const std::string& path, const std::string& fixed, Form form, CataloguePicture* picture);
    // Whether the file now holds the picture.
    bool store(const std::string& path, const std::string& key, const ofFbo& picture);
    void warnOnce(const std::string& message);

    mutable std::mutex mutex_;  // guards folder_
    std::string folder_;
    std::string renderer_;
    std::map<std::string, std::string> digests_;
    bool folderUnwritable_ = false;
    bool warned_ = false;
};
