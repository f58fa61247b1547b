// Every settings kind checked against ExpectedSettingsKinds.txt, a table written down from the
// kinds' descriptions on its own (not the catalogue the engine builds from): names, types,
// defaults, ranges, colours, option names, texts, list and oscillator order, unlisted
// parameters, the settings name, what is registered, and a save/load round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/shaders/settings/FeedbackSettings.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/SettingsFactory.h"

namespace {

// One parameter line of the table as loadExpected parses it and expectRow compares it. The member
// defaults matter: they are what a row without extras expects, namely opaque black, no options, no
// text and a listed parameter that starts at its default.
struct ExpectedRow {
    std::string name;
    ParameterType type = ParameterType::standard;
    float defaultValue = 0, min = 0, max = 1;
    bool oscillator = false;
    std::array<float, 4> rgba{0, 0, 0, 1};
    std::vector<std::string> options;
    std::string text;
    // Tells a row with a value= extra from one without, since a start value of 0 is itself a legal
    // entry and could not serve as the marker.
    bool hasValue = false;
    float value = 0;
    bool unlisted = false;
};

// A bracketed header line of the table together with the rows that follow it up to the next
// header.
struct ExpectedKind {
    std::string className;
    // Only "passed" expects the factory's name on the node; the other two expect ownName.
    // "passed-own" and "own" differ in whether the catalogue reports that the kind takes a name at
    // all.
    std::string naming;  // passed, passed-own, own
    std::string ownName;
    // The tests act on one word here, "create-only": such a kind makes its parameters but lists
    // and registers none of them.
    std::string steps;
    std::vector<std::string> oscillatorOrder;  // empty: the listed order
    std::vector<ExpectedRow> rows;

    // An order written in the table wins. Otherwise the order is that of the rows marked as
    // oscillators, skipping unlisted rows because those are kept out of the node's oscillator list
    // too.
    std::vector<std::string> expectedOscillators() const {
        if (!oscillatorOrder.empty()) return oscillatorOrder;
        std::vector<std::string> names;
        for (const auto& r : rows)
            if (!r.unlisted && r.oscillator) names.push_back(r.name);
        return names;
    }
};

// Strips spaces and tabs only. For a blank string the first search finds nothing, and the empty
// result is chosen before substr could throw on that position.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Empty parts in the middle are kept but a trailing one is not: "a;;b" gives three parts, "a;b;"
// gives two, and an empty input gives none. Column positions in a row therefore stay put when a
// middle cell is blank.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(trim(part));
    return parts;
}

// An unknown word throws from at, so a misspelt type in the table stops the load instead of
// passing as a standard parameter.
ParameterType typeNamed(const std::string& word) {
    static const std::map<std::string, ParameterType> types = {{"standard", ParameterType::standard},
                                                               {"int", ParameterType::int_},
                                                               {"bool", ParameterType::bool_},
                                                               {"color", ParameterType::color},
                                                               {"text", ParameterType::text}};
    return types.at(word);
}

