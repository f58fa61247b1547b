/*
 * Keeps the strands the app can offer in three maps by id: registered ones, those found by
 * scanning the strands folder, and templates found in the templates folder. Only registered
 * strands go into the configuration section, so a strand known from a scan alone gets a new id
 * each time it is scanned. A file in the strands folder is listed once whether it is scanned or
 * registered first: the scan skips registered files, and addStrand takes out the scanned record.
 * The maps are guarded by one recursive mutex, and the methods that change them notify the subject
 * after their own lock is released. A record is exchanged for a new one on a rename, not edited in
 * place.
 */
#include "engine/persistence/StrandService.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/model/ConfigurationChanged.h"
#include "engine/model/Constants.h"
#include "engine/model/Identifiers.h"
#include "engine/persistence/AppFolders.h"
#include "platform/files/Files.h"
#include "platform/files/JsonInput.h"
#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofUtils.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The display name of a strand file: its file name up to the last ".".
std::string nameOfFile(const std::string& fileName) {
    // Only the last extension goes: "a.b.json" gives "a.b".
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// Three outcomes, so that the scan can log an empty file and a malformed one differently.
enum class Reading { document, empty, unreadable };

// Reads the first JSON value of a file (what follows it is not read); a file that cannot be
// opened, or that is not a regular file, reads as null.
Reading readDocument(const std::string& path, json& document) {
    std::string text;
    // The caller's document is left untouched and still counts as read. As it is null,
    // isStrandDocument turns it away, and the scan passes over the file without a message of its
    // own.
    if (!platformfiles::readRegularFile(path, text)) return Reading::document;
    if (text.empty()) return Reading::empty;
    return parseFirstJsonValue(text, document, path) == JsonInputStatus::ok ? Reading::document : Reading::unreadable;
}

bool isStrandDocument(const json& document) {
    // Other JSON files may lie in the same folders; the type text inside the document decides what
    // is a strand, not the file name.
    if (!document.is_object()) return false;
    auto type = document.find(ConfigTypeJsonKey);
    return type != document.end() && type->is_string() &&
           (*type == StrandConfigType || *type == FullConfigType);
}

// Compares canonical forms, so two spellings of one path match. A path without a canonical form
// matches nothing, not even itself.
bool samePath(const std::string& a, const std::string& b) {
    auto x = platformfiles::canonicalPath(a), y = platformfiles::canonicalPath(b);
    return x && y && *x == *y;
}

// The record of the map whose file is the one at the path.
std::shared_ptr<AvailableStrand> recordOfFile(const StrandService::StrandMap& map, const std::string& path) {
    // Walks the whole map and resolves two paths for each record, since the maps are keyed by id
    // and not by path. The caller must hold the lock.
    for (const auto& [id, strand] : map)
        if (samePath(strand->path, path)) return strand;
    return nullptr;
}

}  // namespace

AvailableStrand::AvailableStrand(std::string name, std::string path, std::string imagePath, std::string id)
    : name(std::move(name)), path(std::move(path)), imagePath(std::move(imagePath)), id(std::move(id)) {}

// For files without a known id: each call makes a fresh one, so a strand that must keep its
// identity has to go through the constructor that takes an id.
AvailableStrand::AvailableStrand(std::string name, std::string path, std::string imagePath)
    : AvailableStrand(std::move(name), std::move(path), std::move(imagePath), generateUUID()) {}

StrandService* StrandService::getInstance() {
    // Created on first use and never deleted, so the pointer stays good until the process ends.
    static StrandService* instance = new StrandService();
    return instance;
}

void StrandService::setup() {
    subject.subscribe([this] {
        if (loaded_) saveConfigurationNow();
    });
    scanStrandFolders();
    // Set only after the scan: scanFolder notifies for each strand it lists, and the callback
    // above does nothing while this is false.
    loaded_ = true;
}

