// The graph service: the catalogue and factory tables, the configuration sections, connection
// loading, strands, copy and paste, the undo history and the faults mended in them.
#include <cxxabi.h>

#include <algorithm>
#include <functional>
#include <set>
#include <typeinfo>

#include "engine/graph/GraphCommands.h"
#include "engine/sources/VideoSource.h"
#include "engine/graph/Strand.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/effects/FeedbackShader.h"
#include "engine/shaders/generators/IsoFractShader.h"
#include "tests/engine/graph/GraphTestSupport.h"

using namespace graphtest;

namespace {

// A number inside the type range that names no kind ("Unknown Shader" in the name table).
constexpr ShaderType TypeWithoutKind = 51;

// Gives the readable class name of the object's dynamic type, so a shader held through the base
// class reports its derived class. If demangling fails, the raw type name is returned.
std::string className(const Shader& shader) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(shader).name(), nullptr, nullptr, &status);
    std::string result = status == 0 ? name : typeid(shader).name();
    // The demangler allocates its result with malloc and leaves it to the caller. On failure the
    // pointer is null, which free accepts.
    std::free(name);
    return result;
}

// Reduces catalogue entries to their type numbers, so that a whole category can be compared in one
// expectation.
std::vector<int> types(const std::vector<std::shared_ptr<AvailableShader>>& list) {
    std::vector<int> result;
    for (const auto& entry : list) result.push_back(entry->shaderType);
    return result;
}

}  // namespace

// The bridge names every kind the factory makes, each with the number, display name and class the
// engine has for it.
TEST(ShaderCatalogueTest, TheBridgesKindNamesAreTheEnginesKinds) {
    struct Named {
        const char* name;
        int value;
        const char* display;
    };
// Turns each row of the bridge's list into a Named entry; #name makes a string of the constant's
// name, which the loop below compares with the class name.
#define VLR_ROW(name, value, display) {#name, value, display},
    const Named named[] = {VLR_SHADER_TYPES(VLR_ROW)};
#undef VLR_ROW
    std::set<int> listed;
    for (const Named& kind : named) {
        SCOPED_TRACE(kind.name);
        // insert reports false for a number already present, so two rows with the same type fail
        // here.
        EXPECT_TRUE(listed.insert(kind.value).second) << "listed twice";
        EXPECT_EQ(shaderTypeName(kind.value), kind.display);
        // The none entry has a number and a display name but no class, so the checks on the
        // factory record do not apply to it.
        if (kind.value == ShaderTypeNone) continue;
        const ShaderKind* record = findShaderKind(kind.value);
        ASSERT_TRUE(record && record->isMade());
        std::string shaderClass = record->shaderClass(), constant;
        // Cuts the ending Shader off the class name. DoubleBlurShader becomes DoubleBlur and then
        // DOUBLEBLUR, which a constant written DOUBLE_BLUR matches once its underscores are
        // dropped. A new class has to follow this naming to pass.
        shaderClass.resize(shaderClass.size() - std::string("Shader").size());
        for (const char* c = kind.name; *c; ++c)
            if (*c != '_') constant += *c;
        std::transform(shaderClass.begin(), shaderClass.end(), shaderClass.begin(), ::toupper);
        EXPECT_EQ(constant, shaderClass);
    }
    // Every kind the factory makes, and only those: the bridge's list is the records' list.
    std::set<int> made;
    for (const ShaderKind* record : shaderKinds())
        if (record->isMade()) made.insert(record->id);
    // The none entry is listed by the bridge but not made by the factory, so it is taken out
    // before the two sets are compared.
    listed.erase(ShaderTypeNone);
    EXPECT_EQ(listed, made);
    // The count is one past the last record's number, not the number of kinds, because numbers
    // such as 51 lie in the range without a kind.
    EXPECT_EQ(VLR_SHADER_TYPE_COUNT, shaderKinds().back()->id + 1);
}

