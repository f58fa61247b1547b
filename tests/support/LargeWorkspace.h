#pragma once
// A large workspace as a performer builds one: a DirtyPlasma source and rows of twelve of the plain
// effects, the whole a chain from the source through every row, made through the front end's
// engine client in this process and saved to a file. For the program tests and benchmarks that
// open it in the real program. Needs a display (the engine's hidden window) and the front end.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/client/VeloranEngine.h"
#include "platform/ui/MainQueue.h"

namespace veloran::test::large_workspace {

inline constexpr int64_t DirtyPlasmaSource = 38;
// One row: twelve of the plain effects.
inline constexpr int64_t RowEffects[] = {1, 2, 3, 4, 5, 9, 12, 13, 21, 22, 33, 35};
inline constexpr int RowLength = int(std::size(RowEffects));
// Where the cards stand on the canvas: rows of twelve, this far apart.
inline constexpr float ColumnStep = 300, RowStep = 260;

// Runs the job on the engine client's worker and the main queue until its completion ran.
template <class R>
R await(VeloranEngine& engine, std::function<R(VeloranEngine&)> job) {
    R result{};
    bool done = false;
    engine.submit(std::move(job), [&](R value) {
        result = std::move(value);
        done = true;
    });
    while (!done)
        if (ui::MainQueue::shared().runDue() == 0) std::this_thread::yield();
    return result;
}

// Saves a workspace of `nodes` nodes: the source, then the effects in rows of twelve, cabled from
// the far end, so the chain reaches the source (and the engine draws it) last. Starts this
// process's engine and stops it again; false when a step failed. `chain` receives the nodes' ids
// in the chain's order, the source first.
inline bool write(const std::filesystem::path& path, int nodes, std::vector<std::string>* chain = nullptr) {
    ui::MainQueue::shared().bindToCurrentThread();
    VeloranEngine& engine = VeloranEngine::shared();
    if (!engine.initialize()) return false;
    engine.start();
    const bool saved = await<bool>(engine, [&](VeloranEngine& e) {
        e.clearGraph();
        std::vector<std::string> ids;
        auto source = e.addShaderVideoSource(DirtyPlasmaSource);
        if (!source) return false;
        ids.push_back(*source);
        for (int i = 0; i + 1 < nodes; ++i) {
            auto effect = e.addShader(RowEffects[i % RowLength]);
            if (!effect) return false;
            e.setConnectablePosition(*effect, ColumnStep * float(i % RowLength + 1), RowStep * float(i / RowLength));
            ids.push_back(*effect);
        }
        for (size_t i = ids.size() - 1; i > 0; --i)
            if (!e.makeConnection(ids[i - 1], ids[i], i == 1 ? 1 : 0, 0, 0)) return false;
        if (chain) *chain = ids;
        return e.saveWorkspaceToPath(path.string(), path.stem().string());
    });
    engine.stop();
    return saved;
}

// A fresh home for the program, `root`/home (the root emptied first), that opens on the editor
// (no welcome screen, no tour), with a workspace of `nodes` nodes saved in it (write); the
// workspace's file name, or empty when it could not be made. `chain` as for write.
inline std::string freshHome(const std::filesystem::path& root, int nodes, std::vector<std::string>* chain = nullptr) {
    const std::filesystem::path home = root / "home";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(home / "config/veloran");
    std::ofstream(home / "config/veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    const std::string name = "show" + std::to_string(nodes) + ".json";
    return write(home / name, nodes, chain) ? name : "";
}

}  // namespace veloran::test::large_workspace
