#include "fuzz/FuzzLoaders.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/widgets/Pictures.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/shell/SharedStrandLinks.h"
#include "app/shell/SingleInstance.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/Strand.h"
#include "engine/midi/MidiService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/LibraryService.h"
#include "engine/persistence/StrandCommunityClient.h"
#include "engine/persistence/StrandService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/settings/SettingsFactory.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "engine/workspace/URLSchemeHandler.h"
#include "platform/files/JsonInput.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofShader.h"
#include "platform/media/AVFRecorder.h"
#include "platform/media/MovieFile.h"
#include "platform/net/HttpsClient.h"
#include "platform/ui/Defaults.h"
#include "tests/support/https/RawReplyServer.h"
#include "tests/support/https/TestAuthority.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr float FrameWidth = 48, FrameHeight = 27;

fs::path& processRoot() {
    static fs::path root;
    return root;
}

void writeInput(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void writeText(const fs::path& path, const std::string& text) {
    writeInput(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Rewrites a JSON file the engine saved without its indentation: the same document in a third of
// the bytes, so that the fuzzer's mutations land on what the loader reads rather than on blanks.
void compactJsonFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    json document = json::parse(in, nullptr, false);
    in.close();
    if (!document.is_discarded()) writeText(path, document.dump());
}

// Strand loads add to the graph: each input starts from an empty one.
void emptyGraph() {
    ShaderChainerService::getInstance()->clear();
    VideoSourceService::getInstance()->clear();
}

// The graph the seed documents are saved from: a text source and a generator cabled into a
// feedback node, with an oscillator switched on.
Strand seedGraph() {
    static bool made = false;
    static std::string feedbackId;
    if (!made) {
        made = true;
        // The smallest preset: the saved layout brings it back with every load of a seed, and
        // software rendering allocates a feedback ring of full-size frames slowly.
        LayoutStateService::getInstance()->setResolution(0);
        char* text = vlr_add_text_video_source("Seed");
        char* generator = vlr_add_shader(ShaderTypeIsoFract);
        char* feedback = vlr_add_shader(ShaderTypeFeedback);
        if (!text || !generator || !feedback) {
            std::fprintf(stderr, "fuzz seeds: the seed graph could not be made\n");
            std::exit(1);
        }
        vlr_free_string(vlr_make_connection(text, feedback, ConnectionType_Source, 0, 0));
        vlr_free_string(vlr_make_connection(generator, feedback, ConnectionType_Shader, 0, 1));
        feedbackId = feedback;
        auto node = ShaderChainerService::getInstance()->shaderForId(feedbackId);
        if (node && node->shaderSettings && !node->shaderSettings->oscillators.empty())
            node->shaderSettings->oscillators.front()->enabled->setBoolValue(true);
        for (char* id : {text, generator, feedback}) vlr_free_string(id);
    }
    auto* chainer = ShaderChainerService::getInstance();
    Strand strand = chainer->strandForConnectable(chainer->shaderForId(feedbackId));
    strand.name = "Seed";
    return strand;
}

// ---------------------------------------------------------------------------------------------
// The configuration document, read at start-up from config.json.

void loadConfigDocument(const uint8_t* data, size_t size) {
    const fs::path file = ConfigService::defaultConfigPath();
    writeInput(file, data, size);
    ConfigService::getInstance()->loadConfig();
    emptyGraph();
    // The copies kept beside an unreadable or partly read document go, or the folder would grow with
    // every input and each start-up's sweep of it with it.
    const std::string kept = file.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().starts_with(kept)) fs::remove(entry.path(), error);
}

void configSeeds(const fs::path& folder) {
    seedGraph();
    ConfigService::getInstance()->saveConfigToPath((folder / "config.json").string());
    compactJsonFile(folder / "config.json");
}

// ---------------------------------------------------------------------------------------------
// A workspace file opened through the bridge.

void loadWorkspace(const uint8_t* data, size_t size) {
    const fs::path path = processRoot() / "Workspace.json";
    writeInput(path, data, size);
    vlr_load_workspace(path.c_str());
    emptyGraph();
}

void workspaceSeeds(const fs::path& folder) {
    seedGraph();
    const fs::path path = folder / "workspace.json";
    vlr_save_workspace_to_path(path.c_str(), "Seed");
    ConfigService::getInstance()->clearWorkspace();
    compactJsonFile(path);
}

// ---------------------------------------------------------------------------------------------
// A strand file of the strands folder: the folder scan that lists it, then its load.

void loadStrandFile(const uint8_t* data, size_t size) {
    const fs::path folder = processRoot() / "strand-scan";
    fs::create_directories(folder);
    const fs::path path = folder / "Fuzzed.json";
    writeInput(path, data, size);
    StrandService::StrandMap listed;
    StrandService::getInstance()->scanFolder(folder.string(), listed);
    ConfigService::getInstance()->loadStrandFile(path.string());
    emptyGraph();
}

void strandFileSeeds(const fs::path& folder) {
    ConfigService::getInstance()->saveStrand(seedGraph(), (folder / "strand.json").string(), "");
    compactJsonFile(folder / "strand.json");
}

// ---------------------------------------------------------------------------------------------
// A strand document fetched from the community service.

void loadFetchedStrand(const uint8_t* data, size_t size) {
    ConfigService::getInstance()->loadStrandFromJson(std::string(reinterpret_cast<const char*>(data), size), true);
    emptyGraph();
}

void fetchedStrandSeeds(const fs::path& folder) { writeText(folder / "shared.json", strandToJson(seedGraph()).dump()); }

// ---------------------------------------------------------------------------------------------
// One node's settings object: the first byte picks the settings kind (every shader settings kind,
// then the sources' settings), the rest is the document the kind is made from and then applied.

std::shared_ptr<Settings> makeSettings(uint8_t pick, const json& document) {
    const auto& kinds = shaderSettingsKinds();
    const size_t index = pick % (kinds.size() + 1);
    if (index == kinds.size()) return std::make_shared<VideoSourceSettings>("fuzz", document);
    return std::shared_ptr<Settings>(kinds[index].make("fuzz", document, "Fuzz"));
}

void forget(const std::shared_ptr<Settings>& settings) {
    if (!settings) return;
    OscillationService::getInstance()->removeOscillators(settings->parameters);
    ParameterService::getInstance()->removeParameters(settings->parameters);
}

void loadSettingsObject(const uint8_t* data, size_t size) {
    if (size == 0) return;
    json document;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (parseJsonInput(text, document, "a settings object") != JsonInputStatus::ok) return;
    // The graph's loaders catch what a malformed entry throws and skip the entry; so does this.
    std::shared_ptr<Settings> settings;
    try {
        settings = makeSettings(data[0], document);
        settings->deserialize(document);
    } catch (const std::exception&) {
    }
    forget(settings);
    try {
        Parameter parameter("Fuzz", ParameterType::standard);
        parameter.deserialize(document);
    } catch (const std::exception&) {
    }
}

void settingsSeeds(const fs::path& folder) {
    const size_t count = shaderSettingsKinds().size() + 1;
    for (size_t i = 0; i < count; ++i) {
        auto settings = makeSettings(static_cast<uint8_t>(i), json(0));
        std::string bytes(1, static_cast<char>(i));
        bytes += settings->serialize().dump();
        writeText(folder / ("settings-" + std::to_string(i) + ".json"), bytes);
        forget(settings);
    }
}

// ---------------------------------------------------------------------------------------------
// Raw MIDI bytes as an input port delivers them: the input is a run of messages, each a length
// byte (0 to 7) and that many bytes, each copied into a buffer of exactly its size. A message
// that is read makes a descriptor that must read back to itself.

void loadMidiBytes(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] % 8, size - at - 1);
        ++at;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
        std::copy(data + at, data + at + length, bytes.get());
        at += length;
        ofxMidiMessage message;
        message.portNum = 1;
        message.portName = "fuzz:port 20:0";
        if (!ofxMidiMessage::fromBytes(bytes.get(), length, message)) continue;
        const std::string descriptor = MidiService::descriptorFor(message);
        ofxMidiMessage back;
        if (!MidiService::parseDescriptor(descriptor, back) || MidiService::descriptorFor(back) != descriptor) {
            std::fprintf(stderr, "fuzz: the descriptor %s does not read back\n", descriptor.c_str());
            std::abort();
        }
    }
    // The same bytes as a stored descriptor.
    ofxMidiMessage stored;
    MidiService::parseDescriptor(std::string(reinterpret_cast<const char*>(data), size), stored);
}

