// The gateway driving the real engine: every wired operation read back through the bridge, the
// life cycle (calls before start, start twice, stopping idle and with jobs waiting), handlers on
// the main thread after their callers returned, completions in the order of the calls, and the
// graph model listening beside the editor's handler.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/client/GraphModel.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/client/GatewayTestSupport.h"

namespace clienttest {
namespace {

using Text = VeloranEngine::Text;
using ReadBack = EngineReadBack;

// Compiles as it stands and is used for the custom source, whose text must come back from the
// bridge character for character.
constexpr const char* WorkingFragment =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() { outputColor = vec4(coord, 0.5, 1.0); }\n";
// The undefined name stands on the sixth line of the shader, counting the version line as the
// first; the compile row expects that very number.
constexpr const char* BrokenFragment =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n  outputColor = vec4(coord, 0.0, 1.0);\n"
    "  outputColor = undefinedThing;\n}\n";

// What each row starts from: a Feedback effect and an Isofractal generator, not cabled.
struct Scene {
    // Ids of the two nodes that are made anew for each row.
    std::string shader, generator;
    std::string alpha, mix, blendMode;  // parameters of the effect
    Text result;                        // what the row's operation returned, when it returns an id
    // Ids from operations that return several, and from the preview row, which keeps the one it
    // checks here.
    std::vector<std::string> ids;
    // The outcome of the latest compile only; a row that compiles twice has to save what it needs
    // from the first.
    VeloranEngine::ShaderCompileResult compile;
    // For what can be observed only in the middle of an act, since check runs after the whole act
    // is over.
    bool flag = false;
};

// One operation of the gateway with its proof. What act learns it leaves in the scene, where check
// finds it.
struct Row {
    const char* operation;
    bool direct;  // runs on the main thread, else in a job
    std::function<void(VeloranEngine&, Scene&)> act;
    std::function<void(Scene&)> check;  // reads the engine through the bridge
};

// Both the id and the type must fit the same entry, so a node of the wrong kind under the right id
// does not count.
bool hasNode(const std::vector<ReadBack::Node>& nodes, const std::string& id, int type) {
    for (const auto& n : nodes)
        if (n.id == id && n.type == type) return true;
    return false;
}

// Compares the two ends and the input slot of one and the same cable, so matching parts spread
// over several cables do not count.
bool hasCable(const std::string& start, const std::string& end, int inputSlot) {
    for (const auto& c : ReadBack::cables())
        if (c.startId == start && c.endId == end && c.inputSlot == inputSlot) return true;
    return false;
}

// The table is built on the first call and lives on, so the reference stays valid. Every row
// begins from a fresh graph and therefore does not need the nodes or cables of another.
const std::vector<Row>& wiredOperations() {
    static const std::vector<Row> rows = {
        {"addShader", false, [](auto& e, Scene& s) { s.result = e.addShader(ShaderTypeIsoFract); },
         [](Scene& s) { EXPECT_TRUE(s.result && hasNode(ReadBack::shaders(), *s.result, ShaderTypeIsoFract)); }},
        {"addShaderVideoSource", false,
         [](auto& e, Scene& s) { s.result = e.addShaderVideoSource(SourceTypeIsoFract); },
         [](Scene& s) { EXPECT_TRUE(s.result && hasNode(ReadBack::sources(), *s.result, 4)); }},
        {"addTextVideoSource", false, [](auto& e, Scene& s) { s.result = e.addTextVideoSource("Hello"); },
         [](Scene& s) { EXPECT_TRUE(s.result && hasNode(ReadBack::sources(), *s.result, 5)); }},
        {"createBlendBetween", false, [](auto& e, Scene& s) { s.result = e.createBlendBetween(s.generator, s.shader); },
         [](Scene& s) {
             if (!s.result) {  // the engine builds no Blend kind yet: then nothing is made
                 EXPECT_EQ(ReadBack::shaders().size(), 1u);
                 EXPECT_TRUE(ReadBack::cables().empty());
                 return;
             }
             EXPECT_TRUE(hasNode(ReadBack::shaders(), *s.result, ShaderTypeBlend));
             // The first argument has to land in input slot 0 and the second in slot 1; exchanged
             // inputs would fail here.
             EXPECT_TRUE(hasCable(s.generator, *s.result, 0));
             EXPECT_TRUE(hasCable(s.shader, *s.result, 1));
         }},
        {"replaceShader", false, [](auto& e, Scene& s) { s.result = e.replaceShader(s.shader, ShaderTypeIsoFract); },
         [](Scene& s) {
             // A fatal check, because the id is dereferenced two lines further down.
             ASSERT_TRUE(s.result);
             // Replacing an effect retires its id and gives a new one, whereas the row for sources
             // below expects the id to be kept.
             EXPECT_FALSE(ReadBack::node(s.shader));
             EXPECT_TRUE(hasNode(ReadBack::shaders(), *s.result, ShaderTypeIsoFract));
         }},
        {"replaceVideoSource", false,
         [](auto& e, Scene& s) {
             // Picks the last generator on offer by its raw type, so the row depends on no
             // particular kind beyond the one in the scene.
             const auto generators = e.getAvailableShaderSources();
             s.result = e.replaceVideoSource(s.generator, generators.back().shaderTypeRaw);
         },
         [](Scene& s) { EXPECT_EQ(s.result, Text(s.generator)); }},
        {"makeConnection", false,
         [](auto& e, Scene& s) { s.result = e.makeConnection(s.generator, s.shader, 1, 0, 0); },
         [](Scene& s) {
             ASSERT_TRUE(s.result);
             EXPECT_TRUE(hasCable(s.generator, s.shader, 0));
         }},
        {"removeConnection", false,
         [](auto& e, Scene& s) {
             // The scene comes without cables, so the row makes one first and removes it by the id
             // it got.
             const Text cable = e.makeConnection(s.generator, s.shader, 1, 0, 0);
             e.removeConnection(cable.value_or(""));
         },
         [](Scene&) { EXPECT_TRUE(ReadBack::cables().empty()); }},
        {"removeConnectable", false, [](auto& e, Scene& s) { e.removeConnectable(s.shader); },
         [](Scene& s) { EXPECT_FALSE(ReadBack::node(s.shader)); }},
        {"setConnectablePosition", false, [](auto& e, Scene& s) { e.setConnectablePosition(s.shader, 12.5f, -3.25f); },
         [](Scene& s) {
             const auto node = ReadBack::node(s.shader);
             ASSERT_TRUE(node);
             // 12.5 and -3.25 have exact binary forms, so plain equality is enough.
             EXPECT_EQ(node->x, 12.5f);
             EXPECT_EQ(node->y, -3.25f);
         }},
        {"copyConnectables and pasteConnectables", false,
         [](auto& e, Scene& s) {
             // The unknown id is passed along on purpose: it must be left out, so the paste gives
             // one id and not two.
             e.copyConnectables({s.shader, "no-such-node"});
             s.ids = e.pasteConnectables();
         },
         [](Scene& s) {
             ASSERT_EQ(s.ids.size(), 1u);
             // The copy needs an id of its own, different from the original that is still in the
             // graph.
             EXPECT_NE(s.ids[0], s.shader);
             EXPECT_TRUE(hasNode(ReadBack::shaders(), s.ids[0], ShaderTypeFeedback));
         }},
        {"undo and redo", false,
         [](auto& e, Scene& s) {
             s.result = e.addShader(ShaderTypeIsoFract);
             e.undo();
             // Taken between undo and redo, where the node must be gone and a redo on offer. By
             // the time check runs the node is back.
             s.flag = e.canRedo() && !ReadBack::node(s.result.value_or(""));
             e.redo();
         },
         [](Scene& s) {
             EXPECT_TRUE(s.flag);
             EXPECT_TRUE(s.result && ReadBack::node(*s.result));
         }},
        {"clearGraph", false, [](auto& e, Scene&) { e.clearGraph(); },
         [](Scene&) { EXPECT_TRUE(ReadBack::shaders().empty() && ReadBack::sources().empty()); }},
        {"toggleFavoriteShaderType", false, [](auto& e, Scene&) { e.toggleFavoriteShaderType(ShaderTypeFeedback); },
         [](Scene&) {
             // Goes through the whole list of effects and notes whether the Feedback entry is
             // marked; the list is released before the assertion.
             int count = 0;
             VLRAvailableShaderInfo* list = vlr_get_available_shaders(0, &count);
             bool favourite = false;
             for (int i = 0; i < count; ++i)
                 favourite |= list[i].shaderTypeRaw == ShaderTypeFeedback && list[i].isFavorited;
             vlr_free_available_shader_infos(list, count);
             EXPECT_TRUE(favourite);
             // Clearing the graph does not undo a favourite, so the check toggles it a second time
             // itself.
             vlr_toggle_favorite_shader_type(ShaderTypeFeedback);  // as it was
         }},
        {"toggleParameterFavorite", false, [](auto& e, Scene& s) { e.toggleParameterFavorite(s.alpha); },
         [](Scene& s) { EXPECT_TRUE(ReadBack::parameter(s.shader, "Feedback Alpha")->isFavorited); }},
        {"oscillator setters", false,
         [](auto& e, Scene& s) {
             // Five setters on one parameter, each with a value of its own, so that one writing
             // into another's field would show.
             e.setOscillatorEnabled(s.mix, true);
             e.setOscillatorFrequency(s.mix, 2.5f);
             e.setOscillatorMinOutput(s.mix, 0.2f);
             e.setOscillatorMaxOutput(s.mix, 0.8f);
             e.setOscillatorWaveShape(s.mix, WaveShape::triangle);
         },
         [](Scene& s) {
             const auto p = ReadBack::parameter(s.shader, "Main Alpha");
             // Stops here when the parameter is missing, since all the lines below read through
             // it.
             ASSERT_TRUE(p);
             EXPECT_TRUE(p->hasOscillator && p->oscillatorEnabled);
             EXPECT_FLOAT_EQ(p->oscillatorFrequency, 2.5f);
             EXPECT_FLOAT_EQ(p->oscillatorMinOutput, 0.2f);
             EXPECT_FLOAT_EQ(p->oscillatorMaxOutput, 0.8f);
             EXPECT_EQ(p->oscillatorWaveShape, WaveShape::triangle);
         }},
        {"setShaderFragmentSource", false,
         [](auto& e, Scene& s) {
             // The broken source goes first, which also shows that a failed compile does not keep
             // the next one from succeeding.
             s.compile = e.setShaderFragmentSource(s.shader, BrokenFragment);
             // Saved now because the second compile overwrites the result. The line must be 6,
             // where the undefined name stands.
             s.flag = !s.compile.ok && s.compile.errorLog && s.compile.errorLine == 6;
             s.compile = e.setShaderFragmentSource(s.shader, WorkingFragment);
         },
         [](Scene& s) {
             EXPECT_TRUE(s.flag) << "a failed compile reports its log and line";
             EXPECT_TRUE(s.compile.ok);
             EXPECT_FALSE(s.compile.errorLog);
             EXPECT_TRUE(vlr_shader_has_custom_source(s.shader.c_str()));
             // The bridge hands over a string that the caller has to release, which is done after
             // the comparison.
             char* source = vlr_get_shader_fragment_source(s.shader.c_str());
             EXPECT_STREQ(source, WorkingFragment);
             vlr_free_string(source);
         }},
        {"revertShaderSource", false,
         [](auto& e, Scene& s) {
             // A custom source is set first, so that the revert has something to take back.
             e.setShaderFragmentSource(s.shader, WorkingFragment);
             e.revertShaderSource(s.shader);
         },
         [](Scene& s) { EXPECT_FALSE(vlr_shader_has_custom_source(s.shader.c_str())); }},
        {"createPreview and destroyAllPreviews", false,
         [](auto& e, Scene& s) {
             // The first preview is made only to move the numbering on: after all are destroyed,
             // the next must be preview_1 again.
             s.result = e.createPreview(ShaderTypeIsoFract, false);
             e.destroyAllPreviews();
             s.ids = {e.createPreview(SourceTypeIsoFract, true).value_or("")};
             // Destroyed within the act, so the row leaves no preview behind; check needs only the
             // id.
             e.destroyPreview(s.ids[0]);
         },
         [](Scene& s) {
             EXPECT_EQ(s.result.value_or("").rfind("preview_", 0), 0u);
             EXPECT_EQ(s.ids[0], "preview_1") << "numbering restarts after destroying every preview";
         }},
        {"saveWorkspaceToPath and loadWorkspace", false,
         [](auto& e, Scene& s) {
             const std::string path = std::filesystem::path(std::getenv("TMPDIR")) / "gateway-set.json";
             // The flag gathers three results: the save and the load must succeed and the load of
             // a missing file must fail. The graph is cleared in between, so the effect found
             // later comes from the file.
             s.flag = e.saveWorkspaceToPath(path, "Gateway Set");
             e.clearGraph();
             // The failing load comes last, and check still finds the effect, so it must not have
             // emptied the graph.
             s.flag = s.flag && e.loadWorkspace(path) && !e.loadWorkspace(path + ".missing");
         },
         [](Scene& s) {
             EXPECT_TRUE(s.flag);
             EXPECT_TRUE(ReadBack::node(s.shader)) << "the loaded workspace brings the effect back";
             char* name = vlr_get_current_workspace_name();
             // The name follows the file, gateway-set.json without its ending, and not the title
             // Gateway Set given to the save.
             EXPECT_STREQ(name, "gateway-set");
             vlr_free_string(name);
         }},
        {"setResolution", false, [](auto& e, Scene&) { e.setResolution(1); },
         [](Scene&) {
             EXPECT_EQ(vlr_get_resolution_index(), 1);
             EXPECT_EQ(vlr_get_resolution_width(), 640.f);
         }},
        {"parameter value setters", true,
         [](auto& e, Scene& s) {
             // Sets one value of each form. The text and the colour go to the same parameter, and
             // both must be readable afterwards, so neither may push out the other.
             e.setParameterIntValue(s.blendMode, 3);
             e.setParameterValue(s.alpha, 0.25f);
             e.setParameterStringValue(s.mix, "words");
             e.setParameterColor(s.mix, 0.1f, 0.2f, 0.3f, 0.4f);
         },
         [](Scene& s) {
             EXPECT_EQ(ReadBack::parameter(s.shader, "Blend Mode")->intValue, 3);
             EXPECT_FLOAT_EQ(ReadBack::parameter(s.shader, "Feedback Alpha")->value, 0.25f);
             const auto mix = ReadBack::parameter(s.shader, "Main Alpha");
             EXPECT_EQ(mix->stringValue, "words");
             EXPECT_FLOAT_EQ(mix->color.a, 0.4f);
         }},
        {"resetParameter", true,
         [](auto& e, Scene& s) {
             // The value is changed first, so the 0.5 expected by check is the work of the reset.
             e.setParameterBoolValue(s.alpha, true);
             e.resetParameter(s.alpha);
         },
         [](Scene& s) { EXPECT_FLOAT_EQ(ReadBack::parameter(s.shader, "Feedback Alpha")->value, 0.5f); }},
        {"node flags", true,
         [](auto& e, Scene& s) {
             // The two flags get opposite values on two different nodes, so setters mixed up with
             // one another would fail.
             e.setConnectableFlag(s.generator, false);
             e.setShaderFlag(s.shader, true);
         },
         [](Scene& s) {
             EXPECT_FALSE(vlr_get_connectable_flag(s.generator.c_str()));
             EXPECT_TRUE(vlr_get_shader_flag(s.shader.c_str()));
         }},
        {"selection", true, [](auto& e, Scene& s) { e.setSelectedConnectable(s.generator); },
         [](Scene& s) {
             // The bridge may answer null when nothing is selected, so the pointer is turned into
             // an empty string before the comparison.
             char* selected = vlr_get_selected_connectable_id();
             EXPECT_EQ(std::string(selected ? selected : ""), s.generator);
             vlr_free_string(selected);
         }},
    };
    return rows;
}

// Builds a new scene for each row, runs its act directly or in a job, and then checks on the
// test's thread.
TEST_F(GatewayTest, WiredOperationsReachTheEngine) {
    for (const Row& row : wiredOperations()) {
        SCOPED_TRACE(row.operation);
        // Clearing and building happen in one job, so the row starts from exactly these two nodes
        // whatever the row before left behind.
        Scene scene = await([](VeloranEngine& e) {
            e.clearGraph();
            Scene s;
            s.shader = e.addShader(ShaderTypeFeedback).value_or("");
            s.generator = e.addShaderVideoSource(SourceTypeIsoFract).value_or("");
            return s;
        });
        ASSERT_FALSE(scene.shader.empty() || scene.generator.empty());
        // Parameters are found by their names on the node just made, because their ids belong to
        // that node and change from row to row.
        scene.alpha = ReadBack::parameterId(scene.shader, "Feedback Alpha");
        scene.mix = ReadBack::parameterId(scene.shader, "Main Alpha");
        scene.blendMode = ReadBack::parameterId(scene.shader, "Blend Mode");
        if (row.direct) {
            row.act(engine(), scene);
        } else {
            // The job works on its own copy of the scene, which is why the lambda is mutable, and
            // the changed copy is returned to replace the test's.
            scene = await([&row, scene](VeloranEngine& e) mutable {
                row.act(e, scene);
                return scene;
            });
        }
        row.check(scene);
    }
}

// Checks the conversion of the engine's lists into the gateway's types, including the empty
// answers: no parameters for an unknown node, no category on an effect, no selection.
TEST_F(GatewayTest, ListsAndCataloguesConvertWhatTheEngineHolds) {
    const Text shader = await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); });
    ASSERT_TRUE(shader);
    const auto shaders = engine().getShaders();
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shaders[0].id, *shader);
    EXPECT_EQ(shaders[0].connectableType, ConnectableInfo::ConnectableType::shader);
    EXPECT_FALSE(engine().getParameters(*shader).empty());
    EXPECT_TRUE(engine().getParameters("no-such-node").empty());
    const auto effects = engine().getAvailableShaders(VeloranEngine::ShaderCategory::all);
    ASSERT_FALSE(effects.empty());
    EXPECT_FALSE(effects[0].category);
    const auto generators = engine().getAvailableShaderSources();
    ASSERT_FALSE(generators.empty());
    // Position 0 means that the id begins with src_ and does not merely contain it.
    EXPECT_EQ(generators[0].id.rfind("src_", 0), 0u);
    const auto plain = engine().getAvailableNonShaderSources();
    // The size is fixed by a fatal check, because the entries 0 and 3 are read next.
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].icon, "textformat");
    EXPECT_EQ(plain[3].name, "Webcam");
    // A missing source becomes an empty string, in which no slash is found, so this one check
    // covers both absence and a path that is not absolute.
    EXPECT_EQ(engine().getShaderOriginalSource(*shader).value_or("").find('/'), 0u) << "a path";
    EXPECT_FALSE(engine().getSelectedConnectableId());
    EXPECT_EQ(engine().getResolutionIndex(), 0);
}