TEST(ShaderCatalogueTest, NamesAndCategoryLists) {
    EXPECT_EQ(shaderTypeName(0), "Select Shader");
    EXPECT_EQ(shaderTypeName(184), "Unknown Shader");
    EXPECT_EQ(shaderTypeName(-1), "Unknown Shader");
    EXPECT_EQ(shaderTypeName(TypeWithoutKind), "Unknown Shader");
    // Having a name does not mean that a type can be built: the factory test below lists 130 among
    // the numbers that make nothing.
    EXPECT_EQ(shaderTypeName(130), "SpiralWhirlpool");
    // Two types share one display name, so a name cannot serve as a key for finding a type.
    EXPECT_EQ(shaderTypeName(18), shaderTypeName(20));
    EXPECT_EQ(shaderTypeName(ShaderTypeIsoFract), "Isofractal");
    EXPECT_EQ(shaderTypeName(183), "RisoColumns");

    const auto& lists = ShaderChainerService::getInstance()->availableShaders;
    // The sum of the six categories: 11 + 13 + 25 + 16 + 6 + 8 = 79. Adding an entry to a category
    // changes its own count, this one and the positions checked below.
    EXPECT_EQ(lists[ShaderCategory_All].size(), 79u);
    EXPECT_EQ(lists[ShaderCategory_Basic].size(), 11u);
    EXPECT_EQ(lists[ShaderCategory_Mix].size(), 13u);
    EXPECT_EQ(lists[ShaderCategory_Transform].size(), 16u);
    EXPECT_EQ(lists[ShaderCategory_Filter].size(), 25u);
    EXPECT_EQ(lists[ShaderCategory_Mask].size(), 6u);
    EXPECT_EQ(lists[ShaderCategory_Glitch].size(), 8u);
    const auto& all = lists[ShaderCategory_All];
    // Type 4 is listed twice. The filter list begins at index 24, so this is its seventh entry;
    // index 71 is the first glitch entry.
    EXPECT_EQ(all[30]->shaderType, 4);  // positions 31 and 72, counting from 1
    EXPECT_EQ(all[71]->shaderType, 4);
    EXPECT_EQ(all[71]->name, "Glitch");
    // The two listings are separate entries, not one object shared by both categories.
    EXPECT_NE(all[30], all[71]);
    EXPECT_EQ(lists[ShaderCategory_Transform].front()->shaderType, 62);
    EXPECT_EQ(lists[ShaderCategory_Transform].back()->shaderType, 159);
    EXPECT_EQ(lists[ShaderCategory_Basic].front()->name, "HSB");
    EXPECT_EQ(types(lists[ShaderCategory_Mask]), (std::vector<int>{40, 63, 41, 45, 181, 182}));
    // The all list joins basic, mix, filter, transform, mask, glitch and shares their entries.
    EXPECT_EQ(all[11], lists[ShaderCategory_Mix][0]);
    EXPECT_EQ(all[24], lists[ShaderCategory_Filter][0]);
    EXPECT_EQ(all[49], lists[ShaderCategory_Transform][0]);
    for (const auto& entry : all) EXPECT_TRUE(findShaderKind(entry->shaderType)->isMade());
}

using ShaderFactoryTest = GraphTest;

TEST_F(ShaderFactoryTest, EveryTypeMakesItsOwnKindOrNothing) {
    // Numbers within 0 to 183 for which the factory makes nothing; a number that gains a kind has
    // to leave this set.
    const std::set<int> withoutKind = {0, 51, 65, 70, 130, 145};
    auto* parameters = ParameterService::getInstance();
    int built = 0;
    // Runs one step past both ends of the range, so the refusal of -1 and 184 is covered along
    // with the gaps.
    for (int type = -1; type <= 184; ++type) {
        const ShaderKind* record = findShaderKind(type);
        // Building a shader registers its parameters, so an unchanged count shows that a refused
        // type left nothing behind.
        const size_t before = parameters->parameters.size();
        auto shader = chainer().makeShader(type, "factory-node", 0);
        if (type < 0 || type > 183 || withoutKind.count(type)) {
            EXPECT_FALSE(shader) << type;
            EXPECT_EQ(parameters->parameters.size(), before) << type;
            // A number without a kind may have a record or none at all; if there is one, it must
            // say that it is not made.
            if (record) {
                EXPECT_FALSE(record->isMade()) << type;
            }
            continue;
        }
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->isMade()) << type;
        // A kind is made by its classes or, for a kind that is a table row, as a TableShader.
        ASSERT_TRUE(shader) << type;
        ++built;
        EXPECT_EQ(shader->type(), type);
        // Records with a class of their own must yield that class, while table rows share
        // TableShader and are told apart by their type number.
        EXPECT_EQ(className(*shader), record->classes.shader ? record->shaderClass() : "TableShader") << type;
        EXPECT_EQ(shader->id(), "factory-node");
        EXPECT_EQ(shader->shaderSettings->name, record->settingsName());
        // Kinds drawn on the processor need no program.
        EXPECT_TRUE(shader->shader.isLoaded() || shader->drawsWithoutProgram()) << type;
        // The shaders are built directly and all use the same id, so their oscillators and
        // parameters are unregistered by hand before the next type is made.
        OscillationService::getInstance()->removeOscillators(shader->shaderSettings->parameters);
        parameters->removeParameters(shader->shaderSettings->parameters);
    }
    EXPECT_GE(built, 2);
    EXPECT_EQ(findShaderKind(2)->shaderClass(), "BlurShader");
    EXPECT_EQ(findShaderKind(101)->shaderClass(), "DoubleBlurShader");
    EXPECT_EQ(findShaderKind(41)->settingsClass(), "LumaMaskMakerSettings");
    EXPECT_EQ(findShaderKind(73)->settingsName(), "ColorStepper");
}

TEST_F(ShaderFactoryTest, UnknownTypeAddsNothingAndSavesNothing) {
    // The capture has to exist before the calls, because the refusal is reported on standard
    // output.
    StdoutCapture out;
    EXPECT_FALSE(chainer().addShaderByType(TypeWithoutKind));
    EXPECT_FALSE(chainer().addShaderByType(184));
    EXPECT_TRUE(chainer().shaders.empty());
    EXPECT_NE(out.text().find("Tried to add a null Shader"), std::string::npos);
}

using GraphSectionsTest = GraphTest;

TEST_F(GraphSectionsTest, EmptyGraphWritesNullSections) {
    // An empty graph writes null, not an empty object, so readers of these sections must accept
    // null.
    EXPECT_TRUE(chainer().config().is_null());
    EXPECT_TRUE(chainer().connectionsConfig().is_null());
    EXPECT_TRUE(chainer().allConnections().empty());
}

