/*
 * Keeps rendered preview pictures in files and renders again when a file no longer matches. A
 * request goes through make, which first tries load and, on a miss, renders, builds a key and
 * calls store. The key is text kept inside the file: a fixed part naming kind, input, size,
 * darkening and renderer, then a line for each file read while drawing. Stills hold a pointer back
 * to the cache and fetch their picture through it later. The cache also remembers file digests and
 * whether its folder refused a write, until setFolder resets both.
 */
#include "engine/shaders/PreviewCache.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <type_traits>
#include <vector>

#include "engine/shaders/CataloguePreview.h"
#include "engine/shaders/ShaderKind.h"
#include "platform/kit/GlTurn.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofPixels.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

constexpr const char* Module = "PreviewCache";
constexpr char Magic[8] = {'V', 'L', 'R', 'P', 'R', 'V', 'W', '\n'};
// 426 x 240 pixels of 4 bytes each, so 408960 bytes.
constexpr size_t PictureBytes = size_t(CataloguePreviewWidth) * CataloguePreviewHeight * 4;
// Bounds the key length read from a file's header, so that a damaged header cannot ask for a huge
// string.
constexpr uint32_t LongestKey = 1u << 20;

// FNV-1a, 64 bits, as 16 hexadecimal digits.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
    std::string hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return text;
    }
};

std::string digestOf(const std::string& text) {
    Digest digest;
    digest.add(text.data(), text.size());
    return digest.hex();
}

// The GNU build id of the module this code is linked into: previews drawn by another build of the
// kinds are not trusted. Empty when the module carries none.
std::string buildId() {
    // The address of this very function tells which loaded module to search, be it the program or
    // a shared library.
    struct Search {
        uintptr_t address;
        std::string id;
    } search{reinterpret_cast<uintptr_t>(&buildId), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            bool inside = false;
            for (int i = 0; i < info->dlpi_phnum && !inside; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                inside = segment.p_type == PT_LOAD && s->address >= start && s->address < start + segment.p_memsz;
            }
            // Zero lets dl_iterate_phdr go on to the next module; any other value stops it. Once
            // the right module is found the search ends, with or without a build id.
            if (!inside) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_NOTE) continue;
                const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
                const auto* end = at + segment.p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                    const unsigned char* name = at + sizeof(ElfW(Nhdr));
                    // Name and descriptor are each padded to 4 bytes: a name of 4 bytes takes 4,
                    // one of 5 takes 8. The descriptor's end is checked against the segment before
                    // any of it is read.
                    const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
                    if (desc + note->n_descsz > end) break;
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        static const char* digits = "0123456789abcdef";
                        for (size_t b = 0; b < note->n_descsz; ++b) {
                            s->id += digits[desc[b] >> 4];
                            s->id += digits[desc[b] & 15];
                        }
                        return 1;
                    }
                    at = desc + ((note->n_descsz + 3) & ~3u);
                }
            }
            return 1;
        },
        &search);
    return search.id;
}