TEST_F(GatewayTest, SharedSurfacesAreHandedOverAndReleasedOnce) {
    const Text source = await([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    ASSERT_TRUE(source);
    engine().registerSharedTexture(*source);
    std::shared_ptr<SharedSurface> surface;
    // The assignment inside the condition keeps the surface that ended the wait, so it need not be
    // asked for a second time.
    ASSERT_TRUE(pumpUntil([&] { return (surface = engine().getSharedTextureSurface(*source)) != nullptr; }));
    EXPECT_EQ(surface->width(), engine().getSharedTextureWidth(*source));
    EXPECT_GT(surface->height(), 0);
    engine().unregisterSharedTexture(*source);
    // The width falls to 0 as soon as the call returns, with no pumping in between.
    EXPECT_EQ(engine().getSharedTextureWidth(*source), 0);
    // The test's shared_ptr is still an owner, so the surface outlives its registration and can be
    // read until the last holder lets go.
    EXPECT_GT(surface->width(), 0) << "a surface held stays valid";
    EXPECT_FALSE(engine().getSharedTextureSurface("no-such-node"));
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TEST_F(GatewayTest, CallsBeforeStartAndAfterStopCompleteEmptyWithoutReachingTheEngine) {
    // The test begins with a running engine, so the state without one is reached by stopping it.
    engine().stop();
    EXPECT_FALSE(engine().isRunning());
    EXPECT_TRUE(engine().initialize()) << "a second initialise only reports";
    bool completed = false;
    // A value that no completion would deliver. It tells a completion that ran with an empty id
    // from one that did not run at all.
    Text id = "unset";
    engine().submit([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); }, [&](Text result) {
        id = result;
        completed = true;
    });
    EXPECT_FALSE(completed) << "completions run after the call returned";
    // Even a refused job gets its completion, but only when the main thread pumps.
    ASSERT_TRUE(pumpUntil([&] { return completed; }));
    EXPECT_EQ(id, std::nullopt);
    // The blocking form is refused off the worker.
    EXPECT_EQ(engine().addShader(ShaderTypeFeedback), std::nullopt);
    EXPECT_TRUE(ReadBack::shaders().empty());
    // Direct operations still answer.
    EXPECT_TRUE(engine().getShaders().empty());
    // Reading calls keep working without the worker and report an empty graph and nothing to redo.
    EXPECT_FALSE(engine().canRedo());
}

TEST_F(GatewayTest, StartTwiceAndStopIdleChangeNothing) {
    // The engine is running already, so this is the second start. The add after it shows that jobs
    // are still taken.
    engine().start();
    EXPECT_TRUE(engine().isRunning());
    EXPECT_TRUE(await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); }));
    engine().stop();
    // The second stop finds nothing to stop and must leave the state as it is.
    engine().stop();
    EXPECT_FALSE(engine().isRunning());
    // Stopping ends the running state only, which is why start needs no new initialisation below.
    EXPECT_TRUE(engine().isInitialized());
    engine().start();
    EXPECT_TRUE(await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); })) << "running again";
    // One effect was added before the stop and one after the restart, so a count of 2 shows that
    // the graph came through in between.
    EXPECT_EQ(ReadBack::shaders().size(), 2u);
}