void midiBytesSeeds(const fs::path& folder) {
    const std::vector<std::vector<uint8_t>> seeds = {
        {3, 0xB0, 21, 64, 3, 0x90, 60, 100, 3, 0xE0, 0, 64},
        {2, 0xC0, 5, 1, 0xF8, 4, 0xF0, 1, 2, 0xF7, 2, 0xB0, 21},
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        writeInput(folder / ("midi-" + std::to_string(i)), seeds[i].data(), seeds[i].size());
    writeText(folder / "descriptor", "2:nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0:176:1:21:$");
}

// ---------------------------------------------------------------------------------------------
// Replies of the servers. The first byte picks the reply; the rest is the reply's body, or, for a
// download reply's head, four lines: status, Content-Length, Content-Range and the offset asked
// from.

std::string restOf(const uint8_t* data, size_t size) {
    return size > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
}

std::vector<std::string> lines(const std::string& text, size_t count) {
    std::vector<std::string> parts(count);
    size_t at = 0;
    for (size_t i = 0; i < count && at <= text.size(); ++i) {
        const size_t end = i + 1 == count ? text.size() : std::min(text.find('\n', at), text.size());
        parts[i] = text.substr(at, end - at);
        at = end + 1;
    }
    return parts;
}

void loadLibraryReply(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const std::string body = restOf(data, size);
    switch (data[0] % 3) {
        case 0: {
            const auto index = LibraryService::readIndex(body);
            if (!index) break;
            // Each clip the index keeps reads back as itself.
            for (const auto& [id, file] : *index) {
                std::string reason;
                LibraryFile back;
                back.loadFromJson(file->toJson());
                if (back.id != id || back.toJson() != file->toJson()) {
                    std::fprintf(stderr, "fuzz: the clip %s does not read back\n", id.c_str());
                    std::abort();
                }
            }
            break;
        }
        case 1: {
            const auto head = lines(body, 4);
            const uint64_t offset = std::strtoull(head[3].c_str(), nullptr, 10);
            const auto read = LibraryService::readDownloadHead(std::atoi(head[0].c_str()), head[1], head[2], offset);
            if (read.write && read.restart) std::abort();
            break;
        }
        default: LibraryService::readSharedStrandReply(body); break;
    }
}

// The index the test server serves: clips on one https host.
std::string libraryIndexSeed() {
    json index = json::array();
    for (int i = 1; i <= 2; ++i) {
        LibraryFile clip;
        clip.id = "clip-" + std::to_string(i);
        clip.name = "Clip " + std::to_string(i);
        clip.filename = clip.id + ".mp4";
        clip.url = "https://library.example:8443/media/" + clip.filename;
        clip.thumbnailFilename = clip.id + ".jpg";
        clip.thumbnailUrl = "https://library.example:8443/thumbnails/" + clip.thumbnailFilename;
        clip.category = "Loops";
        index.push_back(clip.toJson());
    }
    return index.dump();
}

void libraryReplySeeds(const fs::path& folder) {
    const std::string strandText = strandToJson(seedGraph()).dump();
    const std::pair<const char*, std::string> seeds[] = {
        {"index", std::string(1, '\0') + libraryIndexSeed()},
        {"head-whole", std::string(1, '\1') + "200\n1234\n\n0"},
        {"head-resumed", std::string(1, '\1') + "206\n90\nbytes 10-99/100\n10"},
        {"head-unknown-size", std::string(1, '\1') + "206\n\nbytes 0-9/*\n0"},
        {"strand", std::string(1, '\2') + json{{"strand", strandText}, {"title", "Seed"}}.dump()},
    };
    for (const auto& [name, bytes] : seeds) writeText(folder / name, bytes);
}

void loadCommunityReply(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const std::string body = restOf(data, size);
    switch (data[0] % 4) {
        case 0: StrandCommunityClient::readShareReply(body); break;
        case 1: StrandCommunityClient::readFeedPage(body); break;
        case 2: StrandCommunityClient::readVoteReply(body); break;
        default: StrandCommunityClient::readSharedStrandReply(body); break;
    }
}

// The replies as the community service (and the test server) writes them.
void communityReplySeeds(const fs::path& folder) {
    const json record = {{"slug", "abc123"},      {"title", "Seed"},     {"description", "A seed strand"},
                         {"preview_url", "https://community.example/previews/abc123.png"},
                         {"author", "fuzz"},      {"upvotes", 3},        {"downvotes", 1},
                         {"score", 2},            {"views", 10},         {"opens", 4},
                         {"created_at", "2024-05-01T12:00:00Z"},         {"user_vote", "up"}};
    const std::pair<const char*, std::string> seeds[] = {
        {"share", std::string(1, '\0') + json{{"slug", "abc123"}, {"url", "https://community.example/s/abc123"}}.dump()},
        {"feed", std::string(1, '\1') + json{{"strands", {record, record}}, {"pagination", {{"total_pages", 3}}}}.dump()},
        {"vote", std::string(1, '\2') + json{{"user_vote", "up"}, {"upvotes", 3}, {"downvotes", 1}, {"score", 2}}.dump()},
        {"shared", std::string(1, '\3') + json{{"strand", strandToJson(seedGraph()).dump()}}.dump()},
    };
    for (const auto& [name, bytes] : seeds) writeText(folder / name, bytes);
}

// ---------------------------------------------------------------------------------------------
// A veloran:// link: as the one argument of a launch (the shell's reading and the engine's link
// handler), and as the bytes a later launch sends to the running instance over its socket.

SingleInstance& runningInstance() {
    static std::unique_ptr<SingleInstance> instance = [] {
        SingleInstance::Role role;
        auto claimed = SingleInstance::claim((processRoot() / "runtime" / "veloran.sock").string(), "", &role);
        if (!claimed) {
            std::fprintf(stderr, "fuzz: no single-instance socket\n");
            std::exit(1);
        }
        return claimed;
    }();
    return *instance;
}

void checkLink(const std::string& link) {
    if (auto slug = strandSlugFromLink(link)) {
        // A slug taken from a link is a plain slug: nothing else reaches a request.
        if (!net::isValidSlug(*slug)) {
            std::fprintf(stderr, "fuzz: the link gave the slug %s\n", slug->c_str());
            std::abort();
        }
    }
    URLSchemeHandler::strandSlug(link);
}

void loadStrandLink(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkLink(bytes);
    // The same bytes from a peer of the socket, which then closes.
    SingleInstance& instance = runningInstance();
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", instance.path().c_str());
    if (peer < 0 || connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) std::abort();
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    shutdown(peer, SHUT_WR);
    for (const std::string& message : instance.poll()) checkLink(message);
    close(peer);
}

void strandLinkSeeds(const fs::path& folder) {
    const char* const seeds[] = {"veloran://strands/abc123\n", "veloran://strands/abc-123_X?ref=feed#top\n",
                                 "veloran://strands//a%62c\n", "veloran://other/abc123\n", "\n"};
    for (size_t i = 0; i < std::size(seeds); ++i) writeText(folder / ("link-" + std::to_string(i)), seeds[i]);
}

// ---------------------------------------------------------------------------------------------
// defaults.json: loaded, and every key the front end keeps read as each reader reads it (the
// recent workspaces list decoded as the shell decodes it). Writing back is left out: it syncs the
// file to disk, a hundred times the cost of the rest, and writes out only what the load accepted.

const char* const DefaultsKeys[] = {"showNodeHints",
                                    "clearOnDisconnect",
                                    "stageStripOrder",
                                    "autoAdvanceOutputWindow",
                                    "outputWindowFadeDuration",
                                    ShellRecentWorkspacesService::Key,
                                    "veloran.screenshotFolderBookmark",
                                    "veloran.screenshotFormat",
                                    "veloran_welcome_enabled",
                                    "veloran_help_autostarted",
                                    "veloran_help_completed",
                                    "veloran_voter_id",
                                    "veloran_share_author"};

fs::path defaultsFile() { return processRoot() / "config" / "veloran" / "defaults.json"; }

void loadDefaults(const uint8_t* data, size_t size) {
    std::error_code ignored;
    fs::remove_all(defaultsFile().parent_path(), ignored);  // and what an earlier input left aside
    fs::create_directories(defaultsFile().parent_path());
    writeInput(defaultsFile(), data, size);
    ui::UserDefaults defaults(defaultsFile());
    for (const char* key : DefaultsKeys) {
        defaults.has(key);
        defaults.boolForKey(key, false);
        defaults.doubleForKey(key, 0);
        defaults.intForKey(key, 0);
        defaults.stringForKey(key, "");
        defaults.jsonForKey(key);
    }
    // The recent list is the text of a JSON array: what it decodes to encodes and decodes alike.
    const auto stored = defaults.jsonForKey(ShellRecentWorkspacesService::Key);
    const json text = stored ? json::parse(*stored, nullptr, false) : json();
    if (text.is_string()) {
        const auto list = ShellRecentWorkspacesService::decode(text.get<std::string>());
        if (ShellRecentWorkspacesService::decode(ShellRecentWorkspacesService::encode(list)) != list) {
            std::fprintf(stderr, "fuzz: the recent list does not read back\n");
            std::abort();
        }
    }
}

// A file the front end writes: each kind of value, the recent list as the shell stores it.
void defaultsSeeds(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(defaultsFile().parent_path(), ignored);
    {
        ui::UserDefaults defaults(defaultsFile());
        defaults.setBool("showNodeHints", false);
        defaults.setBool("veloran_welcome_enabled", true);
        defaults.setDouble("outputWindowFadeDuration", 1.5);
        defaults.setString("veloran.screenshotFormat", "png");
        defaults.setString("veloran_voter_id", "5E0F1C2A-1B3C-4D5E-8F90-A1B2C3D4E5F6");
        defaults.setJson("stageStripOrder", R"(["a1b2", "c3d4"])");
        const std::vector<RecentWorkspace> recent = {
            {"5E0F1C2A-1B3C-4D5E-8F90-A1B2C3D4E5F6", "Live set", "/home/user/Live set.json",
             std::string("/home/user/Live set.json"), 7.3e8},
            {"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3", "Rehearsal", "/home/user/rehearsal.json", std::nullopt, 7.2e8}};
        defaults.setString(ShellRecentWorkspacesService::Key, ShellRecentWorkspacesService::encode(recent));
    }
    fs::copy_file(defaultsFile(), folder / "defaults.json");

    // A file after long use: every key the front end keeps, a full recent list of long and
    // non-ASCII names, a long strip order, and keys of other versions it keeps unread.
    fs::remove_all(defaultsFile().parent_path(), ignored);
    {
        ui::UserDefaults defaults(defaultsFile());
        for (const char* key : {"showNodeHints", "clearOnDisconnect", "autoAdvanceOutputWindow", "veloran_welcome_enabled",
                                "veloran_help_autostarted", "veloran_help_completed"})
            defaults.setBool(key, std::string_view(key).size() % 2 == 0);
        defaults.setDouble("outputWindowFadeDuration", 0.25);
        defaults.setString("veloran.screenshotFormat", "jpeg");
        defaults.setString("veloran.screenshotFolderBookmark", "/home/user/Pictures/Veloran shots/2024 – tour");
        defaults.setString("veloran_voter_id", "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
        defaults.setString("veloran_share_author", "Zoë Ångström 東京");
        json order = json::array();
        for (int i = 0; i < 40; ++i) order.push_back("node-" + std::to_string(i * 7919 % 1000));
        defaults.setJson("stageStripOrder", order.dump());
        std::vector<RecentWorkspace> recent;
        for (int i = 0; i < 10; ++i) {
            const std::string name = i % 3 == 0 ? "Bühne " + std::to_string(i) + " – ライブ" : "Set " + std::to_string(i);
            const std::string path = "/home/user/Documents/Veloran/Workspaces/" + std::string(size_t(i * 6), 'x') + name + ".json";
            recent.push_back({"5E0F1C2A-1B3C-4D5E-8F90-A1B2C3D4E5F" + std::to_string(i), name, path,
                              i % 2 == 0 ? std::optional<std::string>(path) : std::nullopt, 7.3e8 - i * 86400.0});
        }
        defaults.setString(ShellRecentWorkspacesService::Key, ShellRecentWorkspacesService::encode(recent));
        defaults.setJson("legacy.windowFrames",
                         R"({"main": [0, 0, 1280, 800], "preview": {"x": -1920.5, "y": 1e3, "fullScreen": true, "monitor": null}})");
    }
    fs::copy_file(defaultsFile(), folder / "defaults-long-use.json");
}

// ---------------------------------------------------------------------------------------------
// A picture as the program reads one: the kit's image loader (the engine's pictures), and the
// front end's decoder of thumbnails and feed previews, whole and scaled down to a thumbnail.

// Aborts when a decoded picture's bytes do not match its size.
void checkPictureSize(size_t width, size_t height, size_t bytes) {
    if (bytes == width * height * 4) return;
    std::fprintf(stderr, "fuzz: a picture of %zu x %zu holds %zu bytes\n", width, height, bytes);
    std::abort();
}

void loadPicture(const uint8_t* data, size_t size) {
    const fs::path path = processRoot() / "picture";
    writeInput(path, data, size);
    ofPixels pixels;
    if (ofLoadImage(pixels, path.string())) checkPictureSize(pixels.getWidth(), pixels.getHeight(), pixels.size());
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const int fitInside : {0, MaxThumbnailSide})
        if (const auto image = decodePictureBytes(bytes, fitInside))
            checkPictureSize(size_t(image->width), size_t(image->height), image->rgba.size());
}

// Pictures in the formats the program reads, read through the same bytes as a seed each: small
// ones, and larger ones with noise and transparency, whose files run to kilobytes (the fuzzer
// takes the largest seed as the longest input it makes).
void pictureSeeds(const fs::path& folder) {
    auto write = [&](const ofPixels& pixels, const std::string& name) {
        if (!ofSaveImage(pixels, (folder / name).string()))
            std::fprintf(stderr, "fuzz seeds: %s not written\n", name.c_str());
    };
    ofPixels small;
    small.allocate(16, 9, OF_PIXELS_RGBA);
    for (size_t y = 0; y < 9; ++y)
        for (size_t x = 0; x < 16; ++x) small.setColor(x, y, ofColor(x * 16, y * 28, 90, 255));
    for (const char* name : {"picture.png", "picture.jpg"}) write(small, name);

    ofPixels large;
    large.allocate(96, 54, OF_PIXELS_RGBA);
    std::minstd_rand noise(7);
    for (size_t y = 0; y < 54; ++y)
        for (size_t x = 0; x < 96; ++x)
            large.setColor(x, y, ofColor((x * 8 + noise() % 24) & 255, (y * 4 + noise() % 24) & 255, noise() % 256,
                                         x < 48 ? 255 : (x * 5) & 255));
    for (const char* name : {"large.png", "large.jpg", "large.bmp", "large.tga", "large.tif", "large.webp"})
        write(large, name);
}

// ---------------------------------------------------------------------------------------------
// A movie file, as a dropped file or a downloaded library clip reaches the movie reader: opened,
// then a few frames decoded, a seek back to the start as a loop makes, and one more frame. Every
// picture it reports or decodes is within the movie size bound.

void checkMovieSize(int width, int height) {
    if (media::isAdmittedMovieSize(width, height)) return;
    std::fprintf(stderr, "fuzz: a movie picture of %d x %d passed the bound\n", width, height);
    std::abort();
}

void loadMovie(const uint8_t* data, size_t size) {
    const fs::path path = processRoot() / "movie";
    writeInput(path, data, size);
    media::MovieInput input;
    std::string error, detail;
    if (!input.open(path.string(), error, detail)) return;
    checkMovieSize(input.width(), input.height());
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    auto decodeSome = [&](int count) {
        for (int i = 0; i < count && input.decode(frame.get()) >= 0; ++i) {
            checkMovieSize(frame->width, frame->height);
            input.frameTime(frame.get());
            av_frame_unref(frame.get());
        }
    };
    decodeSome(4);
    input.seek(0.0);
    decodeSome(1);
}

// A short H.264 movie as the program's recorder writes one; the tree's fuzz/seeds/movies holds
// movies of the other containers and codecs the reader takes.
void movieSeeds(const fs::path& folder) {
    constexpr int Width = 32, Height = 18;
    AVFRecorder recorder((folder / "recorded.mov").string(), Width, Height, 600);
    RecorderVideoSettings settings;
    settings.width = Width;
    settings.height = Height;
    settings.averageBitRate = 200000;
    RecorderError error;
    if (!recorder.setupVideoInput(settings, &error) || !recorder.startRecording(&error)) {
        std::fprintf(stderr, "fuzz seeds: the recorder did not start: %s\n", error.description.c_str());
        return;
    }
    for (int i = 0; i < 6; ++i) {
        auto picture = std::make_shared<RecorderPixelBuffer>();
        picture->width = Width;
        picture->height = Height;
        picture->pixels.resize(size_t(Width) * Height * 4);
        for (size_t p = 0; p < picture->pixels.size(); ++p) picture->pixels[p] = uint8_t(p * 3 + size_t(i) * 40);
        // The queue is short: a dropped picture is offered again.
        while (!recorder.addPixelBuffer(picture, RecorderTime{i * 20, 600}))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    recorder.finishRecording([&](std::optional<RecorderError>) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return done; });
}

// ---------------------------------------------------------------------------------------------
// A redirect's Location as a server sends it: the first byte picks the URL it came from, the rest
// is the header's value. What the client would follow is an https URL that reads back as itself;
// the bytes are also read as a URL on their own.

const net::HttpsUrl RedirectOrigins[] = {{"library.example", 443, "/api/media"},
                                         {"127.0.0.1", 8443, "/clips/a.mp4?x=1"},
                                         {"[::1]", 65535, "/"}};

void checkUrl(const net::HttpsUrl& url) {
    const std::string text = "https://" + url.host + ":" + std::to_string(url.port) + url.target;
    const auto again = net::parseHttpsUrl(text);
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
    });
    if (!again || again->host != url.host || again->port != url.port || again->target != url.target || !plain ||
        url.target.empty() || url.target.front() != '/' || url.target.find('#') != std::string::npos) {
        std::fprintf(stderr, "fuzz: the URL %s does not read back as itself\n", text.c_str());
        std::abort();
    }
}

