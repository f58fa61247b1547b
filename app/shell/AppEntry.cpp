#include "app/shell/AppEntry.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <cstdio>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "app/design/DSSupport.h"
#include "app/design/StockStyle.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/shell/ScreenshotService.h"
#include "app/shell/SharedStrandLinks.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/shell/WelcomeScreen.h"
#include "app/stage/PreviewWindows.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {

constexpr float StackSpacing = 12;
constexpr float SpinnerRadius = 10;
constexpr float ProgressBarWidth = 200;
constexpr float ProgressBarHeight = 4;
// The platform's system red, for the error symbol.
constexpr ImU32 SystemRed = IM_COL32(255, 69, 58, 255);

struct Line {
    ImFont* font;
    std::string text;
    ImU32 color;
    std::string id;
};

// A piece of a stack drawn by a function at its top centre.
struct Piece {
    float height = 0;
    std::function<void(ImVec2 topCentre)> draw;
};

// The line's text drawn with its top-centre at `at` and recorded in the control table; returns
// its height.
float drawLine(ImVec2 at, const Line& line) {
    const ImVec2 textSize = ds::textSize(line.font, line.text);
    const ImVec2 min(at.x - textSize.x / 2, at.y);
    ds::drawText(ImGui::GetWindowDrawList(), line.font, min, line.color, line.text);
    if (!line.id.empty()) ui::setNextControlId(line.id);
    ds::recordControl(min, ImVec2(min.x + textSize.x, min.y + textSize.y), line.text, true);
    return textSize.y;
}

// A vertical stack of lines centred in the current window, below a leading piece. Returns the
// top-centre of what would come next.
ImVec2 centredStack(const Piece& lead, const std::vector<Line>& lines) {
    const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    float height = lead.height;
    for (const Line& line : lines) height += StackSpacing + ds::textSize(line.font, line.text).y;
    ImVec2 at(origin.x + size.x / 2, origin.y + (size.y - height) / 2);
    lead.draw(at);
    at.y += lead.height;
    for (const Line& line : lines) at.y += StackSpacing + drawLine(ImVec2(at.x, at.y + StackSpacing), line);
    return ImVec2(at.x, at.y + StackSpacing);
}

// An indeterminate progress indicator: an arc turning once a second.
void spinner(ImVec2 centre, ImU32 color) {
    using namespace std::chrono;
    const double t = duration<double>(steady_clock::now().time_since_epoch()).count();
    const float start = float(std::fmod(t, 1.0) * 2 * M_PI);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PathArcTo(centre, SpinnerRadius, start, start + float(M_PI * 1.5), 24);
    list->PathStroke(color, 0, 2.5f);
    ui::requestAnimationFrame();  // it turns while it is shown
}

// The screens draw over the window's own background: it is cleared to the theme's.
// A determinate bar: the done part in the accent colour over a subtle track.
void progressBar(ImVec2 topCentre, float fraction, const ColorTokens& colors, const std::string& text) {
    const ImVec2 min(topCentre.x - ProgressBarWidth / 2, topCentre.y);
    const ImVec2 max(min.x + ProgressBarWidth, min.y + ProgressBarHeight);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(min, max, ds::u32(colors.borderSubtle), ProgressBarHeight / 2);
    const float done = std::clamp(fraction, 0.f, 1.f) * ProgressBarWidth;
    if (done > 0) list->AddRectFilled(min, ImVec2(min.x + done, max.y), ds::u32(colors.accent), ProgressBarHeight / 2);
    ui::setNextControlId("startup-progress-bar");
    ds::recordControl(min, max, text, true);
}

// The spinner and "Initializing Engine..."; below them, while catalogue previews render, how many
// of how many are done, with a bar.
void drawStartupScreen(const ColorTokens& colors, const EngineStartup& startup) {
    ImFont* body = ds::font(Font::system(13, FontWeight::regular));
    ImVec2 below = centredStack({SpinnerRadius * 2,
                                 [&](ImVec2 top) {
                                     spinner(ImVec2(top.x, top.y + SpinnerRadius), ds::u32(colors.textSecondary));
                                 }},
                                {{body, "Initializing Engine...", ds::u32(colors.textSecondary), "startup-status"}});
    if (!startup.showsProgress()) return;
    const std::string progress =
        "Preparing previews " + std::to_string(startup.previewsDone) + " of " + std::to_string(startup.previewsTotal);
    below.y += drawLine(below, {ds::font(Font::system(11, FontWeight::regular)), progress, ds::u32(colors.textTertiary),
                                "startup-progress"}) +
               StackSpacing;
    progressBar(below, float(startup.previewsDone) / float(startup.previewsTotal), colors, progress);
}

