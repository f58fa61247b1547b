#include "app/shell/AppEntry.h"

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/DSSupport.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/shell/ScreenshotService.h"
#include "app/shell/SharedStrandLinks.h"
#include "app/client/TourState.h"
#include "app/shell/WelcomeScreen.h"
#include "app/stage/PreviewWindows.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Symbols.h"

namespace {

constexpr float StackSpacing = 12;
constexpr float SpinnerRadius = 10;
// The platform's system red, for the error symbol.
constexpr ImU32 SystemRed = IM_COL32(255, 69, 58, 255);

struct Line {
    ImFont* font;
    std::string text;
    ImU32 color;
    std::string id;
};

// A vertical stack of lines centred in the current window, below an optional leading piece of
// the given height (drawn by `lead` at its top centre).
void centredStack(float leadHeight, const std::function<void(ImVec2 topCentre)>& lead, const std::vector<Line>& lines) {
    const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    float height = leadHeight;
    for (const Line& line : lines) height += StackSpacing + ds::textSize(line.font, line.text).y;
    float y = origin.y + (size.y - height) / 2;
    const float centreX = origin.x + size.x / 2;
    if (lead) lead(ImVec2(centreX, y));
    y += leadHeight;
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (const Line& line : lines) {
        y += StackSpacing;
        const ImVec2 textSize = ds::textSize(line.font, line.text);
        const ImVec2 at(centreX - textSize.x / 2, y);
        ds::drawText(list, line.font, at, line.color, line.text);
        if (!line.id.empty()) ui::setNextControlId(line.id);
        ds::recordControl(at, ImVec2(at.x + textSize.x, at.y + textSize.y), line.text, true);
        y += textSize.y;
    }
}

void fillBackground(const ColorTokens& colors) {
    const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::GetWindowDrawList()->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y),
                                              ds::u32(colors.background));
}

// An indeterminate progress indicator: an arc turning once a second.
void spinner(ImVec2 centre, ImU32 color) {
    using namespace std::chrono;
    const double t = duration<double>(steady_clock::now().time_since_epoch()).count();
    const float start = float(std::fmod(t, 1.0) * 2 * M_PI);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PathArcTo(centre, SpinnerRadius, start, start + float(M_PI * 1.5), 24);
    list->PathStroke(color, 0, 2.5f);
}

void drawStartupScreen(const ColorTokens& colors) {
    fillBackground(colors);
    ImFont* body = ds::font(Font::system(13, FontWeight::regular));
    centredStack(
        SpinnerRadius * 2, [&](ImVec2 top) { spinner(ImVec2(top.x, top.y + SpinnerRadius), ds::u32(colors.textSecondary)); },
        {{body, "Initializing Engine...", ds::u32(colors.textSecondary), "startup-status"}});
}

void drawErrorScreen(const ColorTokens& colors, const std::string& message) {
    fillBackground(colors);
    ImFont* symbol = ds::symbols(34);
    const std::string glyph = ui::symbolText("exclamationmark.triangle");
    const float symbolHeight = ds::textSize(symbol, glyph).y;
    centredStack(
        symbolHeight,
        [&](ImVec2 top) {
            const ImVec2 size = ds::textSize(symbol, glyph);
            ds::drawText(ImGui::GetWindowDrawList(), symbol, ImVec2(top.x - size.x / 2, top.y), SystemRed, glyph);
        },
        {{ds::font(Font::system(22, FontWeight::regular)), "Engine Error", ds::u32(colors.textPrimary), "engine-error-title"},
         {ds::font(Font::system(13, FontWeight::regular)), message, ds::u32(colors.textSecondary), "engine-error-message"}});
}

}  // namespace

VeloranApp::VeloranApp()
    : viewModel(NodeEditorViewModel::create()),
      helpGuide(std::make_unique<HelpGuideViewModel>()),
      recents(ShellRecentWorkspacesService::installShared()),
      screenshots(ShellScreenshotService::installShared()),
      initializeEngine([] { return VeloranEngine::shared().initialize(); }),
      editor_(std::make_unique<MainEditorView>(viewModel, themeManager, *helpGuide)),
      welcome_(std::make_unique<WelcomeView>()) {
    // The stage's preview windows, with their keys ahead of the editor's.
    StagePreviewWindows::installShared(viewModel, themeManager);
}

VeloranApp::~VeloranApp() { PreviewWindowManager::install(nullptr); }

bool VeloranApp::showNodeHints() const { return ui::UserDefaults::standard().boolForKey(ShowNodeHintsKey, true); }

bool VeloranApp::clearOnDisconnect() const {
    return ui::UserDefaults::standard().boolForKey(ClearOnDisconnectKey, true);
}

void VeloranApp::startEngine() {
    VeloranEngine& engine = VeloranEngine::shared();
    if (engineStatus.kind != EngineStatus::Kind::ready) {
        engineStatus = {EngineStatus::Kind::initializing, {}};
        if (presentNow) presentNow();
        if (!initializeEngine()) {
            engineStatus = {EngineStatus::Kind::error, EngineFailureMessage};
            return;
        }
    }
    engine.start();
    viewModel->setClearOnDisconnect(clearOnDisconnect());
    engineStatus = {EngineStatus::Kind::ready, {}};
    viewModel->setup();
    helpGuide->setViewModel(viewModel);
}

void VeloranApp::drawRoot() {
    colorSchemeObserver.contentAppeared();
    const ColorTokens& colors = themeManager.colors();
    switch (engineStatus.kind) {
        case EngineStatus::Kind::idle:
        case EngineStatus::Kind::initializing: drawStartupScreen(colors); break;
        case EngineStatus::Kind::error: drawErrorScreen(colors, engineStatus.message); break;
        case EngineStatus::Kind::ready: {
            editor_->draw();
            const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            if (*viewModel->showWelcomeScreen) {
                ViewContext context = ViewContext::of(*viewModel, themeManager, helpGuide.get(), ui::keyContextOf("main"));
                welcome_->draw(ui::Rect{origin.x, origin.y, size.x, size.y}, context);
            }
            break;
        }
    }
    if (screenshots->panel().isOpen()) screenshots->panel().draw();
}

std::string VeloranApp::windowTitle() const {
    const auto& name = *viewModel->currentWorkspaceName;
    return name && !name->empty() ? *name : "Veloran";
}

bool VeloranApp::handleIncomingURL(const std::string& link) {
    const auto slug = strandSlugFromLink(link);
    if (!slug) return false;
    viewModel->openSharedStrand(*slug);
    return true;
}

bool VeloranApp::handleWillTerminate() {
    if (terminated_) return false;
    terminated_ = true;
    viewModel->cleanupOnQuit();
    VeloranEngine& engine = VeloranEngine::shared();
    const bool wasRunning = engine.isRunning();
    engine.stop();
    // Edits made since the engine's last autosave are written now that its thread has ended.
    if (wasRunning && !engine.saveConfiguration())
        std::fprintf(stderr, "VeloranApp: failed to save the configuration at quit\n");
    return true;
}