// Reads the table in one pass. A header line opens a new kind, and oscillator and parameter lines
// are added to the kind opened last, so a header has to come before them.
std::vector<ExpectedKind> loadExpected() {
    std::ifstream file(VELORAN_SOURCE_DIR "/tests/engine/shaders/settings/ExpectedSettingsKinds.txt");
    // A function that returns a value cannot use the ASSERT macros, so a file that does not open
    // is recorded as a failure and the result is an empty table.
    EXPECT_TRUE(file.good());
    std::vector<ExpectedKind> kinds;
    std::string line;
    while (std::getline(file, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            ExpectedKind kind;
            auto close = line.find(']');
            // Example: "[Abc] passed-own:My Name full" gives className "Abc", steps "full", naming
            // "passed-own" and ownName "My Name". Cutting the rest at its last space is what lets
            // an own name contain spaces; steps therefore has to be a single word.
            kind.className = line.substr(1, close - 1);
            std::string rest = trim(line.substr(close + 1));
            auto lastSpace = rest.rfind(' ');
            kind.steps = rest.substr(lastSpace + 1);
            std::string naming = rest.substr(0, lastSpace);
            auto colon = naming.find(':');
            // Without a colon the count is npos, so the whole word is taken as the naming and
            // ownName stays empty.
            kind.naming = naming.substr(0, colon);
            if (colon != std::string::npos) kind.ownName = naming.substr(colon + 1);
            kinds.push_back(kind);
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The 12 below is the length of the prefix with its colon and has to change along
        // with it, as do the lengths used for the extras.
        if (line.rfind("oscillators:", 0) == 0) {
            kinds.back().oscillatorOrder = split(line.substr(12), ';');
            continue;
        }
        // The first six cells are fixed: name, type, default, min, max and the oscillator mark.
        // For example "Speed | standard | 1 | 0 | 5 | osc | value=2" has one extra. A row that is
        // too short throws from at.
        auto cells = split(line, '|');
        ExpectedRow row;
        row.name = cells.at(0);
        row.type = typeNamed(cells.at(1));
        row.defaultValue = std::stof(cells.at(2));
        row.min = std::stof(cells.at(3));
        row.max = std::stof(cells.at(4));
        // Any other word in this cell means no oscillator; it is not reported as a mistake.
        row.oscillator = cells.at(5) == "osc";
        for (size_t i = 6; i < cells.size(); ++i) {
            const std::string& extra = cells[i];
            if (extra == "unlisted") {
                row.unlisted = true;
            } else if (extra.rfind("rgba=", 0) == 0) {
                auto c = split(extra.substr(5), ',');
                // Four components are required, alpha included; a shorter list throws.
                for (size_t k = 0; k < 4; ++k) row.rgba[k] = std::stof(c.at(k));
            } else if (extra.rfind("options=", 0) == 0) {
                row.options = split(extra.substr(8), ';');
            } else if (extra.rfind("text=", 0) == 0) {
                // The text has already been trimmed with its cell and cannot contain the cell
                // separator, so neither outer blanks nor a bar can be expected of a parameter's
                // text.
                row.text = extra.substr(5);
            } else if (extra.rfind("value=", 0) == 0) {
                row.hasValue = true;
                row.value = std::stof(extra.substr(6));
            } else {
                // The failure is not fatal and parsing goes on. Because the table is kept after
                // the first load, it is charged to whichever test asked for the table first.
                ADD_FAILURE() << "unknown extra " << extra;
            }
        }
        kinds.back().rows.push_back(row);
    }
    return kinds;
}

// Parsed on the first call, so while a test is running and failures in the loader have a test to
// belong to. If the loader throws, the static stays uninitialised and the next call tries again.
const std::vector<ExpectedKind>& expectedKinds() {
    static const std::vector<ExpectedKind> kinds = loadExpected();
    return kinds;
}

// Differs from the class name on purpose of the comparison: a node that ignores the passed name,
// or uses its class name instead, can be told apart.
std::string displayNameFor(const ExpectedKind& kind) { return "Display " + kind.className; }

std::unique_ptr<ShaderSettings> makeKind(const ExpectedKind& kind, const std::string& id,
                                         const nlohmann::json& document) {
    // A kind the factory does not know yields null, which the callers assert on, so a missing kind
    // is reported by name rather than crashing the run.
    auto maker = findShaderSettingsMaker(kind.className);
    if (!maker) return nullptr;
    return maker(id, document, displayNameFor(kind));
}

// An unlisted parameter is reachable through the catalogue's lookup, or for the hand-written
// Feedback kind through its member.
std::shared_ptr<Parameter> unlistedParameter(ShaderSettings& settings, const std::string& name) {
    if (auto* table = dynamic_cast<CatalogueSettings*>(&settings)) return table->tableParameter(name);
    // Any other name or class falls through to null, so a new hand-written kind with unlisted
    // parameters needs a branch here before its rows can be checked.
    if (auto* feedback = dynamic_cast<FeedbackSettings*>(&settings); feedback && name == "Position Dropdown")
        return feedback->positionDropdown;
    return nullptr;
}

// Compares one parameter of a new node with its row. Floats are compared exactly, so a number in
// the table has to parse to the very same float as the one the kind uses.
void expectRow(const Parameter& p, const ExpectedRow& row, const std::string& where) {
    SCOPED_TRACE(where + " / " + row.name);
    EXPECT_EQ(p.name, row.name);
    EXPECT_EQ(p.type, row.type);
    EXPECT_EQ(p.defaultValue, row.defaultValue);
    EXPECT_EQ(p.min, row.min);
    EXPECT_EQ(p.max, row.max);
    // A few parameters may start away from their default; for these the default is still checked
    // above, and the start value is checked separately.
    const float start = row.hasValue ? row.value : row.defaultValue;
    EXPECT_EQ(p.value.load(), start);
    // The integer and boolean forms have to agree with the float from the start. A start of 2.7
    // expects 2 and true, and 0.5 expects 0 and true, so the boolean follows the float and not the
    // truncated integer.
    EXPECT_EQ(p.intValue.load(), static_cast<int>(std::trunc(start)));
    EXPECT_EQ(p.boolValue.load(), start != 0.0f);
    // Colour, options and text are compared whatever the type, so a plain number parameter also
    // has to carry the untouched defaults of the row.
    EXPECT_EQ(p.getColor(), row.rgba);
    EXPECT_EQ(p.getOptions(), row.options);
    EXPECT_EQ(p.getStringValue(), row.text);
    EXPECT_FALSE(p.hiddenFromNode);
}

// Gives every listed parameter a state different from a new node's.
void changeEverything(ShaderSettings& settings) {
    int n = 0;
    for (const auto& p : settings.parameters) {
        ++n;
        // The share of the range moves the value, and the running number separates parameters with
        // equal ranges: over 0 to 1 the first gets 0.38 and the third 0.40. Two values swapped
        // while loading would therefore show up.
        p->setValue(p->min + (p->max - p->min) * 0.37f + 0.01f * static_cast<float>(n));
        if (p->type == ParameterType::color) p->setColor({0.25f, 0.5f, 0.75f, 0.5f});
        if (p->type == ParameterType::text) p->setStringValue("changed " + std::to_string(n));
    }
    for (const auto& o : settings.oscillators) {
        // Oscillators that are off are not written to a saved node, so they must be switched on
        // for the round trip to cover them.
        o->enabled->setValue(1.0f);
        // Only waveform oscillators have this frequency; for another kind the cast gives null and
        // just the switch is changed.
        if (auto* wave = dynamic_cast<WaveformOscillator*>(o.get())) wave->frequency->setValue(2.5f);
    }
}

// Both services are shared by the whole process and outlive the node, so its entries have to be
// taken out by hand. Oscillators are removed through the parameters because they are registered by
// parameter.
void forget(ShaderSettings& settings) {
    ParameterService::getInstance()->removeParameters(settings.parameters);
    OscillationService::getInstance()->removeOscillators(settings.parameters);
}

}  // namespace

