// The catalogue previews kept on disk: a filled cache gives every picture back without rendering,
// and each change to what a picture depends on, or damage to its file, renders that entry again,
// and only that one, with the same picture as a fresh render. A folder that cannot be written only
// costs the renders, with one warning.
#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/graph/ShaderChainerService.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/SourceCatalogue.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"
#include "tests/support/GlTestContext.h"

namespace fs = std::filesystem;

namespace {

constexpr int KaleidoscopeType = 9;  // an effect of the shader catalogue, shaded from the sample
constexpr int EffectTypes[] = {1, 5, KaleidoscopeType, 33};
constexpr int GeneratorSourceTypes[] = {ShaderSourceTypeIsoFract, 12, 14};

class WarningCount : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string&) override {
        if (level == OF_LOG_WARNING && module == "PreviewCache") ++warnings;
    }
    int warnings = 0;
};

// A file's bytes, and writing them back.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The key text of a cache file replaced by `edit` of it, the header's length kept right.
void editKey(const fs::path& path, const std::function<std::string(std::string)>& edit) {
    std::string bytes = bytesOf(path);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 16, 4);
    const std::string key = edit(bytes.substr(20, length));
    const uint32_t newLength = uint32_t(key.size());
    writeBytes(path, bytes.substr(0, 16) + std::string(reinterpret_cast<const char*>(&newLength), 4) + key +
                         bytes.substr(20 + length));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class PreviewCacheTest : public veloran::test::GlTest {
protected:
    // Both catalogues as a run builds them: each entry's picture by its cache file's name.
    struct Built {
        std::map<std::string, ofPixels> pictures;
        int rendered = 0;
    };

    void SetUp() override {
        GlTest::SetUp();
        // The service's own catalogue is built once, before the cache is the test's.
        ShaderChainerService::getInstance();
        // A data root of the test's own whose programs it may change: links to the real one but
        // for a copy of its shaders.
        originalRoot = ofGetDataPathRoot();
        const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / ("case-" + std::to_string(++caseNumber));
        dataRoot = root / "data";
        fs::create_directories(dataRoot);
        for (const auto& entry : fs::directory_iterator(originalRoot)) {
            const fs::path name = entry.path().filename();
            if (name == "shaders")
                fs::copy(entry.path(), dataRoot / name, fs::copy_options::recursive);
            else
                fs::create_directory_symlink(fs::canonical(entry.path()), dataRoot / name);
        }
        ofSetDataPathRoot(dataRoot.string() + "/");
        folder = root / "previews";
        PreviewCache::shared().setFolder(folder.string());
        previousChannel = ofGetLoggerChannel();
        ofSetLoggerChannel(warnings);
    }

    void TearDown() override {
        ofSetLoggerChannel(previousChannel);
        chmod(folder.c_str(), 0755);
        PreviewCache::shared().setFolder(PreviewCache::defaultFolder());
        ofSetDataPathRoot(originalRoot);
        GlTest::TearDown();
    }

    // The entries of a catalogue as a run builds them, of a few kinds (the whole one is tried in
    // CataloguePreviewTest), shaded from `sample`: each entry's picture by its cache file's name.
    static std::map<std::string, CataloguePreviewStill> stills(const CataloguePicture& sample) {
        std::map<std::string, CataloguePreviewStill> made;
        for (int type : EffectTypes)
            made[std::to_string(type) + "-sample-dark.rgba"] =
                makeAvailableShader(type, shaderTypeName(type), sample.frame, sample.key)->preview;
        for (int sourceType : GeneratorSourceTypes) {
            AvailableVideoSourceShader entry(shaderSourceTypeName(sourceType), "", sourceType);
            entry.preparePreview();
            made[std::to_string(shaderTypeForSourceType(sourceType)) + "-blank-dark.rgba"] = entry.preview;
        }
        return made;
    }

    static void read(Built& built, const std::string& name, const ofTexture& texture) {
        ofPixels pixels;
        if (texture.isAllocated() && texture.readToPixels(pixels)) built.pictures[name] = pixels;
    }

    // A catalogue as a run builds it: each entry's picture by its cache file's name.
    Built build() {
        // Each run reads the data files afresh.
        PreviewCache::shared().setFolder(folder.string());
        const int before = cataloguePreviewProgress().rendered;
        Built built;
        const auto sample = shaderPreviewSample();
        if (sample.frame) read(built, "29-blank.rgba", sample.frame->getTexture());
        for (const auto& [name, still] : stills(sample)) read(built, name, *still.texture());
        built.rendered = cataloguePreviewProgress().rendered - before;
        return built;
    }

    // The cache files by name with their inode: a file written again has a new one.
    std::map<std::string, ino_t> files() const {
        std::map<std::string, ino_t> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            struct stat info {};
            if (stat(entry.path().c_str(), &info) == 0) found[entry.path().filename().string()] = info.st_ino;
        }
        return found;
    }

    static std::set<std::string> rewritten(const std::map<std::string, ino_t>& before,
                                           const std::map<std::string, ino_t>& after) {
        std::set<std::string> names;
        for (const auto& [name, inode] : after)
            if (!before.count(name) || before.at(name) != inode) names.insert(name);
        return names;
    }

    // Every picture equals the fresh one, within rounding.
    static void expectSamePictures(const Built& fresh, const Built& again) {
        ASSERT_EQ(again.pictures.size(), fresh.pictures.size());
        for (const auto& [name, pixels] : fresh.pictures) {
            SCOPED_TRACE(name);
            const auto other = again.pictures.find(name);
            ASSERT_NE(other, again.pictures.end());
            ASSERT_EQ(other->second.size(), pixels.size());
            int largest = 0;
            for (size_t i = 0; i < pixels.size(); ++i) largest = std::max(largest, std::abs(int(pixels[i]) - int(other->second[i])));
            EXPECT_LE(largest, 1);
        }
    }

    inline static int caseNumber = 0;
    std::string originalRoot;
    fs::path dataRoot, folder;
    std::shared_ptr<WarningCount> warnings = std::make_shared<WarningCount>();
    std::shared_ptr<ofBaseLoggerChannel> previousChannel;
};