TEST_F(GraphSectionsTest, SaveAndLoadRestoresNodesAndCablesUnderNewConnectionIds) {
    auto source = addSource();
    auto feedback = chainer().addShaderByType(ShaderTypeFeedback);
    auto iso = chainer().addShaderByType(ShaderTypeIsoFract);
    auto isoSettings = std::static_pointer_cast<IsoFractSettings>(iso->shaderSettings);
    // 3.25, like 120.5 below, has an exact binary form, so it survives the trip through JSON
    // without rounding.
    isoSettings->alpha->setValue(3.25f);
    iso->shaderSettings->x->setValue(120.5f);
    iso->shaderSettings->y->setValue(-40.0f);
    connect(source, feedback);
    auto cable = connect(feedback, iso);
    EXPECT_EQ(iso->shaderSettings->selector->intValue, ShaderTypeIsoFract);

    // Both sections are taken while the graph is still whole; after the clear they are the only
    // source for the reload.
    const auto shadersSection = chainer().config();
    const auto connectionsSection = chainer().connectionsConfig();
    ASSERT_TRUE(shadersSection.is_object());
    EXPECT_EQ(shadersSection[iso->id()]["shaderType"], ShaderTypeIsoFract);
    EXPECT_EQ(shadersSection[iso->id()]["x"], 120.5);
    EXPECT_EQ(connectionsSection[cable->id]["id"], cable->id);

    const std::string isoId = iso->id();
    chainer().clear();
    // The test's own pointer is dropped as well, so the node looked up later has to be one the
    // loader built.
    iso.reset();
    auto ids = chainer().loadShaders(shadersSection);
    // Nodes are loaded first because a cable names its ends by id and needs both to exist.
    chainer().loadConnections(connectionsSection);
    EXPECT_EQ(ids.size(), 2u);
    auto loaded = chainer().shaderForId(isoId);
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<IsoFractSettings>(loaded->shaderSettings)->alpha->value, 3.25f);
    EXPECT_FLOAT_EQ(loaded->shaderSettings->x->value, 120.5f);
    // Both cables return, the one from the video source included, so clearing the shaders left
    // that source in place to be found by its id.
    ASSERT_EQ(chainer().connections.size(), 2u);
    ASSERT_TRUE(loaded->inputs.count(0));
    EXPECT_EQ(loaded->inputs[0]->start->id(), feedback->id());
    // Saved connection ids are not taken over. Code that holds one from before a load cannot use
    // it to find the cable afterwards.
    EXPECT_NE(loaded->inputs[0]->id, cable->id);
}

TEST_F(GraphSectionsTest, LoadShadersInKeyOrderSkippingUnknownTypes) {
    nlohmann::json section = {{"b", {{"shaderType", ShaderTypeFeedback}}},
                                  {"a", {{"shaderType", ShaderTypeFeedback}, {"x", 100}}},
                                  {"c", {{"shaderType", TypeWithoutKind}}}};
    StdoutCapture out;
    auto ids = chainer().loadShaders(section);
    // The section was written with b first, but the JSON object keeps its keys sorted, so a is
    // loaded before b. The type without a kind adds no id.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    // The skipped node is named in the log with its type.
    EXPECT_NE(out.text().find("Shader c has the type 51, which this version cannot build"), std::string::npos)
        << out.text();
    EXPECT_FLOAT_EQ(chainer().shaderForId("a")->shaderSettings->x->value, 0.0f);  // "y" missing: not set
}

TEST_F(GraphSectionsTest, ConnectionLoadingRetriesOnceAndReportsWhatIsMissing) {
    auto a = chainer().addShaderByType(ShaderTypeFeedback);
    auto b = chainer().addShaderByType(ShaderTypeFeedback);
    nlohmann::json section = nlohmann::json::array({
        {{"type", 0}, {"start", a->id()}, {"end", b->id()}, {"inputSlot", 0}, {"outputSlot", 0}},
        {{"type", 0}, {"start", a->id()}, {"end", "gone"}, {"inputSlot", 1}, {"outputSlot", 0}},
        {{"type", 2}, {"start", a->id()}, {"end", b->id()}, {"inputSlot", 1}, {"outputSlot", 0}},
    });
    StdoutCapture out;
    chainer().loadConnections(section);
    const std::string text = out.text();
    // The first entry connects at once; the second and third fail, are tried once more and then
    // reported.
    EXPECT_NE(text.find("Retrying 2 failed connections..."), std::string::npos) << text;
    EXPECT_NE(text.find("WARNING: 2 connections failed to load:"), std::string::npos);
    EXPECT_NE(text.find("  - " + a->id() + " -> gone (start: exists, end: MISSING)"), std::string::npos);
    // The same id exists for type 0 and is missing for type 2, so an entry's type decides where
    // its start is looked up.
    EXPECT_NE(text.find("  - " + a->id() + " -> " + b->id() + " (start: MISSING, end: exists)"), std::string::npos);
    EXPECT_EQ(chainer().connections.size(), 1u);

    chainer().clear();
    auto c = chainer().addShaderByType(ShaderTypeFeedback);
    // Here the section is an object keyed by id, where the one above was an array; the loader
    // takes both forms. The entry also connects a node to itself.
    nlohmann::json fine = {{"x", {{"type", 0}, {"start", c->id()}, {"end", c->id()}, {"inputSlot", 0}, {"outputSlot", 0}}}};
    StdoutCapture quiet;
    chainer().loadConnections(fine);
    EXPECT_EQ(quiet.text().find("Retrying"), std::string::npos);
}

