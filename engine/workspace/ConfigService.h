#pragma once
// The configuration document: one JSON object with a section per engine service, autosaved to
// config.json in the container folder, read back at start-up and used as the workspace file
// format. Also saves and loads strand files and hands out the application's folder paths.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurationChanged.h"
#include "engine/persistence/AppFolders.h"
#include "platform/observable/observable.h"

struct Strand;
namespace platformfiles {
class CoalescedWriter;
}

// The workspace file last saved or opened; replaced whole, never changed in place.
struct Workspace {
    std::string name;
    std::string path;
    nlohmann::json toJson() const;
};

// One section of the configuration document and of strand files: which service writes it and how
// it is read back. Rows are listed in ConfigSections.cpp; the document's section order is fixed by
// ConfigService, so a row only says what its service does.
struct ConfigSection {
    std::string key;          // the document key, e.g. "layout"
    std::string displayName;  // the load error reads "Error loading <displayName> config: <error>"
    // The service's section (its getter creates the service on first use).
    std::function<nlohmann::json()> write;
    // Restores the service from an object section of a configuration or workspace document.
    std::function<void(const nlohmann::json& section)> load;
    // Adds a strand's entries to the graph without clearing it, appending the id of each node it
    // adds as soon as it is added. Empty for sections that strand files do not carry.
    std::function<void(const nlohmann::json& section, std::vector<std::string>& addedIds)> loadStrand{};
    // As loadStrand for a document fetched from the community service, which is outside input;
    // empty for sections that read such documents as any other.
    std::function<void(const nlohmann::json& section, std::vector<std::string>& addedIds)> loadFetchedStrand{};
};

// The sections of every service that exists in this build.
std::vector<ConfigSection> defaultConfigSections();

// The document sent to the community service for a strand: its name and its own nodes and cables
// as arrays (each present, possibly empty). The arguments are the serialised elements in order.
nlohmann::json makeSharedStrandDocument(const std::string& name, nlohmann::json connections,
                                        nlohmann::json shaders, nlohmann::json sources);
// The shared-strand document of a strand of the graph.
nlohmann::json strandToJson(const Strand& strand);

class ConfigService : public AppFolders {
public:
    static ConfigService* getInstance();

    // The rows that build and read the document; tests may replace them.
    std::vector<ConfigSection> sections;
    // Notified after a strand file was saved.
    observable::subject<void()> subject;

    // The whole document from the live services (also the form of a workspace file).
    nlohmann::json currentConfig();
    // Asks for config.json to hold the live services: builds currentConfig() now, on the calling
    // thread (the engine thread, or any while no engine thread runs), and hands it to the
    // configuration's writer, which writes it on its own thread a moment later (SaveCoalesceSeconds);
    // the saves that come meanwhile replace it, so a burst of them is written once. Nothing while a
    // load runs. Also runs whenever the model announces a configuration change
    // (configurationChanged()), from the moment the service exists.
    void saveConfig();
    static constexpr double SaveCoalesceSeconds = 0.25;
    // While a hold lives, saveConfig only notes that a save is due; when the last hold ends, one
    // save writes what all of them asked for (ConfigurationChanged.h).
    using SaveHold = ConfigurationSaveHold;
    // Writes currentConfig() to the path through a temporary file renamed over it and waits for the
    // write (config.json's in turn with the saves waiting before it); a failure is logged, leaves
    // the old file and lastSavedConfig() as they were, and puts the reason, for people, in `reason`
    // ("No space left on device"). Does nothing (false) while a load runs, nor after a load that
    // quitting cut short.
    bool saveConfigToPath(const std::string& path, std::string* reason = nullptr);
    // Waits until every save of config.json asked for so far has been written or has failed; true
    // when the last one was written. Any thread.
    bool flushSaves();
    // Called on the writer's thread, with the reason, each time a write of config.json fails (the
    // next save tries again). Any thread; null for none.
    void setSaveFailureHandler(std::function<void(const std::string& reason)> handler);
    // What reading a configuration file found.
    enum class ConfigFileState { loaded, missing, empty, unreadable };

    // The start-up load of config.json. It first removes the temporary files of saves that were
    // cut short; a config.json that cannot be read as a configuration document (one larger than a
    // workspace may be among them, left unread), or that holds nothing a service can load, is moved
    // aside to "config.json.unreadable-<time>" (both paths and the reason are logged), so the
    // defaults it starts with do not replace it. When the load had to skip
    // something the file holds (a section or an entry of the wrong type, a member no service
    // reads), the first save to config.json afterwards first keeps the file as it was, once, as
    // "config.json.before-<time>".
    void loadConfig();
    // Hands each object section of the document to its service; a section that fails is reported
    // on the standard error stream and the others still load. Only regular files are read. A file
    // that parses to something other than an object, or to an object with members but no section
    // that loads, is unreadable and loads nothing.
    ConfigFileState loadConfigFromPath(const std::string& path);
    // The same for a document already read; false (and nothing loaded) when it is not an object.
    bool loadConfigDocument(const nlohmann::json& document);
    bool isLoadingConfig() const { return loading_.load(); }