void drawErrorScreen(const ColorTokens& colors, const EngineStatus& status) {
    ImFont* symbol = ds::symbols(34);
    const std::string glyph = ui::symbolText("exclamationmark.triangle");
    const float symbolHeight = ds::textSize(symbol, glyph).y;
    centredStack(
        {symbolHeight,
         [&](ImVec2 top) {
             const ImVec2 size = ds::textSize(symbol, glyph);
             ds::drawText(ImGui::GetWindowDrawList(), symbol, ImVec2(top.x - size.x / 2, top.y), SystemRed, glyph);
         }},
        [&] {
            std::vector<Line> lines{
                {ds::font(Font::system(22, FontWeight::regular)), "Engine Error", ds::u32(colors.textPrimary),
                 "engine-error-title"},
                {ds::font(Font::system(13, FontWeight::regular)), status.message, ds::u32(colors.textSecondary),
                 "engine-error-message"}};
            if (!status.reason.empty())
                lines.push_back({ds::font(Font::system(13, FontWeight::regular)), status.reason,
                                 ds::u32(colors.textSecondary), "engine-error-reason"});
            return lines;
        }());
}

EngineStartup engineStartupOf(const VeloranEngine::Startup& startup) {
    using State = VeloranEngine::Startup::State;
    EngineStartup reading;
    reading.state = startup.state == State::ready     ? EngineStartup::State::ready
                    : startup.state == State::running ? EngineStartup::State::running
                                                      : EngineStartup::State::failed;
    reading.previewsDone = startup.previewsDone;
    reading.previewsTotal = startup.previewsTotal;
    reading.previewsRendered = startup.previewsRendered;
    return reading;
}

}  // namespace

VeloranApp::VeloranApp()
    : viewModel(NodeEditorViewModel::create()),
      helpGuide(std::make_unique<HelpGuideViewModel>()),
      recents(ShellRecentWorkspacesService::installShared()),
      screenshots(ShellScreenshotService::installShared()),
      initializeEngine([] { return VeloranEngine::shared().initialize(); }),
      beginInitializeEngine([] { return VeloranEngine::shared().beginInitialize(); }),
      readEngineStartup([] { return engineStartupOf(VeloranEngine::shared().startup()); }),
      readEngineStartupError([] { return VeloranEngine::shared().startupError(); }),
      editor_(std::make_unique<MainEditorView>(viewModel, themeManager, *helpGuide)),
      welcome_(std::make_unique<WelcomeView>()),
      stockLook_(ds::followThemeInStockControls(themeManager)) {
    // A preference that cannot be written (a read-only or full disk) says why instead of going
    // unnoticed; the session keeps it, and the next change tries again.
    ui::UserDefaults::standard().setWriteFailureHandler(
        [model = std::weak_ptr<NodeEditorViewModel>(viewModel)](const std::string& reason) {
            if (auto editor = model.lock()) editor->panels.showToast(SettingsNotSavedPrefix + reason);
        });
    // The stage's preview windows, with their keys ahead of the editor's; their save dialogs show
    // in the main window.
    previewWindows_ = StagePreviewWindows::installShared(viewModel, themeManager, TextureProvider::shared());
    previewWindows_->dialogsInMainWindow = true;
}

VeloranApp::~VeloranApp() {
    if (startupTimer_) startupTimer_->cancel();
    ui::UserDefaults::standard().setWriteFailureHandler(nullptr);
    PreviewWindowManager::install(nullptr);
}

bool VeloranApp::showNodeHints() const { return ui::UserDefaults::standard().boolForKey(ShowNodeHintsKey, true); }

bool VeloranApp::clearOnDisconnect() const {
    return ui::UserDefaults::standard().boolForKey(ClearOnDisconnectKey, true);
}

void VeloranApp::failEngineStart() {
    engineStatus = {EngineStatus::Kind::error, EngineFailureMessage, readEngineStartupError()};
}

void VeloranApp::startEngine() {
    if (engineStatus.kind != EngineStatus::Kind::ready) {
        engineStatus = {EngineStatus::Kind::initializing, {}, {}};
        if (presentNow) presentNow();
        if (!initializeEngine()) {
            failEngineStart();
            return;
        }
    }
    finishEngineStart();
}

void VeloranApp::beginEngineStart() {
    if (engineStatus.kind == EngineStatus::Kind::ready) return finishEngineStart();
    engineStatus = {EngineStatus::Kind::initializing, {}, {}};
    startup_ = {};
    if (!beginInitializeEngine()) {
        failEngineStart();
        waitingSlugs_.clear();
        return;
    }
    if (presentNow) presentNow();
    if (startupTimer_) startupTimer_->cancel();
    startupTimer_ = ui::MainQueue::shared().schedule(1.0 / 60, true, [this](ui::Timer&) { followEngineStart(); });
}