// Stops the engine with one job in progress and up to ten behind it. Every job must get its
// completion, in the order of submission, and those without an id must not have touched the graph.
TEST_F(GatewayTest, StopWithJobsWaitingCompletesThemEmptyInOrder) {
    std::vector<std::pair<int, bool>> completions;  // call number, got an id
    // Atomic because the job sets it on the worker's thread while the test's thread polls it.
    std::atomic<bool> slowStarted{false};
    engine().submit(
        [&](VeloranEngine& e) {
            // Signals first and then sleeps for 100 ms, so the stop reaches the engine while this
            // job is in progress.
            slowStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return e.addShader(ShaderTypeFeedback);
        },
        [&](Text id) {
            completions.push_back({0, id.has_value()});
        });
    // Numbered from 1, after the slow job with 0, so each number equals the place its completion
    // must have in the list.
    for (int i = 1; i <= 10; ++i)
        engine().submit([](VeloranEngine& e) { return e.addShader(ShaderTypeIsoFract); },
                        [&, i](Text id) { completions.push_back({i, id.has_value()}); });
    while (!slowStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine().stop();
    // Eleven is the slow job and the ten after it.
    ASSERT_TRUE(pumpUntil([&] { return completions.size() == 11; }));
    EXPECT_EQ(completions[0], std::make_pair(0, true)) << "the job in progress finishes with the engine";
    size_t added = 0;
    for (size_t i = 0; i < completions.size(); ++i) {
        EXPECT_EQ(completions[i].first, static_cast<int>(i));
        // The bool counts as 1 for a job that got its id. The sum is used instead of a fixed
        // number because some of the ten may still have run before the stop took hold.
        added += completions[i].second;
    }
    EXPECT_EQ(ReadBack::shaders().size(), added) << "every empty completion left the engine untouched";
}

// ---------------------------------------------------------------------------------------------
// Events and order

TEST_F(GatewayTest, GraphChangedHandlerRunsOnTheMainThreadAfterTheCallerReturned) {
    const auto main = std::this_thread::get_id();
    // Both are plain bools: they are written on the main thread only, by the test itself and by
    // the completion.
    bool callerReturned = false, completed = false;
    std::vector<bool> calls;  // for each call: on the main thread after the caller returned
    // Stores one verdict per call, true only when it came on the main thread and after submit had
    // returned.
    engine().registerGraphChangedCallback(
        [&] { calls.push_back(std::this_thread::get_id() == main && callerReturned); });
    engine().submit([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); }, [&](Text) { completed = true; });
    callerReturned = true;
    ASSERT_TRUE(pumpUntil([&] { return completed; }));
    // The completion may arrive before the last change event, so the queue is pumped a little
    // longer to catch stragglers.
    pumpFor(0.05);
    // Without this check an empty list would pass the loop below unnoticed.
    ASSERT_FALSE(calls.empty());
    for (bool ok : calls) EXPECT_TRUE(ok);
}