const std::string GeneratorFile = std::to_string(shaderTypeForSourceType(ShaderSourceTypeIsoFract)) + "-blank-dark.rgba";
const std::string EffectFile = std::to_string(KaleidoscopeType) + "-sample-dark.rgba";

TEST_F(PreviewCacheTest, OnlyEntriesWhoseKeyChangedOrWhoseFileIsDamagedRenderAgainAndAnUnwritableFolderOnlyCostsTime) {
    const Built fresh = build();
    ASSERT_EQ(fresh.pictures.size(), 1 + std::size(EffectTypes) + std::size(GeneratorSourceTypes));
    EXPECT_EQ(fresh.rendered, int(fresh.pictures.size()));
    // Every picture has its file; nothing half-written is left behind.
    const auto filled = files();
    for (const auto& [name, pixels] : fresh.pictures) EXPECT_TRUE(filled.count(name)) << name;
    for (const auto& [name, inode] : filled) EXPECT_EQ(fs::path(name).extension(), ".rgba") << name;

    struct Case {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& dataRoot)> change;
        std::set<std::string> renderedAgain;
    };
    const Case cases[] = {
        {"nothing changed", [](const fs::path&, const fs::path&) {}, {}},
        {"the kind's program text",
         [](const fs::path&, const fs::path& data) {
             std::ofstream(data / "shaders/kaleidoscope.frag", std::ios::app) << "\n// tuned\n";
         },
         {EffectFile}},
        {"the renderer string",
         [](const fs::path& f, const fs::path&) {
             editKey(f / EffectFile, [](std::string key) {
                 const size_t at = key.find("renderer ");
                 return key.substr(0, at) + "renderer Other Vendor | Other GPU" + key.substr(key.find('\n', at));
             });
         },
         {EffectFile}},
        {"the format version",
         [](const fs::path& f, const fs::path&) {
             editKey(f / GeneratorFile, [](std::string key) { return replaced(key, "format 1\n", "format 0\n"); });
         },
         {GeneratorFile}},
        {"a truncated file",
         [](const fs::path& f, const fs::path&) { fs::resize_file(f / GeneratorFile, fs::file_size(f / GeneratorFile) / 2); },
         {GeneratorFile}},
        {"a picture of another size",
         [](const fs::path& f, const fs::path&) {
             std::string bytes = bytesOf(f / GeneratorFile);
             const uint32_t size[2] = {213, 120};
             std::memcpy(bytes.data() + 8, size, sizeof size);
             bytes.resize(bytes.size() - 426 * 240 * 4 + 213 * 120 * 4);
             writeBytes(f / GeneratorFile, bytes);
         },
         {GeneratorFile}},
        {"a file longer than its picture",
         [](const fs::path& f, const fs::path&) { std::ofstream(f / EffectFile, std::ios::app) << "more"; },
         {EffectFile}},
        {"a FIFO in its place, which no writer opens",
         [](const fs::path& f, const fs::path& data) {
             // The old file lives on outside the folder, so that no new file takes its inode.
             fs::create_hard_link(f / GeneratorFile, data / "replaced-entry");
             fs::remove(f / GeneratorFile);
             ASSERT_EQ(mkfifo((f / GeneratorFile).c_str(), 0600), 0);
         },
         {GeneratorFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = files();
        c.change(folder, dataRoot);
        const Built again = build();
        EXPECT_EQ(again.rendered, int(c.renderedAgain.size()));
        EXPECT_EQ(rewritten(before, files()), c.renderedAgain);
        expectSamePictures(fresh, again);
    }
    EXPECT_EQ(warnings->warnings, 0);

    // A folder in an entry's place: rendered at every start, with one warning each time, no crash.
    fs::remove(folder / GeneratorFile);
    fs::create_directory(folder / GeneratorFile);
    for (int run = 0; run < 2; ++run) {
        const Built again = build();
        EXPECT_EQ(again.rendered, 1);
        expectSamePictures(fresh, again);
    }
    EXPECT_TRUE(fs::is_directory(folder / GeneratorFile));
    EXPECT_EQ(warnings->warnings, 2);

    // Full: no write gets past the first bytes (the file size limit stands in for the disk).
    warnings->warnings = 0;
    fs::remove_all(folder / GeneratorFile);
    fs::remove(folder / EffectFile);
    {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const Built again = build();
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(again.rendered, 2);
        expectSamePictures(fresh, again);
    }
    EXPECT_EQ(warnings->warnings, 1);
    EXPECT_FALSE(fs::exists(folder / GeneratorFile));
    for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path().extension(), ".rgba") << entry.path();

    // Read-only (the superuser writes there all the same: then the entries are simply kept).
    warnings->warnings = 0;
    chmod(folder.c_str(), 0555);
    const bool writable = access(folder.c_str(), W_OK) == 0;
    const Built again = build();
    EXPECT_EQ(again.rendered, 2);
    expectSamePictures(fresh, again);
    EXPECT_EQ(fs::exists(folder / GeneratorFile), writable);
    EXPECT_EQ(warnings->warnings, writable ? 0 : 1);
}