void StrandService::scanStrandFolders() {
    // The order matters because both scans share strandNames: when a template and a saved strand
    // have the same name, the template is listed and the saved one is skipped.
    scanFolder(ofToDataPath(AppFolders::templatesFolderPath()), templateStrands);
    scanFolder(AppFolders::strandsFolderPath(), savedStrands);
}

void StrandService::scanFolder(const std::string& folderPath, StrandMap& target) {
    ofDirectory directory(folderPath);
    try {
        directory.listDir();
    } catch (const std::exception&) {
        // A folder that cannot be listed is no reason to stop; the loop runs over whatever the
        // directory object holds.
        logFormatted("Couldn't read Strands directory");
    }
    for (const ofFile& file : directory.getFiles()) {
        if (!file.isFile()) continue;  // folders, FIFOs and devices are not strands
        const std::string fileName = file.getFileName();
        if (fileName.find(".json") == std::string::npos) continue;
        const std::string path = file.getAbsolutePath();

        // A new document for every file, so that one that cannot be opened reads as null and not
        // as the file before it.
        json document;
        // The continue statements go on to the next file, while break only leaves the switch.
        switch (readDocument(path, document)) {
            case Reading::empty:
                logFormatted("JSON file for %s is empty.", path.c_str());
                continue;
            case Reading::unreadable:
                logFormatted("Could not load JSON file for %s.", path.c_str());
                continue;
            case Reading::document:
                break;
        }
        if (!isStrandDocument(document)) continue;
        auto preview = document.find(PreviewJsonKey);
        // A preview that is missing or not a text gives an empty image path, and the strand is
        // still listed.
        std::string imagePath = (preview != document.end() && preview->is_string()) ? preview->get<std::string>() : "";
        // A strand that ships with its picture names it beside itself ("Name.png"): hand out the
        // picture's full path.
        if (!imagePath.empty() && std::filesystem::path(imagePath).is_relative())
            imagePath = (std::filesystem::path(path).parent_path() / imagePath).string();
        auto strand = std::make_shared<AvailableStrand>(nameOfFile(fileName), path, imagePath);

        {
            // Taken only now, so other threads are not held up while files are read. The checks
            // and the insert share one lock, so nobody can register the same file in between.
            std::lock_guard<std::recursive_mutex> lock(mutex);
            // A registered strand's own file is listed once, under the registered id.
            bool registered = false;
            for (auto& [id, existing] : registeredStrands)
                if (samePath(existing->path, path)) registered = true;
            if (registered) continue;
            // The first file with a name wins; a later one is logged and left out.
            if (strandNames.count(strand->name)) {
                logFormatted("Adding Strand %s which already exists", strand->name.c_str());
                continue;
            }
            strandNames.insert(strand->name);
            target[strand->id] = strand;
        }
        // Reached only for a strand that was really added, and after the block above has released
        // its lock, so callbacks do not run inside it.
        subject.notify();
    }
}

std::shared_ptr<AvailableStrand> StrandService::getStrand(const std::string& id) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Searched in the same order as mapHolding, so both agree on which record an id means.
    for (const StrandMap* map : {&registeredStrands, &savedStrands, &templateStrands})
        if (auto it = map->find(id); it != map->end()) return it->second;
    return nullptr;
}

// Takes no lock and returns a pointer into the service's own maps, so callers must hold the mutex
// for as long as they use it.
StrandService::StrandMap* StrandService::mapHolding(const std::string& id) {
    for (StrandMap* map : {&registeredStrands, &savedStrands, &templateStrands})
        if (map->count(id)) return map;
    return nullptr;
}

std::vector<std::shared_ptr<AvailableStrand>> StrandService::availableStrands() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The list is a copy made under the lock; later changes to the maps do not affect a caller
    // walking through it.
    std::vector<std::shared_ptr<AvailableStrand>> list;
    for (auto& [id, strand] : registeredStrands) list.push_back(strand);
    for (auto& [id, strand] : savedStrands) list.push_back(strand);
    return list;
}

std::vector<std::shared_ptr<AvailableStrand>> StrandService::availableTemplates() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<std::shared_ptr<AvailableStrand>> list;
    for (auto& [id, strand] : templateStrands) list.push_back(strand);
    return list;
}