// Shows that the handler is looked up when the event is delivered and not when it is sent.
TEST_F(GatewayTest, AHandlerReplacedWhileTheEventIsOnItsWayReceivesIt) {
    int oldCalls = 0, newCalls = 0;
    engine().registerGraphChangedCallback([&] { ++oldCalls; });
    std::atomic<bool> edited{false};
    engine().submit(
        [&](VeloranEngine& e) {
            // The edit is done before the flag goes up, so the change has happened by the time the
            // test replaces the handler.
            e.addShader(ShaderTypeFeedback);
            edited = true;
        },
        nullptr);
    while (!edited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait above sleeps without pumping, so the event cannot have been delivered to the old
    // handler yet. Pumping there would let it through too soon.
    engine().registerGraphChangedCallback([&] { ++newCalls; });
    pumpFor(0.05);
    EXPECT_EQ(oldCalls, 0);
    EXPECT_GT(newCalls, 0);
}

// Submits six edits without waiting between them. Each completion adds its word, and the words
// must come out in the order of the calls.
TEST_F(GatewayTest, AsyncEditsCompleteInTheOrderTheyWereMade) {
    std::vector<std::string> order;
    Text shader, source;
    engine().submit([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); }, [&](Text id) {
        order.push_back("add shader");
        shader = id;
    });
    engine().submit([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); }, [&](Text id) {
        order.push_back("add source");
        source = id;
    });
    // The ids of the first two adds are not known here yet, as their completions have not run. The
    // job therefore finds the nodes itself, which works because both adds run before it.
    engine().submit(
        [](VeloranEngine& e) {
            // One gesture: cable the newest source into the newest effect.
            const auto shaders = e.getShaders();
            const auto sources = e.getVideoSources();
            // Text() keeps the return type the same as that of makeConnection, which the deduced
            // type of the lambda requires.
            if (shaders.empty() || sources.empty()) return Text();
            return e.makeConnection(sources.back().id, shaders.back().id, 1, 0, 0);
        },
        [&](Text cable) { order.push_back(cable ? "connect" : "no cable"); });
    // A job that returns nothing has a completion without an argument.
    engine().submit([](VeloranEngine& e) { e.setResolution(2); }, [&] { order.push_back("resolution"); });
    engine().submit([](VeloranEngine& e) { e.undo(); }, [&] { order.push_back("undo"); });
    engine().submit([](VeloranEngine& e) { return e.pasteConnectables(); },
                    [&](std::vector<std::string>) { order.push_back("paste"); });
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (std::vector<std::string>{"add shader", "add source", "connect", "resolution", "undo", "paste"}));
    // Still 2 although an undo ran after it, so the undo did not take back the resolution.
    EXPECT_EQ(vlr_get_resolution_index(), 2);
    EXPECT_TRUE(shader && source);
}