TEST_F(GraphSectionsTest, MalformedEntriesAreSkippedAndTheRestLoads) {
    auto a = chainer().addShaderByType(ShaderTypeFeedback);
    auto b = chainer().addShaderByType(ShaderTypeFeedback);
    nlohmann::json connections = nlohmann::json::array({
        {{"type", 0}, {"start", a->id()}, {"end", b->id()}, {"inputSlot", 0}},  // no "outputSlot"
        "not an entry",
        {{"type", "0"}, {"start", a->id()}, {"end", b->id()}, {"inputSlot", 0}, {"outputSlot", 0}},
        {{"type", 0}, {"start", a->id()}, {"end", b->id()}, {"inputSlot", 0}, {"outputSlot", 0}},
    });
    StdoutCapture out;
    EXPECT_NO_THROW(chainer().loadConnections(connections));
    // Only the last entry is whole. The others lack a field, are not an object, or give the type
    // as text, and each is passed over without stopping the loop.
    EXPECT_EQ(chainer().connections.size(), 1u);
    EXPECT_TRUE(b->inputs.count(0));

    // The faults sit at different depths: a type given as text, an entry that is a number, and
    // wrong values inside nested parts. Whether k3 and k4 load is left open; k1 and k2 must not,
    // and k5 must.
    nlohmann::json shaders = {
        {"k1", {{"shaderType", "seven"}}},
        {"k2", 42},
        {"k3",
         {{"shaderType", ShaderTypeIsoFract}, {"optionalShaders", nlohmann::json::array({{{"enabled", "yes"}}})}}},
        {"k4",
         {{"shaderType", ShaderTypeIsoFract},
          {"param", {{"alpha", {{"value", "high"}}}}},
          {"osc", nlohmann::json::object()}}},
        {"k5", {{"shaderType", ShaderTypeIsoFract}}},
    };
    // Declared before the check because the macro runs its statement in a scope of its own, and
    // the ids are needed after it.
    std::vector<std::string> ids;
    EXPECT_NO_THROW(ids = chainer().loadShaders(shaders));
    EXPECT_TRUE(std::count(ids.begin(), ids.end(), "k5"));
    EXPECT_TRUE(chainer().shaderForId("k5"));
    EXPECT_FALSE(chainer().shaderForId("k1"));
    EXPECT_FALSE(chainer().shaderForId("k2"));
    EXPECT_NE(out.text().find("Skipping malformed"), std::string::npos);
}

TEST_F(GraphSectionsTest, LoadingAStrandWhoseIdsAreLiveGivesFreshIds) {
    auto source = addSource();
    auto a = chainer().addShaderByType(ShaderTypeFeedback);
    auto b = chainer().addShaderByType(ShaderTypeIsoFract);
    connect(source, a);
    connect(a, b);
    // The sections describe nodes that stay in the graph, so loading them brings in two ids that
    // are already taken.
    const auto shaders = chainer().config();
    const auto connections = chainer().connectionsConfig();

    auto ids = chainer().loadShaders(shaders);
    chainer().loadConnections(connections);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(chainer().shaders.size(), 4u);
    EXPECT_EQ(chainer().shaderForId(a->id()), a);  // the live nodes keep their ids and objects
    EXPECT_EQ(chainer().shaderForId(b->id()), b);
    std::set<std::string> paramIds;
    // Parameter ids must differ across all four nodes; a copy that kept its original's ids would
    // collide on insertion here.
    for (const auto& [id, shader] : chainer().shaders)
        for (const auto& p : shader->shaderSettings->parameters) EXPECT_TRUE(paramIds.insert(p->paramId).second);

    std::shared_ptr<Shader> aCopy, bCopy;
    for (const auto& id : ids) {
        EXPECT_NE(id, a->id());
        EXPECT_NE(id, b->id());
        auto shader = chainer().shaderForId(id);
        (shader->type() == ShaderTypeFeedback ? aCopy : bCopy) = shader;
    }
    ASSERT_TRUE(aCopy && bCopy);
    // The copies are cabled to each other, and the outside source feeds both heads.
    ASSERT_TRUE(bCopy->inputs.count(0));
    EXPECT_EQ(bCopy->inputs[0]->start, aCopy);
    ASSERT_TRUE(aCopy->inputs.count(0));
    // The source is not part of the loaded section, so its saved id still leads to the live
    // object, while ids of loaded nodes are led to their copies.
    EXPECT_EQ(aCopy->inputs[0]->start, source);
    // The original cable stays, so loading has not taken over the inputs of the live nodes.
    EXPECT_EQ(b->inputs[0]->start, a);
}

TEST_F(GraphSectionsTest, ReplaceMovesCablesAndAnUnbuildableTypeLeavesTheNode) {
    auto source = addSource();
    auto a = chainer().addShaderByType(ShaderTypeFeedback);
    auto after = addProbe();
    connect(source, a);
    connect(a, after);

    // The new node has to be built before the old one is touched: with a type that cannot be
    // built, the old node keeps its id and both cables.
    EXPECT_FALSE(chainer().replaceShader(a, 51));
    EXPECT_EQ(chainer().shaderForId(a->id()), a);
    EXPECT_EQ(a->inputs.size(), 1u);
    EXPECT_EQ(a->outputs[0].size(), 1u);

    auto b = chainer().replaceShader(a, ShaderTypeIsoFract);
    ASSERT_TRUE(b);
    // The replacement has an id of its own, so an id saved before the call no longer finds a node.
    EXPECT_NE(b->id(), a->id());
    EXPECT_FALSE(chainer().shaderForId(a->id()));
    EXPECT_EQ(b->inputs[0]->start, source);
    EXPECT_EQ(after->inputs[0]->start, b);
    // The test still holds the old node, so a cable left pointing at it would not show as a dead
    // pointer; each end is compared instead.
    for (const auto& c : chainer().allConnections()) {
        EXPECT_NE(c->start, a);
        EXPECT_NE(c->end, a);
    }
}

