#pragma once
// The strands the user can load into the graph: the files of the strands folder, the templates in
// the data folder and the strands registered while the engine runs (saved ones and those of the
// configuration's "strands" section). Observers hear of every change; after set-up each change
// also saves the configuration document.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "platform/observable/observable.h"

struct AvailableStrand {
    AvailableStrand(std::string name, std::string path, std::string imagePath, std::string id);
    // Takes a fresh id.
    AvailableStrand(std::string name, std::string path, std::string imagePath);

    const std::string name;
    const std::string path;
    const std::string imagePath;  // preview image; empty when there is none
    const std::string id;
};

class StrandService : public ConfigurableService {
public:
    using StrandMap = std::map<std::string, std::shared_ptr<AvailableStrand>>;  // by id

    static StrandService* getInstance();

    // Subscribes the save observer, scans both folders and marks the service loaded.
    void setup();
    void scanStrandFolders();
    // Adds the folder's strand files whose names no scan has seen; an unreadable or empty file is
    // reported and skipped.
    void scanFolder(const std::string& folderPath, StrandMap& target);

    std::shared_ptr<AvailableStrand> getStrand(const std::string& id) const;
    // Registered strands in id order, then the scanned ones in id order.
    std::vector<std::shared_ptr<AvailableStrand>> availableStrands() const;
    std::vector<std::shared_ptr<AvailableStrand>> availableTemplates() const;
    bool isTemplate(const std::string& id) const;

    void addStrand(std::shared_ptr<AvailableStrand> strand);
    // Registers the strand file just written at the path. A registered or scanned record of the
    // same file (by canonical path) keeps its id, so saving a strand again never adds a copy.
    void addSavedStrand(const std::string& name, const std::string& path, const std::string& imagePath);
    // The registered or scanned record of the file at the path, if any (compared by canonical path).
    std::shared_ptr<AvailableStrand> strandAtPath(const std::string& path) const;
    void removeStrand(const std::string& id);
    // Renames the strand's file within its folder (never over an existing file) and its record.
    // Template strands and names that are not a single plain file name are refused. Returns why
    // the rename was refused (logged too); empty when it was done.
    std::string renameStrand(const std::string& id, const std::string& newName);
    // Deletes the strand's file and preview image, each only when it lies inside the strands
    // folder, then removes the strand. Templates are never deleted.
    void deleteStrand(const std::string& id);

    // The callback stays subscribed for the life of the process.
    void subscribe(std::function<void()> callback);

    // The "strands" section: the registered strands keyed by id, or null when there are none.
    nlohmann::json config() override;
    // Registers each entry whose file exists and is not registered already under another entry;
    // the entries' keys are not used.
    void loadConfig(const nlohmann::json& section) override;

    bool isLoaded() const { return loaded_; }

    // The maps; lock `mutex` to read them from another thread.
    StrandMap registeredStrands;
    StrandMap templateStrands;
    StrandMap savedStrands;
    std::set<std::string> strandNames;
    observable::subject<void()> subject;
    mutable std::recursive_mutex mutex;

private:
    StrandService() = default;
    StrandMap* mapHolding(const std::string& id);
    void replaceRecord(const std::shared_ptr<AvailableStrand>& updated);

    std::atomic<bool> loaded_{false};
};