// The browsers' preview work waits while the user's edits do: an edit asked for after a dozen
// previews completes before them (after at most the one in progress); the previews still come,
// in the order asked.
TEST_F(GatewayTest, AnEditPassesThePreviewWorkQueuedBeforeIt) {
    std::vector<std::string> order;
    std::vector<Text> previews;
    // Twelve previews are queued first, each with its number in the completion, so both overtaking
    // and order can be read from one list.
    for (int i = 0; i < 12; ++i)
        engine().submitBackground([](VeloranEngine& e) { return e.createPreview(ShaderTypeFeedback, false); }, [&, i](Text id) {
            order.push_back("preview " + std::to_string(i));
            previews.push_back(id);
        });
    engine().submit([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); }, [&](Text) { order.push_back("edit"); });
    // Thirteen is twelve previews and the edit, so nothing is judged before all have completed.
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 13; }));
    // The place of the edit among the completions, counted from 0.
    const auto edit = std::find(order.begin(), order.end(), "edit") - order.begin();
    // Place 0 means it passed all twelve, place 1 that one preview was already in progress when
    // the edit came. Anything later means that waiting previews went first.
    EXPECT_LE(edit, 1) << "the edit waited for the previews";
    // With the edit taken out, the rest must be preview 0 to preview 11 without a gap.
    order.erase(order.begin() + edit);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], "preview " + std::to_string(i));
    for (const Text& id : previews) EXPECT_TRUE(id);
    // The completion writes to this local, so the test must not end before it has run.
    bool destroyed = false;
    engine().destroyAllPreviews([&] { destroyed = true; });
    ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
}