std::string glText(GLenum name) {
    // glGetString gives null on an error, and a std::string must not be built from null.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// Reads or writes exactly `size` bytes with `transfer` (read or write).
template <class Byte, class Transfer>
bool transferFully(int fd, Byte* data, size_t size, Transfer transfer) {
    auto* at = reinterpret_cast<std::conditional_t<std::is_const_v<Byte>, const char, char>*>(data);
    while (size > 0) {
        const ssize_t n = transfer(fd, at, size);
        // A signal may interrupt the call before it moves any bytes, so it is tried again. A
        // result of 0, such as the end of a file that is too short, counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool readFully(int fd, void* data, size_t size) { return transferFully(fd, data, size, ::read); }
bool writeFully(int fd, const void* data, size_t size) { return transferFully(fd, data, size, ::write); }

// The picture in a new texture, or in a new frame buffer's.
void holdPicture(const std::vector<unsigned char>& pixels, bool asFrame, CataloguePicture* picture) {
    if (asFrame) {
        auto frame = std::make_shared<ofFbo>();
        frame->allocate(CataloguePreviewWidth, CataloguePreviewHeight, GL_RGBA);
        if (!frame->isAllocated()) return;
        frame->getTexture().loadData(pixels.data(), CataloguePreviewWidth, CataloguePreviewHeight, GL_RGBA);
        picture->texture = std::make_shared<ofTexture>(frame->getTexture());
        picture->frame = std::move(frame);
        return;
    }
    auto texture = std::make_shared<ofTexture>();
    texture->loadData(pixels.data(), CataloguePreviewWidth, CataloguePreviewHeight, GL_RGBA);
    // When no texture could be allocated the picture stays empty, which load reports as a miss.
    if (texture->isAllocated()) picture->texture = std::move(texture);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Progress and inputs

void CataloguePreviewProgress::begin(int entries) {
    done = 0;
    rendered = 0;
    total = entries;
}

CataloguePreviewProgress& cataloguePreviewProgress() {
    static auto* progress = new CataloguePreviewProgress();  // read by other threads until the end
    return *progress;
}

// The null frame makes the cache shade from a new blank frame, while the non-empty key still lets
// the result be stored.
PreviewInput PreviewInput::blank() { return {nullptr, "blank", "blank"}; }

std::shared_ptr<ofTexture> CataloguePreviewStill::texture() const {
    // A held texture is shared between calls, whereas a stored one is loaded anew for each. The
    // fetch uses picture, so rendering again here does not move the start-up progress.
    if (held_) return held_;
    if (stored_ && cache_)
        if (auto texture = cache_->picture(shaderType_, input_, darken_).texture) return texture;
    return std::make_shared<ofTexture>();
}

// ---------------------------------------------------------------------------------------------
// The cache

PreviewCache& PreviewCache::shared() {
    // Made on first use and not destroyed, so the cache pointers kept in stills remain valid until
    // the process ends.
    static auto* cache = new PreviewCache(defaultFolder());
    return *cache;
}

std::string PreviewCache::defaultFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is passed over in favour of HOME: /home/user gives
    // /home/user/.cache/veloran/previews. With neither, the empty folder turns storing off,
    // because entryPath then gives no path.
    if (cache && cache[0] == '/') return std::string(cache) + "/veloran/previews";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.cache/veloran/previews";
    return "";
}

PreviewCache::PreviewCache(std::string folder) : folder_(std::move(folder)) {}

void PreviewCache::setFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = std::move(folder);
    // A new folder gets a fresh start: writing is tried again, a failure may warn again, and the
    // files that kinds read are digested anew.
    folderUnwritable_ = false;
    warned_ = false;
    digests_.clear();
}

std::string PreviewCache::folder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder_;
}

std::string PreviewCache::entryPath(int shaderType, const PreviewInput& input, bool darken) const {
    const std::string base = folder();
    if (base.empty()) return "";
    // Kind 12 shaded from the blank input and darkened is kept as 12-blank-dark.rgba. The input's
    // key is not part of the name, so a changed key finds the old file, fails the comparison and
    // replaces it.
    return base + "/" + std::to_string(shaderType) + "-" + input.name + (darken ? "-dark" : "") + ".rgba";
}

std::string PreviewCache::fixedKey(int shaderType, const PreviewInput& input, bool darken) {
    // Asked of OpenGL once and then remembered, so the first call needs a current context. The
    // build id is part of it, so a new build does not match pictures stored by an older one.
    if (renderer_.empty())
        renderer_ = glText(GL_VENDOR) + " | " + glText(GL_RENDERER) + " | " + glText(GL_VERSION) + " | build " + buildId();
    std::ostringstream key;
    // Each value is closed by a newline, so the prefix test in load cannot take kind 1 for kind
    // 12.
    key << "format " << FormatVersion << "\n"
        << "kind " << shaderType << "\n"
        << "input " << input.key << "\n"
        << "size " << CataloguePreviewWidth << "x" << CataloguePreviewHeight << "\n"
        << "darken " << (darken ? 1 : 0) << "\n"
        << "renderer " << renderer_ << "\n";
    return key.str();
}

std::string PreviewCache::fileDigest(const std::string& path) {
    // Each path is read once and its digest reused, since many previews may depend on the same
    // file. A change on disk after that goes unnoticed until setFolder clears the digests.
    if (auto known = digests_.find(path); known != digests_.end()) return known->second;
    std::string digest;
    const int fd = ::open(ofToDataPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        Digest sum;
        char buffer[1 << 16];
        ssize_t n = 0;
        uint64_t size = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n < 0) continue;
            sum.add(buffer, size_t(n));
            size += uint64_t(n);
        }
        // Only a read that reached the end counts; after an error the digest stays empty and
        // becomes "none 0". An empty file differs from that, giving "cbf29ce484222325 0".
        if (n == 0) digest = sum.hex() + " " + std::to_string(size);
        ::close(fd);
    }
    // A file that could not be read counts too: the kind drew without it.
    if (digest.empty()) digest = "none 0";
    digests_[path] = digest;
    return digest;
}

