#include "fuzz/FuzzLoaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/Strand.h"
#include "engine/midi/MidiService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/persistence/JsonInput.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/StrandService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/settings/SettingsFactory.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofLog.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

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
    writeInput(ConfigService::defaultConfigPath(), data, size);
    ConfigService::getInstance()->loadConfig();
}

void configSeeds(const fs::path& folder) {
    seedGraph();
    ConfigService::getInstance()->saveConfigToPath((folder / "config.json").string());
}

// ---------------------------------------------------------------------------------------------
// A workspace file opened through the bridge.

void loadWorkspace(const uint8_t* data, size_t size) {
    const fs::path path = processRoot() / "Workspace.json";
    writeInput(path, data, size);
    vlr_load_workspace(path.c_str());
}

void workspaceSeeds(const fs::path& folder) {
    seedGraph();
    const fs::path path = folder / "workspace.json";
    vlr_save_workspace_to_path(path.c_str(), "Seed");
    ConfigService::getInstance()->clearWorkspace();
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

constexpr FuzzLoader Loaders[] = {
    {"config_document", true, &loadConfigDocument, &configSeeds},
    {"workspace", true, &loadWorkspace, &workspaceSeeds},
    {"strand_file", true, &loadStrandFile, &strandFileSeeds},
    {"strand_fetched", true, &loadFetchedStrand, &fetchedStrandSeeds},
    {"settings_object", false, &loadSettingsObject, &settingsSeeds},
    {"midi_bytes", false, &loadMidiBytes, &midiBytesSeeds},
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
    // The smallest frames: every node allocates two of the output size.
    LayoutStateService::getInstance()->setCustomResolution(48, 27);
}