// The change is made in a job without a completion, so the handler is the only thing that can end
// the wait.
TEST_F(GatewayTest, ResolutionChangesReachTheirHandler) {
    bool changed = false;
    engine().registerResolutionChangedCallback([&] { changed = true; });
    engine().submit([](VeloranEngine& e) { e.setResolution(1); }, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return changed; }));
}

TEST_F(GatewayTest, GraphModelListensBesideTheEditorsHandlerAndStoresEqualListsSilently) {
    int editorCalls = 0;
    engine().registerGraphChangedCallback([&] { ++editorCalls; });
    // Held by pointer so that the model can be destroyed in the middle of the test. The editor's
    // handler is registered before it and must not be displaced.
    auto model = std::make_unique<GraphModel>();
    EXPECT_TRUE(model->shaders()->empty()) << "filled on the first change, not at creation";
    const Text shader = await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); });
    // Gives the change event time to reach both listeners, since the await may be over before it
    // is delivered.
    pumpFor(0.05);
    EXPECT_GT(editorCalls, 0);
    ASSERT_EQ(model->shaders()->size(), 1u);
    EXPECT_EQ(model->shaders()->front().id, *shader);

    // A move changes no id: the lists are stored without telling observers.
    const uint64_t shadersSeen = model->shaders().revision();
    await([shader](VeloranEngine& e) { e.setConnectablePosition(*shader, 50.f, 60.f); });
    // Refreshed by hand, so the comparison does not depend on when the event arrives.
    model->refresh();
    EXPECT_EQ(model->shaders().revision(), shadersSeen);
    EXPECT_EQ(model->shaders()->front().posX, 50.f) << "the new list is stored all the same";

    engine().setSelectedConnectable(*shader);
    model->refresh();
    // Compares two optionals, so the model must hold an id and it must be the right one.
    EXPECT_EQ(model->selectedConnectableId().get(), shader);
    const uint64_t selectionSeen = model->selectedConnectableId().revision();
    engine().clearSelectedConnectable();
    model->refresh();
    EXPECT_EQ(model->selectedConnectableId().get(), std::nullopt);
    EXPECT_GT(model->selectedConnectableId().revision(), selectionSeen);

    // Once the model is gone, graph changes reach only the editor's handler.
    model.reset();
    // Counting starts again here, so the calls from the first part cannot stand in for the one
    // expected now.
    const int before = editorCalls;
    await([](VeloranEngine& e) { e.addShader(ShaderTypeIsoFract); });
    pumpFor(0.05);
    EXPECT_GT(editorCalls, before);
}