TEST_F(PreviewCacheTest, EntriesHoldNoPictureTheirFilesKeepAndReadItBackWhenAsked) {
    constexpr long long PictureBytes = 426LL * 240 * 4;
    const int entries = int(std::size(EffectTypes) + std::size(GeneratorSourceTypes));
    // Without a folder, every picture is rendered and held as it is drawn: the pictures to match.
    struct Case {
        const char* what;
        bool cached;
        int rendered;
        int held;  // pictures held in memory once the entries are made
    };
    const Case cases[] = {
        {"no cache folder: rendered and held", false, entries, entries},
        {"an empty folder: rendered, stored, let go", true, entries, 0},
        {"a filled folder: only the keys are read", true, 0, 0},
    };
    Built drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewCache::shared().setFolder(c.cached ? folder.string() : "");
        const auto sample = shaderPreviewSample();
        ASSERT_TRUE(sample.frame);
        const int renderedBefore = cataloguePreviewProgress().rendered;
        const auto before = ofkit::liveTextures();
        const auto made = stills(sample);
        const auto after = ofkit::liveTextures();
        EXPECT_EQ(cataloguePreviewProgress().rendered - renderedBefore, c.rendered);
        EXPECT_EQ(after.textures - before.textures, c.held);
        EXPECT_EQ(after.bytes - before.bytes, c.held * PictureBytes);
        Built shown;
        for (const auto& [name, still] : made) {
            EXPECT_TRUE(still.has()) << name;
            read(shown, name, *still.texture());
        }
        // Read back for the asking only: the textures went with it.
        EXPECT_EQ(ofkit::liveTextures().bytes, after.bytes);
        if (!c.cached) drawn = shown;
        ASSERT_EQ(drawn.pictures.size(), size_t(entries));
        expectSamePictures(drawn, shown);
    }

    // A file damaged after the start-up: the entry's picture is drawn again, stored again, the same.
    PreviewCache::shared().setFolder(folder.string());
    const auto made = stills(shaderPreviewSample());
    const auto before = files();
    fs::resize_file(folder / EffectFile, fs::file_size(folder / EffectFile) / 2);
    const int renderedBefore = cataloguePreviewProgress().rendered;
    Built again;
    for (const auto& [name, still] : made) read(again, name, *still.texture());
    expectSamePictures(drawn, again);
    EXPECT_EQ(rewritten(before, files()), std::set<std::string>{EffectFile});
    EXPECT_EQ(cataloguePreviewProgress().rendered, renderedBefore) << "counted as a start-up's render";
    EXPECT_EQ(warnings->warnings, 0);
}

}  // namespace