TEST_F(GraphSectionsTest, MakeConnectionBreaksAnOccupiedInputAndMovesTheStageMark) {
    auto a = addProbe();
    auto b = addProbe();
    auto c = addProbe();
    auto* parameters = ParameterService::getInstance();
    parameters->toggleStageShader(a->id());
    StdoutCapture out;
    auto first = connect(a, c);
    // c's slot 0 is taken by the first cable. An input holds one cable, so the first is removed
    // from a's outputs and from the chainer's map before the second goes in.
    auto second = connect(b, c);
    EXPECT_NE(out.text().find("Breaking Connection"), std::string::npos);
    EXPECT_EQ(c->inputs[0], second);
    EXPECT_FALSE(a->hasOutputConnections(0));
    EXPECT_FALSE(chainer().connections.count(first->id));
    EXPECT_FALSE(parameters->isStageShader(a->id()));
    // Connecting moves the mark from a downstream to c, and it stays there when a's cable is later
    // broken.
    EXPECT_TRUE(parameters->isStageShader(c->id()));
    // The parameter service is shared between tests, so the mark is taken off again.
    parameters->removeStageShader(c->id());
}

using FinalNodeTest = GraphTest;

TEST_F(FinalNodeTest, LastCableWinsAndCyclesEnd) {
    auto a = addProbe();
    auto b = addProbe();
    auto c = addProbe();
    // A node with no outgoing cables is its own final node.
    EXPECT_EQ(chainer().finalNode(a), a);
    connect(a, b);
    connect(a, c, 0, AuxOutputSlot);
    // a has two outgoing cables and the walk follows the later one, to c, even though it leaves
    // from the aux slot.
    EXPECT_EQ(chainer().finalNode(a), c);

    connect(c, a, 1);  // a cycle a -> c -> a
    connect(b, a, 2);  // and a -> b -> a
    // From a the walk reaches c, whose only cable leads back to a; that node was already visited,
    // so the walk stops at c. From b it goes to a and then to c.
    EXPECT_EQ(chainer().finalNode(a), c);
    EXPECT_EQ(chainer().finalNode(b), c);
}

using StrandTest = GraphTest;

TEST_F(StrandTest, TheSameStrandIsFoundFromAnyNode) {
    auto v = addSource();
    auto a = addProbe();
    auto b = addProbe();
    auto other = addProbe();
    auto va = connect(v, a);
    auto ab = connect(a, b);

    auto fromB = chainer().strandForConnectable(b);
    // Starting at the end of the strand, the walk goes upstream, so nodes and cables are listed
    // from the last back to the source.
    EXPECT_EQ(fromB.nodes, (std::vector<std::shared_ptr<Connectable>>{b, a, v}));
    EXPECT_EQ(fromB.connections, (std::vector<std::shared_ptr<Connection>>{ab, va}));
    // The name runs from the source to the end whatever node the walk began at, so it reads in the
    // opposite order to the node list.
    EXPECT_EQ(fromB.name, "Color->Select Shader->Select Shader");
    for (const std::shared_ptr<Connectable>& start : {std::shared_ptr<Connectable>(v), std::shared_ptr<Connectable>(a)}) {
        auto strand = chainer().strandForConnectable(start);
        // Compared as sets because the order of the nodes depends on the starting node, while the
        // members do not.
        EXPECT_EQ(std::set<std::shared_ptr<Connectable>>(strand.nodes.begin(), strand.nodes.end()),
                  (std::set<std::shared_ptr<Connectable>>{v, a, b}));
        EXPECT_EQ(strand.connections.size(), 2u);
        EXPECT_EQ(strand.name, fromB.name);
    }
    auto alone = chainer().strandForConnectable(other);
    EXPECT_EQ(alone.nodes.size(), 1u);
    EXPECT_EQ(alone.name, "Select Shader");
    // A null start gives an empty strand, so callers need not test for it first.
    EXPECT_TRUE(chainer().strandForConnectable(nullptr).nodes.empty());

    // A cycle: the walk ends and the name is empty.
    auto x = addProbe();
    auto y = addProbe();
    connect(x, y);
    connect(y, x);
    auto cycle = chainer().strandForConnectable(x);
    EXPECT_EQ(cycle.nodes.size(), 2u);
    // Both cables are listed once each, although following them leads round and round.
    EXPECT_EQ(cycle.connections.size(), 2u);
    EXPECT_EQ(cycle.name, "");
}

using HistoryTest = GraphTest;