// Covers the two ways a request ends without a reply: failing by itself while the engine runs, and
// being cut off by a stop.
TEST_F(GatewayTest, CommunityRequestsAnswerOnce) {
    // Without a community service the bridge fails the request at once; a request still open when
    // the engine stops is answered once, after the stop returned.
    bool fetched = false;
    engine().fetchSharedStrand(
        "slug", [&](VeloranEngine::TextResult r) { fetched = std::holds_alternative<VeloranEngine::Error>(r); });
    EXPECT_FALSE(fetched) << "answers come after the request returned";
    // The flag is set only when the result holds an error, so a text would let this wait run out.
    EXPECT_TRUE(pumpUntil([&] { return fetched; }));

    // A list and not a flag, so a second answer to the same request would be seen.
    std::vector<std::string> answers;
    engine().fetchSharedStrand("slug", [&](VeloranEngine::TextResult r) {
        answers.push_back(std::get<VeloranEngine::Error>(r).localizedDescription);
    });
    engine().stop();
    // The stop itself must not call the handler; the answer is delivered only when the main thread
    // pumps again.
    EXPECT_TRUE(answers.empty());
    pumpFor(0.05);
    // Exactly one entry, and its text names the stop, which tells it from the failure of a missing
    // service above.
    EXPECT_EQ(answers, std::vector<std::string>{"Engine stopped"});
}

}  // namespace
}  // namespace clienttest