bool StrandService::isTemplate(const std::string& id) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // An id that is also registered or saved is not treated as a template, which matches the order
    // in getStrand.
    return !registeredStrands.count(id) && !savedStrands.count(id) && templateStrands.count(id);
}

void StrandService::addStrand(std::shared_ptr<AvailableStrand> strand) {
    if (!strand) return;
    {
        // The scanned record is taken out and the registered one put in under one lock, so no
        // reader finds the file twice or not at all.
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (registeredStrands.count(strand->id)) logFormatted("Reregistering Strand %s", strand->id.c_str());
        // A file that a scan listed and that is now registered is listed under the registered id.
        for (auto it = savedStrands.begin(); it != savedStrands.end();)
            it = samePath(it->second->path, strand->path) ? savedStrands.erase(it) : std::next(it);
        // Replaces an earlier record with the same id; the message above is only a notice.
        registeredStrands[strand->id] = strand;
    }
    subject.notify();
}

void StrandService::addSavedStrand(const std::string& name, const std::string& path, const std::string& imagePath) {
    // Saving to a file that is already listed keeps its id, so whatever refers to the strand by id
    // still finds it. A strand known only from the scan thus becomes registered under the id the
    // scan gave it.
    auto existing = strandAtPath(path);
    addStrand(existing ? std::make_shared<AvailableStrand>(name, path, imagePath, existing->id)
                       : std::make_shared<AvailableStrand>(name, path, imagePath));
}

std::shared_ptr<AvailableStrand> StrandService::strandAtPath(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Registered records come first and templates are not searched, so saving over a template's
    // path yields a new id.
    auto registered = recordOfFile(registeredStrands, path);
    return registered ? registered : recordOfFile(savedStrands, path);
}

// Drops the record only and leaves the files alone; deleteStrand removes those first. An unknown
// id returns before the notification.
void StrandService::removeStrand(const std::string& id) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        StrandMap* map = mapHolding(id);
        if (!map) {
            logFormatted("Tried to remove Strand %s, but it doesn't exist", id.c_str());
            return;
        }
        map->erase(id);
    }
    subject.notify();
}

void StrandService::replaceRecord(const std::shared_ptr<AvailableStrand>& updated) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // If the strand was removed in the meantime, nothing is added back. Anyone still holding the
    // old pointer keeps the old name and path.
    if (StrandMap* map = mapHolding(updated->id)) (*map)[updated->id] = updated;
}

// Returns an empty text on success, otherwise the reason. The file is renamed before the record,
// so a refusal at any step leaves the record as it was.
std::string StrandService::renameStrand(const std::string& id, const std::string& newName) {
    std::shared_ptr<AvailableStrand> strand = getStrand(id);
    if (!strand) {
        logFormatted("Tried to rename Strand %s, but it doesn't exist", id.c_str());
        return "the strand no longer exists";
    }
    auto refuse = [](const std::string& why) {
        logFormatted("Failed to rename Strand file: %s", why.c_str());
        return why;
    };
    // A plain name keeps the result in the strand's own folder; something like "../x" would lead
    // out of it.
    if (!platformfiles::isPlainFileName(newName)) return refuse("\"" + newName + "\" is not a valid strand name");
    if (isTemplate(id)) return refuse("template strands cannot be renamed");

    // The extension is appended, not exchanged, so a dot in the name survives: "/s/Old.json"
    // renamed to "v1.2" becomes "/s/v1.2.json".
    const std::string newPath = (fs::path(strand->path).parent_path() / (newName + ".json")).string();
    std::error_code ec;
    const bool fileExists = fs::exists(strand->path, ec);
    // When the new path already leads to this very file, nothing on disk changes and only the
    // record is updated. Without this test the strand's own file would count as a name already
    // taken.
    const bool sameFile = fileExists && samePath(strand->path, newPath);
    if (!sameFile) {
        // symlink_status looks at the entry itself, so a link whose target is gone also counts as
        // taken; a plain exists would follow it and report the name as free.
        if (fs::exists(fs::symlink_status(newPath, ec)))
            return refuse("a strand named \"" + newName + "\" already exists");
        // A strand whose file is missing can still be renamed; only its record changes then.
        if (fileExists) {
            if (!platformfiles::isInsideFolder(strand->path, AppFolders::strandsFolderPath()))
                return refuse(strand->path + " is not in the strands folder");
            std::string error;
            if (!platformfiles::renameNoReplace(strand->path, newPath, &error)) return refuse(error);
        }
    }
    // The id and the picture's path carry over, so references by id stay valid.
    replaceRecord(std::make_shared<AvailableStrand>(newName, newPath, strand->imagePath, strand->id));
    subject.notify();
    return "";
}