void loadRedirect(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const std::string_view location(reinterpret_cast<const char*>(data) + 1, size - 1);
    int code = 0;
    std::string error;
    const auto& from = RedirectOrigins[data[0] % std::size(RedirectOrigins)];
    if (const auto next = net::resolveRedirect(from, location, &code, &error)) {
        checkUrl(*next);
    } else if (code != net::kErrorInsecureRedirect && code != net::kErrorBadRedirect) {
        std::fprintf(stderr, "fuzz: a refused redirect without its code\n");
        std::abort();
    }
    if (const auto url = net::parseHttpsUrl(location)) checkUrl(*url);
}

void redirectSeeds(const fs::path& folder) {
    const std::pair<char, const char*> seeds[] = {{0, "https://library.example/media/clip-1.mp4"},
                                                  {1, "/clips/b.mp4?token=abc&x=%20#frag"},
                                                  {2, "//cdn.example:8443/a/b?c"},
                                                  {0, "http://library.example/media/clip-1.mp4"},
                                                  {1, "https://[2001:db8::1]:443/x"},
                                                  {2, "relative/path"},
                                                  {0, "https://user@host.example/"}};
    for (size_t i = 0; i < std::size(seeds); ++i)
        writeText(folder / ("location-" + std::to_string(i)), std::string(1, seeds[i].first) + seeds[i].second);
}