// Comparing the two sets fails in both directions: for a kind the table lacks and for one the
// factory lacks. The base class name must not be makeable either.
TEST(SettingsCatalogueTest, FactoryKnowsExactlyTheExpectedKinds) {
    std::set<std::string> expected, known;
    for (const auto& kind : expectedKinds()) expected.insert(kind.className);
    for (const auto& kind : shaderSettingsKinds()) known.insert(std::string(kind.className));
    EXPECT_EQ(known, expected);
    EXPECT_EQ(findShaderSettingsMaker("NoSuchSettings"), nullptr);
    EXPECT_EQ(findShaderSettingsMaker("ShaderSettings"), nullptr);
}

TEST(SettingsCatalogueTest, NewNodeOfEveryKindMatchesItsDescription) {
    auto* parameterService = ParameterService::getInstance();
    auto* oscillationService = OscillationService::getInstance();
    for (const auto& kind : expectedKinds()) {
        SCOPED_TRACE(kind.className);
        // A plain number stands in for "no saved document", which leaves the node in its initial
        // state.
        auto settings = makeKind(kind, "node-" + kind.className, nlohmann::json(0));
        ASSERT_TRUE(settings);

        // Naming: the factory's name, or the kind's own whatever the factory passes.
        EXPECT_EQ(settings->name, kind.naming == "passed" ? displayNameFor(kind) : kind.ownName);
        auto info = std::find_if(shaderSettingsKinds().begin(), shaderSettingsKinds().end(),
                                 [&](const auto& k) { return k.className == kind.className; });
        // A "passed-own" kind still counts as taking a name, although the check above shows it
        // keeps its own.
        EXPECT_EQ(info->takesName, kind.naming != "own");
        EXPECT_EQ(settings->shaderId, "node-" + kind.className);

        // The canvas position: hidden, 0 in 0..10000, never listed.
        EXPECT_EQ(settings->x->name, "x");
        EXPECT_EQ(settings->y->name, "y");
        EXPECT_TRUE(settings->x->hiddenFromNode && settings->y->hiddenFromNode);
        EXPECT_EQ(settings->x->max, 10000.0f);
        EXPECT_EQ(settings->y->min, 0.0f);

        // Listed parameters in order; unlisted ones made but kept out of both lists.
        std::vector<const ExpectedRow*> listed;
        // The pointers refer into the table, which is kept for the whole run and not modified
        // after loading.
        for (const auto& row : kind.rows) {
            if (!row.unlisted) listed.push_back(&row);
        }
        if (kind.steps == "create-only") {
            EXPECT_TRUE(settings->parameters.empty());
            EXPECT_TRUE(settings->oscillators.empty());
        } else {
            // Has to stop the test on a mismatch, since the loop below indexes the node's list by
            // the table's size.
            ASSERT_EQ(settings->parameters.size(), listed.size());
            for (size_t i = 0; i < listed.size(); ++i) expectRow(*settings->parameters[i], *listed[i], "listed");
        }
        for (const auto& row : kind.rows) {
            // For ordinary kinds only the unlisted rows go on from here. For a create-only kind
            // every row does, because its listed rows are absent from the node's lists as well.
            if (!row.unlisted && kind.steps != "create-only") continue;
            auto p = unlistedParameter(*settings, row.name);
            ASSERT_TRUE(p) << row.name;
            expectRow(*p, row, "unlisted");
            // An unlisted parameter exists but can be found neither by name on the node nor by id
            // in the service.
            EXPECT_EQ(settings->findParameter(row.name), nullptr);
            EXPECT_EQ(parameterService->getParameter(p->paramId), nullptr);
        }

        // Oscillators: in their order, each driving the listed parameter of its name, disabled.
        if (kind.steps != "create-only") {
            auto names = kind.expectedOscillators();
            ASSERT_EQ(settings->oscillators.size(), names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                const auto& o = settings->oscillators[i];
                EXPECT_EQ(o->parameter->name, names[i]);
                // Compares the objects, not just the names: an oscillator driving a separate
                // parameter of the same name would pass the line above and fail here.
                EXPECT_EQ(o->parameter, settings->findParameter(names[i]));
                EXPECT_EQ(o->kind(), OscillatorKind::waveform);
                EXPECT_FALSE(o->enabled->boolValue.load());
            }
        }

        // Registered: every listed parameter under its id with this node's name and id, every
        // listed oscillator under its parameter's id.
        for (const auto& p : settings->parameters) {
            EXPECT_EQ(parameterService->getParameter(p->paramId), p) << p->name;
            EXPECT_EQ(p->settingsName, settings->name);
            EXPECT_EQ(p->settingsId, settings->id);
        }
        for (const auto& o : settings->oscillators) EXPECT_EQ(oscillationService->getOscillator(o->parameter), o);

        // A new node saves its listed parameters only, and no oscillator (all are off).
        auto saved = settings->serialize();
        // The section is keyed by name, so equal sizes also require the listed names of a kind to
        // be distinct.
        EXPECT_EQ(saved["param"].size(), settings->parameters.size());
        EXPECT_TRUE(saved["osc"].empty());
        forget(*settings);
    }
}

