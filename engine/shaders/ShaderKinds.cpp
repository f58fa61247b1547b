// The records of the shader kinds: the tables that hold them, the lookup by number, the names
// and catalogue tables read from them, and the factory.
#include "engine/shaders/ShaderKind.h"

#include <algorithm>
#include <atomic>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/shaders/Shader.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "platform/kit/ofLog.h"

// The tables of kinds beside the classes of the kinds written as classes; a new table is one more
// line here and in `builtInTables` below.
std::span<const ShaderKind> audioGraphKinds();
std::span<const ShaderKind> flockingKinds();
std::span<const ShaderKind> fullHouseKinds();
std::span<const ShaderKind> isoFractKinds();
std::span<const ShaderKind> simpleBarsKinds();
std::span<const ShaderKind> simpleShapeKinds();
std::span<const ShaderKind> drawnEffectKinds();
std::span<const ShaderKind> feedbackKinds();
std::span<const ShaderKind> maskKinds();
std::span<const ShaderKind> matchKinds();
std::span<const ShaderKind> mirrorKinds();
std::span<const ShaderKind> mixerKinds();
std::span<const ShaderKind> passKinds();
std::span<const ShaderKind> scrapbookKinds();
std::span<const ShaderKind> windowsKinds();

namespace {

// The numbers that have a name but no kind: "Select Shader" (no shader; the placeholder generator
// of a generator source whose generator is not chosen yet) and one name kept without a kind.
std::span<const ShaderKind> unmadeKinds() {
    // Function-local static storage keeps these records at fixed addresses for the whole process,
    // which the registry needs because it stores pointers to them. Neither record sets className,
    // so isMade() is false for both: shaderTypeName(130) gives "SpiralWhirlpool", yet
    // canMakeShaderOfKind(130) is false.
    static const std::vector<ShaderKind> kinds = {
        {.id = ShaderTypeNone, .name = "Select Shader",
         .source = {.type = 11, .category = "Particles", .generator = SourceGeneratorKind::empty}},
        {.id = 130, .name = "SpiralWhirlpool"},
    };
    return kinds;
}

// Holds functions instead of spans, so a table is asked for its records only when the Registry
// constructor calls it. The order matters when two tables clash: the record met first stays.
std::span<const ShaderKind> (*const builtInTables[])() = {
    unmadeKinds,      generatorKinds,     effectKinds,      audioGraphKinds, flockingKinds, fullHouseKinds,
    isoFractKinds,    simpleBarsKinds,    simpleShapeKinds, drawnEffectKinds, feedbackKinds, maskKinds,
    matchKinds,       mirrorKinds,        mixerKinds,       passKinds,        scrapbookKinds, windowsKinds,
};

// The catalogue's categories in the order the "all" list joins them.
constexpr ShaderCategory CatalogueOrder[] = {ShaderCategory_Basic,  ShaderCategory_Mix,  ShaderCategory_Filter,
                                             ShaderCategory_Transform, ShaderCategory_Mask, ShaderCategory_Glitch};

// Filled before main (the built-in tables on first use, a test's record at its static start) and
// only read afterwards, from any thread.
struct Registry {
    // Points at records owned by their tables or by whoever registered them; nothing is copied.
    std::map<ShaderType, const ShaderKind*> byId;
    // The values of byId by ascending number, kept as a vector so that shaderKinds() can return a
    // reference.
    std::vector<const ShaderKind*> sorted;
    std::atomic<bool> read{false};  // the records were listed (every table read from them starts so)