// ---------------------------------------------------------------------------------------------
// A raw HTTPS reply as a server writes it on the connection (status line, headers, framing, body),
// read by the HTTPS client: the first byte picks the request (the body kept or streamed, its bound,
// the head accepted or not), the rest is what a local TLS server (the tests' raw reply server, its
// authority trusted) writes once it has read the request, before it closes. A redirect status is
// written as 300: a redirect would lead the client to whatever host the bytes name (the
// redirect_urls target reads Location values). What comes back stays within the request's bound
// and says why when it is no reply.

struct ReplyServer {
    std::mutex mutex;
    std::string reply;
    testnet::RawReplyServer server{[this](const std::string&, const testnet::RawReplyServer::Send& send) {
        std::string bytes;
        {
            std::lock_guard<std::mutex> lock(mutex);
            bytes = reply;
        }
        send(bytes);
    }};
    const net::HttpsUrl url{"127.0.0.1", server.port(), "/api/media"};
};

ReplyServer& replyServer() {
    static ReplyServer* server = [] {
        testnet::trustTestAuthority();
        // An input that stalls the client ends within seconds, not the fuzzer's time-out.
        net::setTimeoutLimit(std::chrono::milliseconds(1000));
        return new ReplyServer;
    }();
    return *server;
}

// "HTTP/1.x 30?" of a redirect status, anywhere (a 100 Continue is followed by another status
// line), becomes "HTTP/1.x 300".
void withoutRedirects(std::string& reply) {
    for (size_t at = reply.find("HTTP/1."); at != std::string::npos; at = reply.find("HTTP/1.", at + 1)) {
        if (at + 11 >= reply.size() || (reply[at + 7] != '0' && reply[at + 7] != '1') || reply[at + 8] != ' ' ||
            reply[at + 9] != '3' || reply[at + 10] != '0')
            continue;
        if (std::string_view("12378").find(reply[at + 11]) != std::string_view::npos) reply[at + 11] = '0';
    }
}

