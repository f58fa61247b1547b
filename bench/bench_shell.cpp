// The application shell: one frame of the main window at 1280 x 800 showing the editor's frame
// (menu bar, toolbar, sidebar, canvas, inspector and audio panel places, a toast), built
// headless, and drawn whole in a real window (under Xvfb on the software renderer) when there is
// a display (counter: the process's CPU time a frame, the rasterizer's threads included); and the CPU the real program takes while nothing moves, on the welcome screen and in
// the empty editor of a later launch with the sidebar's previews still (BM_IdleProgram/0 and /1,
// percent of one core over ten seconds, after it settled), in that editor with the sidebar's
// live previews on, as they are by default (/2: pictures move there), and on the welcome screen
// as shipped, the sidebar's live previews on behind its backdrop (/3).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <imgui.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/Menus.h"
#include "bench/BenchMain.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

namespace {

// The editor as a user sees it with a node selected, the audio panel open and a toast.
void showBusyEditor(VeloranApp& app) {
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    NodeEditorViewModel& model = *app.viewModel;
    model.panels.showWelcomeScreen.set(false);  // the editor itself, not the welcome screen over it
    model.graph.selectedNodeIds.set({"node"});
    model.panels.showAudioPanel.set(true);
    model.panels.toastMessage.set("Saved \"Set.json\"");
    model.panels.currentWorkspaceName.set("Set");
}

void drawMain(VeloranApp& app, AppMenus& menus) {
    const float menu = menus.drawMenuBar();
    ImGui::SetCursorScreenPos(ImVec2(0, menu));
    ImGui::BeginChild("##root", ImVec2(1280, 800 - menu), false, ImGuiWindowFlags_NoScrollbar);
    app.drawRoot();
    ImGui::EndChild();
}

}  // namespace

static void BM_MainWindowFrameHeadless(benchmark::State& state) {
    ui::Context context;
    ui::Context::Scope scope(context);
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    VeloranApp app;
    AppMenus menus(app);
    DSThemeScope theme(app.themeManager);
    showBusyEditor(app);
    double last = 0;
    auto frame = [&] {
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        drawMain(app, menus);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();  // fonts baked
    for (auto _ : state) frame();
}
BENCHMARK(BM_MainWindowFrameHeadless)->Unit(benchmark::kMicrosecond);

namespace {
// This process's CPU time (all threads, user and system), in seconds.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
}  // namespace

static void BM_MainWindowFrameDrawn(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto window = ui::UiWindow::create({"main", "Veloran", 1280, 800, true, true, true, 1.f});
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    VeloranApp app;
    AppMenus menus(app);
    DSThemeScope theme(app.themeManager);
    showBusyEditor(app);
    window->draw = [&] { drawMain(app, menus); };
    for (int i = 0; i < 3; ++i) window->frame();
    // Each frame drawn whole (the same draw data again would be drawn nowhere); the process's CPU
    // time a frame counts the rasterizer's threads too.
    const double before = processCpuSeconds();
    for (auto _ : state) {
        window->forgetFrame();
        window->frame();
    }
    window->present(true);
    state.counters["cpu_ms_a_frame"] = 1000.0 * (processCpuSeconds() - before) / double(state.iterations());
}
BENCHMARK(BM_MainWindowFrameDrawn)->Unit(benchmark::kMillisecond);

namespace {

namespace fs = std::filesystem;

// The process's CPU time (user and system, all threads) in seconds; -1 once it is gone.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after the name.
    if (fields.size() < 13) return -1;
    return double(std::stoull(fields[11]) + std::stoull(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

bool fileHolds(const fs::path& path, const std::string& text) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {}).find(text) != std::string::npos;
}

}  // namespace

// The program as users start it, idle: arg 0 the welcome screen, 1 the empty editor, both with
// the sidebar's previews still; 2 the empty editor with its live previews; 3 the welcome screen
// with them (the sidebar as shipped).
static void BM_IdleProgram(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const bool welcome = state.range(0) == 0 || state.range(0) == 3, live = state.range(0) >= 2;
    const fs::path root = fs::path(std::getenv("HOME")).parent_path() / ("idle-" + std::to_string(state.range(0)));
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app/veloran";
    fs::create_directories(root / "config/veloran");
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // A later launch of a user who went through the guided tour (its arrow moves while it shows).
    std::ofstream(root / "config/veloran/defaults.json")
        << R"({"veloran_help_autostarted": true, "veloran_help_completed": true, "veloran_welcome_enabled": )"
        << (welcome ? "true" : "false") << R"(, "sidebarLivePreview": )" << (live ? "true" : "false") << "}";
    const fs::path dump = root / "dump.json";
    const std::pair<std::string, fs::path> own[] = {{"HOME", root}, {"XDG_CONFIG_HOME", root / "config"},
                                                    {"XDG_DATA_HOME", root / "data"}, {"XDG_RUNTIME_DIR", root / "runtime"},
                                                    {"VLR_UI_DUMP", dump}};
    std::vector<std::string> env;
    for (char** e = ::environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(own), std::end(own), [&](const auto& o) { return entry.starts_with(o.first + "="); }))
            env.push_back(entry);
    }
    for (const auto& [key, value] : own) env.push_back(key + "=" + value.string());
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str()), nullptr};
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (root / "veloran.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        state.SkipWithError("the program did not start");
        return;
    }
    // Up once the dumped table shows the screen; then time for the work of a start (the templates'
    // previews are made and read) to end.
    const auto up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const char* shown = welcome ? "welcome-scrim" : "canvas";
    while (std::chrono::steady_clock::now() < up && !(fileHolds(dump, shown) && (welcome || !fileHolds(dump, "welcome-scrim"))))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(20));
    for (auto _ : state) {
        const double before = cpuSeconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double after = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_a_core"] = before < 0 || after < 0 ? -1 : 100.0 * (after - before) / wall;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_IdleProgram)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

VELORAN_BENCHMARK_MAIN()