TEST_F(HistoryTest, UndoAndRedoKeepTenStepsAndNodeIdentity) {
    auto& history = CommandService::getInstance();
    std::vector<std::shared_ptr<Shader>> added;
    // One add more than the history holds, so the oldest step is dropped when the eleventh
    // arrives.
    for (int i = 0; i < 11; ++i) added.push_back(history.addShader(ShaderTypeIsoFract));
    EXPECT_EQ(history.undoQueue.size(), 10u);
    // Changed after the add and outside the history, so the value can only be there after a redo
    // if the very same object is put back.
    std::static_pointer_cast<IsoFractSettings>(added.back()->shaderSettings)->alpha->setValue(4.0f);

    for (int i = 0; i < 10; ++i) history.undo();
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoQueue.size(), 10u);
    EXPECT_EQ(chainer().shaders.size(), 1u);  // the first add fell out of the history
    EXPECT_TRUE(chainer().shaderForId(added[0]->id()));

    for (int i = 0; i < 10; ++i) history.redo();
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(chainer().shaders.size(), 11u);
    // Pointers are compared, not just ids: a redo that built a new shader under the old id would
    // fail.
    for (const auto& shader : added) EXPECT_EQ(chainer().shaderForId(shader->id()), shader);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<IsoFractSettings>(added.back()->shaderSettings)->alpha->value, 4.0f);

    history.undo();
    history.undo();
    // A new command after two undos makes the undone steps unreachable, so the redo queue is
    // emptied.
    history.addShader(ShaderTypeFeedback);
    EXPECT_FALSE(history.canRedo());
    history.undo();
    // The first of these undos takes back the feedback shader, the second the add of added[8].
    // added[9] was undone before the new command and stays out.
    history.undo();
    EXPECT_FALSE(chainer().shaderForId(added[9]->id()));
}

TEST_F(HistoryTest, UndoingARemovalRegistersTheNodesValuesAgain) {
    auto& history = CommandService::getInstance();
    auto* parameters = ParameterService::getInstance();
    auto shader = history.addShader(ShaderTypeIsoFract);
    // The test keeps the parameter itself, so the lookup after the undo can be checked for the
    // same object and not merely for the same id.
    auto alpha = std::static_pointer_cast<IsoFractSettings>(shader->shaderSettings)->alpha;
    auto source = addSource();
    auto width = source->videoSourceSettings->width;

    history.removeShader(shader);
    history.removeVideoSource(source);
    // Removal takes the parameters out of the service although the history still holds the node,
    // so an undo has to register them again.
    EXPECT_EQ(parameters->getParameter(alpha->paramId), nullptr);
    EXPECT_EQ(parameters->getParameter(width->paramId), nullptr);

    history.undo();  // the source
    history.undo();  // the shader
    EXPECT_EQ(parameters->getParameter(alpha->paramId), alpha);
    EXPECT_EQ(parameters->getParameter(width->paramId), width);
}

TEST_F(HistoryTest, NodesPutBackByUndoOrRedoRunTheirOscillatorsAndKeepTheirFavourites) {
    constexpr int IsofractalSource = 39;
    auto& history = CommandService::getInstance();
    auto* oscillators = OscillationService::getInstance();
    auto* parameters = ParameterService::getInstance();
    // Shaders and video sources are removed by different commands, so the node's dynamic type
    // selects the one to call.
    auto removeThenUndo = [&](const std::shared_ptr<Connectable>& node) {
        if (auto shader = std::dynamic_pointer_cast<Shader>(node))
            history.removeShader(shader);
        else
            history.removeVideoSource(std::dynamic_pointer_cast<VideoSource>(node));
        history.undo();
    };
    // The node is not needed, because undo acts on the latest step. That is the add itself:
    // enabling an oscillator and marking a favourite go through their services and record no step.
    auto undoThenRedo = [&](const std::shared_ptr<Connectable>&) {
        history.undo();
        history.redo();
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Connectable>()> add;
        std::function<void(const std::shared_ptr<Connectable>&)> outAndBack;
    };
    // The adds are stored as functions so that each node is created in its own turn and is the
    // latest step when its case runs.
    const Case cases[] = {
        {"removed shader", [&] { return history.addShader(ShaderTypeIsoFract); }, removeThenUndo},
        {"added shader", [&] { return history.addShader(ShaderTypeIsoFract); }, undoThenRedo},
        {"removed generator source", [&] { return history.addShaderVideoSource(IsofractalSource); }, removeThenUndo},
        {"added generator source", [&] { return history.addShaderVideoSource(IsofractalSource); }, undoThenRedo},
    };
    for (const Case& c : cases) {
        auto node = c.add();
        // Later lines dereference the node and its settings, so a failed add ends the test here.
        ASSERT_TRUE(node && node->settings()) << c.name;
        auto alpha = node->settings()->findParameter("alpha");
        auto oscillator = node->settings()->findOscillator("alpha");
        ASSERT_TRUE(alpha && oscillator) << c.name;
        oscillators->setOscillatorEnabled(oscillator, true);
        parameters->addFavoriteParameter(alpha);

        c.outAndBack(node);
        EXPECT_EQ(parameters->getParameter(alpha->paramId), alpha) << c.name;
        EXPECT_TRUE(oscillator->enabled->boolValue.load()) << c.name;
        const auto& running = oscillators->activeOscillators;
        // The enabled flag alone would not show that the oscillator runs; it must also be in the
        // service's active list as the same object.
        EXPECT_NE(std::find(running.begin(), running.end(), oscillator), running.end()) << c.name;
        EXPECT_TRUE(oscillators->config().contains(alpha->paramId)) << c.name;
        EXPECT_TRUE(parameters->isFavoriteParameter(alpha)) << c.name;
        EXPECT_TRUE(alpha->favorited.load()) << c.name;

        // Both services outlive the case, so the oscillator is stopped and the favourite removed
        // before the next one.
        oscillators->setOscillatorEnabled(oscillator, false);
        parameters->removeFavoriteParameter(alpha);
    }
}