CataloguePicture PreviewCache::preview(int shaderType, const PreviewInput& input, bool darken, bool asFrame) {
    return counted(shaderType, input, darken, asFrame ? Form::frame : Form::texture);
}

CataloguePreviewStill PreviewCache::still(int shaderType, const PreviewInput& input, bool darken) {
    CataloguePicture picture = counted(shaderType, input, darken, Form::stored);
    CataloguePreviewStill still;
    still.cache_ = this;
    still.shaderType_ = shaderType;
    still.input_ = input;
    still.darken_ = darken;
    still.stored_ = picture.stored;
    // The texture is kept only when no file has the picture. If rendering failed or was cancelled
    // it is null, and has() is then false.
    if (!picture.stored) still.held_ = std::move(picture.texture);
    return still;
}

CataloguePicture PreviewCache::picture(int shaderType, const PreviewInput& input, bool darken) {
    return make(shaderType, input, darken, Form::texture, nullptr);
}

CataloguePicture PreviewCache::counted(int shaderType, const PreviewInput& input, bool darken, Form form) {
    CataloguePreviewProgress& progress = cataloguePreviewProgress();
    // Counts in its destructor, so cancelled, failed and throwing previews also advance the
    // progress.
    struct CountDone {
        CataloguePreviewProgress& progress;
        ~CountDone() { ++progress.done; }
    } countDone{progress};
    ofkit::GlTurn::yield();  // the start-up screen's frames go between the previews
    // Checked after the yield, so a cancel that arrives while other drawing has its turn already
    // stops this preview.
    if (progress.cancelled) return {};
    return make(shaderType, input, darken, form, &progress.rendered);
}

CataloguePicture PreviewCache::make(int shaderType, const PreviewInput& input, bool darken, Form form,
                                    std::atomic<int>* rendered) {
    if (!canMakeShaderOfKind(shaderType) || !ofkit::state().context) return {};
    // An input without a key gets an empty path, which skips both load and store below.
    const std::string path = input.key.empty() ? "" : entryPath(shaderType, input, darken);
    const std::string fixed = path.empty() ? "" : fixedKey(shaderType, input, darken);
    if (!path.empty()) {
        CataloguePicture picture;
        // load may have filled part of the picture before it failed, so it works on a local one
        // that is dropped on a miss.
        if (load(path, fixed, form, &picture)) return picture;
    }

    if (rendered) ++*rendered;
    // Must exist before the input frame and the rendering, so that the files they read are
    // recorded and end up in the key.
    ofkit::FileReadRecorder reads;
    const auto inputFrame = input.frame ? input.frame : makeCataloguePreviewFrame();
    auto frame = inputFrame ? renderCataloguePreview(shaderType, inputFrame, darken) : nullptr;
    // Nothing is stored for a kind that failed, so it is tried again at the next request.
    if (!frame) return {};
    CataloguePicture picture{std::make_shared<ofTexture>(frame->getTexture()), frame, ""};
    if (path.empty()) return picture;
    std::string key = fixed;
    // The digest already holds two words, hash and size. The path comes last because it may
    // contain spaces.
    for (const std::string& file : reads.paths()) key += "file " + fileDigest(file) + " " + file + "\n";
    picture.stored = store(path, key, *frame);
    picture.key = digestOf(key);
    if (picture.stored && form == Form::stored) {
        // Its file keeps it from now on.
        picture.texture.reset();
        picture.frame.reset();
    }
    return picture;
}