    // The result of add() is not looked at here: a clashing built-in record is logged and left
    // out, and the rest still load.
    Registry() {
        for (auto table : builtInTables)
            for (const ShaderKind& kind : table()) add(kind);
    }
    // Both checks come before any change, so a refused record leaves byId and sorted as they were.
    bool add(const ShaderKind& kind) {
        if (byId.count(kind.id)) {
            ofLogError("ShaderKinds") << "kind " << kind.id << " (" << kind.name << ") is registered twice";
            return false;
        }
        // Source type 0 is a real type; only negative values mean "no source". A second record
        // with type 11, for example, is refused because "Select Shader" already holds it.
        if (kind.source.type >= 0) {
            for (const auto& [id, other] : byId) {
                if (other->source.type != kind.source.type) continue;
                ofLogError("ShaderKinds") << "source type " << kind.source.type << " is registered twice";
                return false;
            }
        }
        byId.emplace(kind.id, &kind);
        // Rebuilt in full from the ordered map, so a late record lands in its numeric place:
        // adding 80 to 5 and 101 gives 5, 80, 101.
        sorted.clear();
        for (const auto& [id, record] : byId) sorted.push_back(record);
        return true;
    }
};

// Built on the first call, so a record registered during another source file's static
// initialization still finds the built-in tables loaded.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::string ShaderKind::shaderClass() const { return className ? std::string(className) + "Shader" : std::string(); }

std::string ShaderKind::settingsClass() const {
    return className ? std::string(className) + "Settings" : std::string();
}

// Leaves the `read` flag alone, so looking up a single number does not end the time for
// registering.
const ShaderKind* findShaderKind(ShaderType id) {
    const auto& byId = registry().byId;
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

const std::vector<const ShaderKind*>& shaderKinds() {
    Registry& r = registry();
    r.read = true;  // every table read from the records starts here
    return r.sorted;
}

// The tables derived from shaderKinds() are built once and kept, so a record added after that
// would be found by number but be absent from them.
bool registerShaderKind(const ShaderKind& kind) {
    Registry& r = registry();
    if (r.read) {
        ofLogError("ShaderKinds") << "kind " << kind.id << " registered after the records were read";
        return false;
    }
    return r.add(kind);
}

std::string shaderTypeName(int type) {
    const ShaderKind* kind = findShaderKind(type);
    return kind ? kind->name : "Unknown Shader";
}

const std::vector<ShaderCategoryTable>& shaderCategoryTables() {
    static const std::vector<ShaderCategoryTable> tables = [] {
        std::vector<ShaderCategoryTable> result;
        // The result follows CatalogueOrder, not the enum values: Filter is 4 but sits at index 2.
        // Find a table by its `category` field, not by position. A category without kinds still
        // gets an empty table, and ShaderCategory_All gets none.
        for (ShaderCategory category : CatalogueOrder) {
            std::vector<std::pair<double, ShaderType>> members;
            for (const ShaderKind* kind : shaderKinds())
                for (const KindListing& listing : kind->listings)
                    if (listing.category == category) members.emplace_back(listing.order, kind->id);
            // Pairs sort by order, then by number on a tie: (2, 5), (1, 75), (1, 6) become 6, 75,
            // 5.
            std::sort(members.begin(), members.end());
            ShaderCategoryTable table{category, {}};
            for (const auto& member : members) table.types.push_back(member.second);
            result.push_back(std::move(table));
        }
        return result;
    }();
    return tables;
}

// Covers each record with a source type, offered or not, so type 11 resolves to the placeholder
// record although offeredSourceKinds() leaves it out.
const ShaderKind* findSourceKind(int shaderSourceType) {
    static const std::map<int, const ShaderKind*> bySourceType = [] {
        std::map<int, const ShaderKind*> result;
        for (const ShaderKind* kind : shaderKinds())
            if (kind->source.type >= 0) result.emplace(kind->source.type, kind);
        return result;
    }();
    auto it = bySourceType.find(shaderSourceType);
    return it == bySourceType.end() ? nullptr : it->second;
}

const std::vector<const ShaderKind*>& offeredSourceKinds() {
    static const std::vector<const ShaderKind*> offered = [] {
        std::vector<std::pair<double, const ShaderKind*>> entries;
        for (const ShaderKind* kind : shaderKinds()) {
            if (!kind->source.offered) continue;
            // An order of 0 counts as given; only a negative one falls back to the source type. A
            // source of type 20 with order 3.5 is placed between types 3 and 4 that have no order.
            const double order = kind->source.order >= 0 ? kind->source.order : kind->source.type;
            entries.emplace_back(order, kind);
        }
        // Compares the order alone and keeps ties in ascending kind number. Comparing whole pairs
        // would break ties by pointer address, which can differ between runs.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<const ShaderKind*> result;
        for (const auto& entry : entries) result.push_back(entry.second);
        return result;
    }();
    return offered;
}

std::unique_ptr<ShaderSettings> makeSettingsOfKind(const ShaderKind& kind, const std::string& id,
                                                   const nlohmann::json& document, const std::string& name) {
    // A class-based kind may lack a settings maker, since classesOf() sets one only for a settings
    // class other than ShaderSettings; it then gets CatalogueSettings like a table kind.
    if (kind.classes.settings) return kind.classes.settings(kind, id, document, name);
    return std::make_unique<CatalogueSettings>(kind, id, document, name);
}

bool canMakeShaderOfKind(ShaderType type) {
    const ShaderKind* kind = findShaderKind(type);
    return kind && kind->isMade();
}

namespace {

// The part both factory functions share: it builds settings and shader but does not call setup(),
// which lets optional effects postpone it.
std::shared_ptr<Shader> constructShaderOfKind(ShaderType type, const std::string& id, const nlohmann::json& document,
                                              const std::string& settingsName) {
    const ShaderKind* kind = findShaderKind(type);
    if (!kind || !kind->isMade()) return nullptr;
    auto settings = makeSettingsOfKind(*kind, id, document, settingsName.empty() ? kind->settingsName() : settingsName);
    // A shader class takes precedence over a table row. Past this line isMade() guarantees that
    // program.stem is set, which TableShader relies on. release() gives up ownership, so the
    // shader receives a raw pointer that this function no longer deletes.
    if (kind->classes.shader) return kind->classes.shader(*kind, settings.release());
    return std::make_shared<TableShader>(*kind, settings.release());
}

}  // namespace

std::shared_ptr<Shader> makeShaderOfKind(ShaderType type, const std::string& id, const nlohmann::json& document,
                                         const std::string& settingsName) {
    auto shader = constructShaderOfKind(type, id, document, settingsName);
    // Runs only once the shader is fully constructed and held by its shared_ptr.
    if (shader) shader->setup();
    return shader;
}

std::shared_ptr<Shader> makeOptionalEffectOfKind(ShaderType type, const std::string& id,
                                                 const nlohmann::json& document) {
    // The empty name selects the record's own settingsName().
    auto shader = constructShaderOfKind(type, id, document, {});
    if (!shader) return nullptr;
    shader->isOptional = true;
    shader->optionalEnabled = false;
    shader->isSetUp = false;
    return shader;
}