TEST_F(HistoryTest, RemovingAShaderAndUndoingRestoresItsCables) {
    auto& history = CommandService::getInstance();
    auto v = addSource();
    auto other = addProbe();
    auto node = addProbe();
    auto below = addProbe();
    // Slot 1 is connected before slot 0, so the undo has to restore cables by their slot and not
    // just in the order of creation.
    connect(other, node, 1);
    connect(v, node, 0);
    connect(node, below);
    history.removeShader(node);
    EXPECT_FALSE(chainer().shaderForId(node->id()));
    // The node is still held here and by the history, but it is detached from its neighbours while
    // it is out of the graph.
    EXPECT_TRUE(node->inputs.empty());
    history.undo();
    EXPECT_EQ(chainer().shaderForId(node->id()), node);
    ASSERT_EQ(node->inputs.size(), 2u);
    EXPECT_EQ(node->inputs[0]->start, v);
    EXPECT_EQ(node->inputs[1]->start, other);
    EXPECT_EQ(below->inputs[0]->start, node);
    history.redo();
    EXPECT_FALSE(chainer().shaderForId(node->id()));
    EXPECT_TRUE(below->inputs.empty());
}

TEST_F(HistoryTest, UndoingAConnectionThatReplacedAnotherBringsTheOldCableBack) {
    auto& history = CommandService::getInstance();
    auto a = addProbe();
    auto b = addProbe();
    auto c = addProbe();
    history.makeConnection(b, c, 0, 0, 0, true);
    // This goes into the same input, so it removes b's cable as part of one step, and a single
    // undo has to reverse both halves.
    history.makeConnection(a, c, 0, 0, 0, true);
    EXPECT_EQ(c->inputs[0]->start, a);
    history.undo();
    ASSERT_TRUE(c->inputs.count(0));
    EXPECT_EQ(c->inputs[0]->start, b);
    EXPECT_FALSE(a->hasOutputConnections(0));
    history.redo();
    EXPECT_EQ(c->inputs[0]->start, a);
    EXPECT_FALSE(b->hasOutputConnections(0));
    // The replaced cable must not linger in the map after the redo; only the one from a is left.
    EXPECT_EQ(chainer().connections.size(), 1u);
}

TEST_F(HistoryTest, RemovedConnectionComesBackWithANewIdAndCopyTakesAStep) {
    auto& history = CommandService::getInstance();
    auto a = addProbe();
    auto b = addProbe();
    // Made outside the history, so the removal below is the first step that an undo can take back.
    auto cable = connect(a, b);
    history.removeConnection(cable);
    EXPECT_TRUE(chainer().connections.empty());
    history.undo();
    ASSERT_EQ(chainer().connections.size(), 1u);
    EXPECT_NE(chainer().connections.begin()->first, cable->id);
    // The restored cable has another id than the one removed, so the redo has to find the cable
    // that is there now and not look for the old id.
    history.redo();
    EXPECT_TRUE(chainer().connections.empty());

    history.copyConnectables({a});
    history.copyConnectables({a, b});
    EXPECT_TRUE(history.canUndo());
    history.undo();
    // The undo takes back the second copy's step but not its result: the clipboard still holds two
    // nodes and not the one from the first copy.
    EXPECT_EQ(history.copiedConnectables().size(), 2u);
    // Clearing drops the undo and redo steps and leaves the clipboard, so a paste is still
    // possible.
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.copiedConnectables().size(), 2u);
}

using PasteTest = GraphTest;