// Saves a changed node, destroys it and loads the document into a new one. The original's entries
// must be gone first, as its ids are part of the comparison and an id held by a live parameter is
// not handed over.
TEST(SettingsCatalogueTest, SavedNodeOfEveryKindLoadsBackTheSameState) {
    for (const auto& kind : expectedKinds()) {
        SCOPED_TRACE(kind.className);
        auto original = makeKind(kind, "saved-" + kind.className, nlohmann::json(0));
        ASSERT_TRUE(original);
        changeEverything(*original);
        const nlohmann::json document = original->serialize();
        // Snapshots are taken per parameter because the original no longer exists when the
        // comparison is made.
        std::vector<nlohmann::json> before;
        for (const auto& p : original->parameters) before.push_back(p->serialize());
        std::vector<nlohmann::json> oscillatorsBefore;
        for (const auto& o : original->oscillators) oscillatorsBefore.push_back(o->serialize());
        // The saved node is gone (the graph drops a removed node's ids) before it is loaded again.
        forget(*original);
        original.reset();

        // As the graph loads a node: construct it from its entry, then apply the entry again.
        auto loaded = makeKind(kind, "saved-" + kind.className, document);
        ASSERT_TRUE(loaded);
        loaded->deserialize(document);
        // Guards the indexing below. For create-only kinds both sides are empty and the loops do
        // nothing.
        ASSERT_EQ(loaded->parameters.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(loaded->parameters[i]->serialize(), before[i]) << loaded->parameters[i]->name;
            EXPECT_EQ(ParameterService::getInstance()->getParameter(loaded->parameters[i]->paramId),
                      loaded->parameters[i]);
        }
        ASSERT_EQ(loaded->oscillators.size(), oscillatorsBefore.size());
        for (size_t i = 0; i < oscillatorsBefore.size(); ++i) {
            EXPECT_TRUE(loaded->oscillators[i]->enabled->boolValue.load());
            EXPECT_EQ(loaded->oscillators[i]->serialize(), oscillatorsBefore[i]);
        }
        // The comparison of whole documents also catches entries that loading added or dropped,
        // which the loops by index would not name.
        EXPECT_EQ(loaded->serialize(), document);
        forget(*loaded);
    }
}