    // Workspace files. What one may hold: a file of more than MaxWorkspaceBytes, or a document of
    // more than MaxWorkspaceNodes nodes (shaders and sources), or one whose nodes' frames at its
    // output size would take more than MaxWorkspaceFrameBytes (two frames a node, and the 30 of a
    // feedback ring for each Feedback node), is refused before anything of it is loaded.
    static constexpr uint64_t MaxWorkspaceBytes = uint64_t(16) << 20;
    // Why a file of more than MaxWorkspaceBytes is not read: "it is larger than the 16 MB a
    // workspace may be".
    static std::string tooLargeReason();
    static constexpr size_t MaxWorkspaceNodes = 200;
    static constexpr uint64_t MaxWorkspaceFrameBytes = uint64_t(2) << 30;
    // Why the document is not loaded as a workspace (its size in nodes or memory), as a sentence;
    // nothing when it may be. Reads only the document and the output size: any thread.
    std::optional<std::string> workspaceRefusal(const nlohmann::json& document) const;
    // Loads a workspace document read from `path` (loadConfigDocument) and makes it the current
    // workspace. Returns the number of its entries that could not be loaded; when there are any,
    // the first save to `path` first keeps the file as it was, beside it, as
    // "<path>.before-<time>". -1 when the document is not an object (nothing loaded).
    int loadWorkspaceDocument(const nlohmann::json& document, const std::string& path, const std::string& name);
    // True when the document is an object with a section that the load would apply.
    bool hasLoadableSection(const nlohmann::json& document) const;
    // The document last written by saveConfigToPath (the integer 0 before the first write).
    nlohmann::json lastSavedConfig() const;

    std::shared_ptr<const Workspace> currentWorkspace() const;
    void setCurrentWorkspace(std::shared_ptr<const Workspace> workspace);
    // Empties the current workspace and returns what it held.
    std::shared_ptr<const Workspace> takeCurrentWorkspace();
    void clearWorkspace();

    // Strand files. saveStrand builds the whole document first, writes it through a temporary file
    // and registers the strand with StrandService only when the file was written (true).
    bool saveStrand(const Strand& strand, const std::string& filePath, const std::string& previewPath);
    bool saveStrand(const std::string& strandName, const std::string& filePath, const std::string& previewPath);
    // Add a strand's nodes to the graph; each returns the ids of the shaders, then of the sources,
    // that were added, also when a later section failed.
    std::vector<std::string> loadStrandFile(const std::string& path);
    // `fetched`: the document came from the community service; its sources open no local file.
    std::vector<std::string> loadStrandFromJson(const std::string& text, bool fetched = false);

    // Folders: the application's own (AppFolders), and the folder of a shader type below the application folder, named after the type's display
    // name ("Unknown Shader" for a type without one), and the folders made at start-up: one per
    // entry of the catalogue's category tables, in their order.
    static std::string shaderFolderPath(int shaderType);
    static std::vector<std::string> shaderFolderPaths();

    // Text forms: 4-space indent, raw UTF-8, no final newline. The configuration document skips
    // invalid UTF-8; strand files replace it (U+FFFD).
    static std::string configText(const nlohmann::json& document);
    static std::string strandText(const nlohmann::json& document);

private:
    ConfigService();
    ~ConfigService();
    const ConfigSection* section(const std::string& key) const;
    void setAsideUnreadableConfig(const std::string& path, const std::string& reason);
    // `reason` (when given) gets why the file is unreadable when this reading says so itself.
    ConfigFileState readConfigFile(const std::string& path, nlohmann::json& document, std::string* reason = nullptr);
    // What saving the live services now would leave out of the loaded document: the number of
    // its entries (of sections written with fewer entries, or not written at all) and the first
    // such section (its quoted key; empty when there is none).
    struct DroppedParts {
        int entries = 0;
        std::string first;
    };
    DroppedParts droppedPartsOf(const nlohmann::json& document) const;
    // The numbers the last load could not read (as entries) and the first section that held one;
    // written by loadConfigDocument, read after it on the same thread.
    DroppedParts unreadNumbers_;
    // Before the first save to `path` after a load that skipped something: keeps the file there.
    bool keepPreviousFileBeforeSaving(const std::string& path, std::string* reason);
    // Whether a save may build the document now (no load runs, none was cut short).
    bool maySave(const std::string& path, std::string* reason);
    // Hands the document for config.json to the writer; the number flush takes.
    uint64_t submitSave(nlohmann::json document);
    // Serialises and writes the document (the writer's thread, or the caller's for other files).
    bool writeDocument(const std::string& path, nlohmann::json document, std::string* reason);
    std::vector<std::string> loadStrandDocument(nlohmann::json& document, bool acceptArrays, bool fetched = false);

    std::atomic<bool> loading_{false};
    // A load that quitting cut short left part of a document in the graph: nothing is saved until a
    // load runs whole, so neither config.json nor the workspace's file takes the part for the whole.
    std::atomic<bool> cutShort_{false};
    mutable std::mutex mutex_;  // guards the four fields below
    std::shared_ptr<const Workspace> currentWorkspace_;
    std::unique_ptr<nlohmann::json> lastSavedConfig_;
    std::set<std::string> keepBeforeSaving_;  // the files to keep before their next save
    std::function<void(const std::string&)> saveFailureHandler_;
    std::unique_ptr<platformfiles::CoalescedWriter> writer_;  // config.json's writes
    observable::unique_subscription configurationChangedSubscription_;
};