TEST_F(PasteTest, CopiesNodesAndTheirCablesWithFreshIdsAndTheirOwnValues) {
    auto& history = CommandService::getInstance();
    auto v = addSource();
    auto a = chainer().addShaderByType(ShaderTypeFeedback);
    auto b = chainer().addShaderByType(ShaderTypeIsoFract);
    auto c = chainer().addShaderByType(ShaderTypeIsoFract);
    connect(v, a);
    connect(a, b);
    connect(b, c);
    b->shaderSettings->x->setValue(100.0f);
    b->shaderSettings->y->setValue(50.0f);
    auto bAlpha = std::static_pointer_cast<IsoFractSettings>(b->shaderSettings)->alpha;
    bAlpha->setValue(2.5f);
    bAlpha->setColor({0.1f, 0.2f, 0.3f, 1.0f});
    bAlpha->setStringValue("not carried");

    // c is left out although b feeds it, which gives the paste a cable that leads out of the
    // copied set.
    history.copyConnectables({a, b});
    auto pasted = chainer().pasteConnectables(history.copiedConnectables());
    ASSERT_EQ(pasted.size(), 2u);
    // Copies come back in the order of the clipboard, so index 0 belongs to a and index 1 to b.
    auto a2 = std::static_pointer_cast<Shader>(pasted[0]);
    auto b2 = std::static_pointer_cast<Shader>(pasted[1]);
    EXPECT_NE(a2->id(), a->id());
    EXPECT_EQ(a2->type(), ShaderTypeFeedback);
    EXPECT_EQ(a2->inputs[0]->start, v);          // the outside source feeds both
    EXPECT_EQ(b2->inputs[0]->start, a2);         // the cable between copies is reproduced
    EXPECT_EQ(c->inputs[0]->start, b);           // the originals are untouched
    // The cable from b to c is not repeated for the copy: c's slot 0 has room for one cable, and a
    // second would push out the original's.
    EXPECT_FALSE(b2->hasOutputConnections(0));
    // The paste keeps the original position, so without the caller's shift the copy would lie
    // exactly on top of its original.
    EXPECT_FLOAT_EQ(b2->shaderSettings->x->value, 100.0f);

    // The caller shifts each copy by 40 in x and y.
    for (const auto& node : pasted) {
        auto shader = std::static_pointer_cast<Shader>(node);
        shader->shaderSettings->x->setValue(shader->shaderSettings->x->value + 40.0f);
        shader->shaderSettings->y->setValue(shader->shaderSettings->y->value + 40.0f);
    }
    // 100 + 40 = 140 in x and 50 + 40 = 90 in y, while the original stays at 100 because each copy
    // has settings of its own.
    EXPECT_FLOAT_EQ(b2->shaderSettings->x->value, 140.0f);
    EXPECT_FLOAT_EQ(b2->shaderSettings->y->value, 90.0f);
    EXPECT_FLOAT_EQ(b->shaderSettings->x->value, 100.0f);

    auto b2Alpha = std::static_pointer_cast<IsoFractSettings>(b2->shaderSettings)->alpha;
    EXPECT_FLOAT_EQ(b2Alpha->value, 2.5f);
    EXPECT_EQ(b2Alpha->getColor(), bAlpha->getColor());
    // Number and colour are carried over to the copy, while the string value is left at its empty
    // default.
    EXPECT_EQ(b2Alpha->getStringValue(), "");
    EXPECT_NE(b2Alpha->paramId, bAlpha->paramId);
    b2Alpha->setColor({1.0f, 0.0f, 0.0f, 1.0f});
    // The copy's colour was changed just above; the original keeps its own, so the two do not
    // share storage.
    EXPECT_EQ(bAlpha->getColor(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));

    // Pasting again makes another independent set; an empty clipboard makes nothing.
    EXPECT_EQ(chainer().pasteConnectables(history.copiedConnectables()).size(), 2u);
    EXPECT_TRUE(chainer().pasteConnectables({}).empty());
}

TEST_F(GraphSectionsTest, ConfigurationDocumentCarriesTheGraphSections) {
    auto* config = ConfigService::getInstance();
    auto document = config->currentConfig();
    // The document has its graph sections even for an empty graph, with null as their value.
    EXPECT_TRUE(document["shaders"].is_null());
    EXPECT_TRUE(document["connections"].is_null());

    auto a = chainer().addShaderByType(ShaderTypeFeedback);
    auto b = chainer().addShaderByType(ShaderTypeIsoFract);
    connect(a, b);
    const std::string path = ConfigService::appFolderPath() + "/graph-test.json";
    ASSERT_TRUE(config->saveConfigToPath(path));
    // The graph is emptied between saving and loading, so what is found afterwards comes from the
    // file and the saved ids are free to be used again.
    chainer().clear();
    config->loadConfigFromPath(path);
    ASSERT_EQ(chainer().shaders.size(), 2u);
    auto loaded = chainer().shaderForId(b->id());
    ASSERT_TRUE(loaded && loaded->inputs.count(0));
    // Ids are compared and not pointers, because the loaded nodes are new objects while a is the
    // one from before the clear.
    EXPECT_EQ(loaded->inputs[0]->start->id(), a->id());
}

namespace graphtest {
namespace {

// A Blend's input strengths follow its cables as they are made and removed, drawn or not: an
// effect spliced into its second input (the cable removed, drawn once so, then the new one made)
// keeps "Input 2 Strength" without waiting for the Blend to be drawn again.
TEST_F(GraphSectionsTest, ABlendsStrengthRowsFollowItsCablesWithoutADraw) {
    auto blend = chainer().addShaderByType(VLR_SHADER_TYPE_BLEND);
    ASSERT_TRUE(blend);
    // A parameter that is not found counts as hidden, so a misspelt name fails the checks that
    // expect a visible row.
    const auto hidden = [&](const std::string& name) {
        auto p = blend->shaderSettings->findParameter(name);
        return p ? p->hiddenFromNode.load() : true;
    };
    const auto first = addSource(), second = addSource({0, 0, 255, 255});
    connect(first, blend, 0);
    auto cable = connect(second, blend, 1);
    EXPECT_FALSE(hidden("Main Input Strength"));
    EXPECT_FALSE(hidden("Input 2 Strength")) << "a cable made";
    chainer().processFrame();
    EXPECT_FALSE(hidden("Input 2 Strength"));
    // The splice: the cable goes, a pass runs meanwhile, the effect's cable comes.
    auto effect = chainer().addShaderByType(ShaderTypeFeedback);
    chainer().removeConnection(cable->id);
    // Checked before the next pass, so the row has to be hidden by the removal itself and not by
    // drawing.
    EXPECT_TRUE(hidden("Input 2 Strength")) << "a cable removed";
    chainer().processFrame();
    connect(second, effect, 0);
    connect(effect, blend, 1);
    // No pass has run since the cable was made. The drawing above happened while slot 1 was empty,
    // so a row updated only by drawing would still be hidden here.
    EXPECT_FALSE(hidden("Input 2 Strength")) << "the spliced effect's cable made";
}

}  // namespace
}  // namespace graphtest