void VeloranApp::followEngineStart() {
    startup_ = readEngineStartup();
    if (startup_.state == EngineStartup::State::running) return;
    startupTimer_->cancel();
    if (startup_.state == EngineStartup::State::ready)
        finishEngineStart();
    else
        failEngineStart();
    waitingSlugs_.clear();
}

void VeloranApp::finishEngineStart() {
    VeloranEngine& engine = VeloranEngine::shared();
    engine.start();
    viewModel->edits.edit(&VeloranEngine::setClearOnDisconnect, clearOnDisconnect());
    engineStatus = {EngineStatus::Kind::ready, {}, {}};
    viewModel->setup();
    helpGuide->setViewModel(viewModel);
    for (const std::string& slug : std::exchange(waitingSlugs_, {})) viewModel->community.openSharedStrand(slug);
}

void VeloranApp::drawRoot() {
    colorSchemeObserver.contentAppeared();
    const ColorTokens& colors = themeManager.colors();
    switch (engineStatus.kind) {
        case EngineStatus::Kind::idle:
        case EngineStatus::Kind::initializing: drawStartupScreen(colors, startup_); break;
        case EngineStatus::Kind::error: drawErrorScreen(colors, engineStatus); break;
        case EngineStatus::Kind::ready: {
            editor_->draw();
            const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            if (*viewModel->panels.showWelcomeScreen) {
                ViewContext context = ViewContext::of(*viewModel, themeManager, helpGuide.get(), ui::keyContextOf("main"));
                welcome_->draw(ui::Rect{origin.x, origin.y, size.x, size.y}, context);
            }
            break;
        }
    }
    if (screenshots->panel().isOpen()) screenshots->panel().draw();
    if (previewWindows_->recordingDialog().isOpen()) previewWindows_->recordingDialog().draw();
}

bool VeloranApp::screenSettled() const {
    switch (engineStatus.kind) {
        case EngineStatus::Kind::idle:
        case EngineStatus::Kind::initializing: return false;
        case EngineStatus::Kind::error: return true;
        case EngineStatus::Kind::ready: return !*viewModel->panels.showWelcomeScreen || welcome_->settled();
    }
    return true;
}

namespace {

// A text from outside (of any length) where no view fits it to a width: on one line, its control
// characters shown as "?", and at most `longest` bytes, cut at a character with "…".
std::string shortLine(const std::string& text, size_t longest) {
    std::string shown;
    for (unsigned char c : text.substr(0, longest + 1)) shown += c < 0x20 || c == 0x7f ? '?' : char(c);
    if (shown.size() > longest) {
        size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "\u2026";
    }
    return shown;
}

}  // namespace

std::string VeloranApp::refusedLinkMessage(const std::string& link) {
    return "Link not opened: " + shortLine(link, 60) + " (Veloran opens veloran://strands/<name> links)";
}

std::string VeloranApp::windowTitle() const {
    // The desktop lays the title out: a workspace's name is kept to what a title bar shows.
    const auto& name = *viewModel->panels.currentWorkspaceName;
    return name && !name->empty() ? shortLine(*name, 120) : "Veloran";
}

bool VeloranApp::handleIncomingURL(const std::string& link) {
    const auto slug = strandSlugFromLink(link);
    if (!slug) {
        // Said in the running window, so a link from the desktop that does nothing is not a mystery.
        if (!link.empty()) viewModel->panels.showToast(refusedLinkMessage(link), 5.0);
        return false;
    }
    if (engineStatus.kind == EngineStatus::Kind::initializing)
        waitingSlugs_.push_back(*slug);
    else
        viewModel->community.openSharedStrand(*slug);
    return true;
}

bool VeloranApp::handleWillTerminate() {
    if (terminated_) return false;
    terminated_ = true;
    if (startupTimer_) startupTimer_->cancel();
    viewModel->cleanupOnQuit();
    VeloranEngine& engine = VeloranEngine::shared();
    // A start-up still running ends without making the rest; nothing of it is saved.
    engine.cancelInitialize();
    const bool wasRunning = engine.isRunning();
    engine.stop();
    // Edits made since the engine's last autosave are written now that its thread has ended.
    if (wasRunning && !engine.saveConfiguration())
        std::fprintf(stderr, "VeloranApp: failed to save the configuration at quit\n");
    return true;
}