void StrandService::deleteStrand(const std::string& id) {
    std::shared_ptr<AvailableStrand> strand = getStrand(id);
    if (!strand) return;
    if (isTemplate(id)) {
        logFormatted("Template strand %s cannot be deleted", strand->name.c_str());
        return;
    }
    const std::string folder = AppFolders::strandsFolderPath();
    // The picture gets the same checks as the strand file, because its path comes from a document
    // or the configuration and may point anywhere.
    for (const std::string& path : {strand->path, strand->imagePath}) {
        if (path.empty() || !ofFile::doesFileExist(path, false)) continue;
        // Links are resolved first, so a link inside the folder is judged by where it leads, and
        // the resolved file is the one removed.
        auto canonical = platformfiles::canonicalPath(path);
        std::error_code ec;
        if (!canonical || !platformfiles::isInsideFolder(*canonical, folder) || !fs::is_regular_file(*canonical, ec)) {
            logFormatted("Not deleting %s: it is not a file in the strands folder", path.c_str());
            continue;
        }
        // remove returns false without an error when the file has already gone, so only a real
        // error is logged.
        if (!fs::remove(*canonical, ec) && ec)
            logFormatted("Failed to delete %s: %s", path.c_str(), ec.message().c_str());
    }
    // The record goes whatever became of the files; a refused or failed deletion is only logged.
    removeStrand(id);
}

void StrandService::subscribe(std::function<void()> callback) { subject.subscribe(std::move(callback)).release(); }

json StrandService::config() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Null stands for nothing to store, and loadConfig ignores a section of that kind.
    if (registeredStrands.empty()) return nullptr;
    json section = json::object();
    for (auto& [id, strand] : registeredStrands)
        section[id] = {{"name", strand->name}, {"path", strand->path}, {"id", strand->id}, {"imagePath", strand->imagePath}};
    return section;
}

void StrandService::loadConfig(const json& section) {
    // Iterating a JSON object visits its values, so an object keyed by id, as config() writes it,
    // and a plain array of entries go through the same loop. The id inside the entry counts, not
    // the key.
    if (!section.is_object() && !section.is_array()) return;
    for (const json& entry : section) {
        // A missing key or a wrong kind throws out of loadConfig; entries before it stay
        // registered and those after it are not read.
        std::string path = entry.at("path").get<std::string>();
        std::string id = entry.at("id").get<std::string>();
        std::string imagePath = entry.at("imagePath").get<std::string>();
        if (!ofFile::doesFileExist(path)) {
            logFormatted("Strand file %s does not exist", path.c_str());
            // The entry is not registered, so the next section that config() builds no longer has
            // it.
            continue;
        }
        std::string name = entry.at("name").get<std::string>();
        // Earlier versions added a record each time a strand was saved again to its file.
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            auto registered = recordOfFile(registeredStrands, path);
            // The first entry for a file wins and later ones under other ids are dropped. The same
            // id passes and simply replaces its own record.
            if (registered && registered->id != id) {
                logFormatted("Strand file %s is already registered", path.c_str());
                continue;
            }
        }
        addStrand(std::make_shared<AvailableStrand>(name, path, imagePath, id));
    }
}