void loadHttpsReply(const uint8_t* data, size_t size) {
    if (size == 0) return;
    std::string reply = restOf(data, size);
    withoutRedirects(reply);
    ReplyServer& server = replyServer();
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        server.reply = std::move(reply);
    }
    const uint8_t choice = data[0];
    net::Request request;
    request.userAgent = "veloran-fuzz/1.0";
    request.limits.maxBodyBytes = choice & 1 ? 1024 : 64u << 10;
    uint64_t streamed = 0;
    if (choice & 2)
        request.onData = [&streamed](const char*, size_t length) {
            streamed += length;
            return true;
        };
    if (choice & 4) request.onHead = [](const net::Response& head) { return head.status < 400; };
    const uint64_t bound = request.limits.maxBodyBytes;
    const net::Response response = net::send(server.url, std::move(request));
    if (response.body.size() + streamed > bound) {
        std::fprintf(stderr, "fuzz: %zu bytes of body past the bound of %llu\n", response.body.size() + size_t(streamed),
                     static_cast<unsigned long long>(bound));
        std::abort();
    }
    if (!response.received && (response.errorCode == 0 || response.error.empty())) {
        std::fprintf(stderr, "fuzz: no reply and no reason\n");
        std::abort();
    }
}

void httpsReplySeeds(const fs::path& folder) {
    const std::string index = libraryIndexSeed();
    const std::string length = "Content-Length: " + std::to_string(index.size()) + "\r\n";
    const std::pair<const char*, std::string> seeds[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + length + "\r\n" + index},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + index.substr(0, 16) +
                        "\r\n5;ext=1\r\n" + index.substr(16, 5) + "\r\n0\r\n\r\n"},
        {"until-close", "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + index},
        {"range", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-19/100\r\nContent-Length: 10\r\n\r\n0123456789"},
        {"continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"},
        {"not-found", "HTTP/1.1 404 Not Found\r\nContent-Length: 21\r\n\r\n{\"error\":\"not found\"}"},
        {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\nsmall"},
        {"moved", "HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n"},
        {"no-content", "HTTP/1.1 204 No Content\r\nX-A: 1\r\nX-A: 2\r\nx-b:\t spaced \r\n\r\n"},
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x08"},
        {"bare-lf", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok"},
    };
    char choice = 0;
    for (const auto& [name, bytes] : seeds) writeText(folder / name, std::string(1, choice++) + bytes);
}

constexpr FuzzLoader Loaders[] = {
    {"config_document", true, &loadConfigDocument, &configSeeds},
    {"workspace", true, &loadWorkspace, &workspaceSeeds},
    {"strand_file", true, &loadStrandFile, &strandFileSeeds},
    {"strand_fetched", true, &loadFetchedStrand, &fetchedStrandSeeds},
    {"settings_object", false, &loadSettingsObject, &settingsSeeds},
    {"midi_bytes", false, &loadMidiBytes, &midiBytesSeeds},
    {"library_replies", false, &loadLibraryReply, &libraryReplySeeds},
    {"community_replies", false, &loadCommunityReply, &communityReplySeeds},
    {"strand_link", false, &loadStrandLink, &strandLinkSeeds},
    {"user_defaults", false, &loadDefaults, &defaultsSeeds},
    {"pictures", false, &loadPicture, &pictureSeeds},
    {"movies", false, &loadMovie, &movieSeeds},
    {"redirect_urls", false, &loadRedirect, &redirectSeeds},
    {"https_replies", false, &loadHttpsReply, &httpsReplySeeds},
};

// Swallows what the engine writes to the standard streams: at thousands of inputs a second its
// per-input log lines would bury the fuzzer's own report. VELORAN_FUZZ_VERBOSE=1 keeps them.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};

void removeProcessRoot() {
    std::error_code ignored;
    fs::remove_all(processRoot(), ignored);
}

}  // namespace

const FuzzLoader* findFuzzLoader(std::string_view name) {
    for (const FuzzLoader& loader : Loaders)
        if (loader.name == name) return &loader;
    return nullptr;
}

std::span<const FuzzLoader> fuzzLoaders() { return Loaders; }

void prepareFuzzProcess(bool startEngine) {
    std::string pattern = (fs::temp_directory_path() / "veloran-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    processRoot() = pattern;
    std::atexit(removeProcessRoot);
    for (const char* sub : {"home", "data", "config", "tmp", "runtime"}) fs::create_directories(processRoot() / sub);
    fs::permissions(processRoot() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", (processRoot() / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (processRoot() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (processRoot() / "config").c_str(), 1);
    setenv("TMPDIR", (processRoot() / "tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (processRoot() / "runtime").c_str(), 1);

    const char* verbose = std::getenv("VELORAN_FUZZ_VERBOSE");
    if (!verbose || std::string(verbose) != "1") {
        static NullBuffer nothing;
        std::cout.rdbuf(&nothing);
        std::cerr.rdbuf(&nothing);
        ofSetLogLevel(OF_LOG_SILENT);
    }
    if (!startEngine) return;
    if (!vlr_initialize()) {
        std::fprintf(stderr, "fuzz: the engine could not start (run under xvfb-run -a)\n");
        std::exit(1);
    }
    // The smallest frames: every node allocates two of the output size, and a feedback ring 30.
    // A document's resolution is read and set like any other value, and then taken back before
    // any node is made at that size (the graph is empty between inputs).
    auto* layout = LayoutStateService::getInstance();
    layout->setCustomResolution(FrameWidth, FrameHeight);
    static auto keepSmall = layout->subscribe([layout] {
        if (layout->outputSize() != std::pair{FrameWidth, FrameHeight}) layout->setCustomResolution(FrameWidth, FrameHeight);
    });
    // Nodes of one kind share its program rather than compiling it for every input.
    ofShader::shareProgramsOfSameSource(true);
}