bool PreviewCache::load(const std::string& path, const std::string& fixed, Form form, CataloguePicture* picture) {
    // Without O_NONBLOCK a FIFO in the cache would wait for a writer; fstat below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Closes the descriptor on each of the many returns below.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    char magic[sizeof Magic];
    uint32_t header[3];  // width, height, key length
    // The checks run from cheap to costly, and the length limit comes before the key is allocated.
    // The size must match exactly: with a key of 200 bytes, 8 + 12 + 200 + 408960 = 409180. A
    // truncated file is thus refused before its pixels are needed.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !readFully(fd, magic, sizeof magic) ||
        std::memcmp(magic, Magic, sizeof Magic) != 0 || !readFully(fd, header, sizeof header) ||
        header[0] != uint32_t(CataloguePreviewWidth) || header[1] != uint32_t(CataloguePreviewHeight) ||
        header[2] > LongestKey || uint64_t(info.st_size) != sizeof Magic + sizeof header + header[2] + PictureBytes)
        return false;
    std::string stored(header[2], '\0');
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the prefix is the list of files.
    if (!readFully(fd, stored.data(), stored.size()) || stored.rfind(fixed, 0) != 0) return false;
    // Every file the kind read when it was drawn must still hold what it held then.
    std::istringstream lines(stored.substr(fixed.size()));
    std::string line;
    while (std::getline(lines, line)) {
        // "file <digest> <size> <path>"
        std::istringstream fields(line);
        std::string word, digest, size;
        if (!(fields >> word >> digest >> size) || word != "file") return false;
        std::string file;
        std::getline(fields >> std::ws, file);
        // A file that was unreadable when the kind was drawn is listed as "none 0" and matches
        // while it stays so. Once it can be read, the picture is rendered again.
        if (file.empty() || fileDigest(file) != digest + " " + size) return false;
    }
    picture->key = digestOf(stored);
    // The size was checked: the picture is all there, to be read when it is asked for.
    if (form == Form::stored) return picture->stored = true;
    std::vector<unsigned char> pixels(PictureBytes);
    if (!readFully(fd, pixels.data(), pixels.size())) return false;
    holdPicture(pixels, form == Form::frame, picture);
    picture->stored = picture->texture != nullptr;
    return picture->stored;
}

bool PreviewCache::store(const std::string& path, const std::string& key, const ofFbo& picture) {
    if (folderUnwritable_) return false;
    ofPixels pixels;
    // A read-back of another size would break the fixed length that load insists on.
    if (!picture.readToPixels(pixels) || pixels.size() != PictureBytes) return false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::error_code error;
    // The error is not looked at here, because a missing folder makes mkostemp fail just below and
    // that failure is reported.
    std::filesystem::create_directories(folder, error);
    // The temporary file lies beside its target, so the rename stays within one file system and
    // swaps the entry in one step. A reader sees the old file or the complete new one. mkostemp
    // writes the chosen name back into this string.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        // Later stores give up at once instead of failing again for each preview, until setFolder
        // clears the flag.
        folderUnwritable_ = true;
        warnOnce("cannot write into " + folder + " (" + std::strerror(errno) + ")");
        return false;
    }
    const uint32_t header[3] = {uint32_t(CataloguePreviewWidth), uint32_t(CataloguePreviewHeight), uint32_t(key.size())};
    const bool written = writeFully(fd, Magic, sizeof Magic) && writeFully(fd, header, sizeof header) &&
                         writeFully(fd, key.data(), key.size()) && writeFully(fd, pixels.getData(), PictureBytes);
    // Saved at once because close may overwrite errno.
    const int writeError = errno;
    // close comes first in the condition so that it runs even after a failed write. Its own
    // failure counts too, as some file systems report a write error only then.
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        folderUnwritable_ = true;
        warnOnce("cannot write into " + folder + " (" + std::strerror(written ? errno : writeError) + ")");
        return false;
    }
    // This concerns one entry, for example a directory standing at its path, so the folder is not
    // marked unwritable and other entries are still tried.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        warnOnce("cannot replace " + path + " (" + std::strerror(renameError) + ")");
        return false;
    }
    return true;
}

void PreviewCache::warnOnce(const std::string& message) {
    // One flag serves all the failures above, so only the first is logged for a given folder.
    if (warned_) return;
    warned_ = true;
    ofLogWarning(Module) << message << ": catalogue previews are rendered at every start until it can be written";
}
