#include "app/shell/Menus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/shell/AppEntry.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/client/TourState.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Context.h"
#include "platform/ui/Window.h"

namespace {

// Records the last menu entry in the control table ("menu-<title>").
void recordEntry(const char* title, bool enabled, bool selected) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui::ControlTable::shared().record(std::string("menu-") + title, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y},
                                      title, enabled, selected);
}

// The entry the keyboard stands on is also recorded as "menu-focus" (its title as the text).
void recordFocus(const char* title) {
    if (!ImGui::IsItemFocused()) return;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui::ControlTable::shared().record("menu-focus", ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, title);
}

// A menu item that also records itself.
bool item(const char* title, const char* shortcut = nullptr, bool selected = false, bool enabled = true) {
    const bool chosen = ImGui::MenuItem(title, shortcut, selected, enabled);
    recordEntry(title, enabled, selected);
    recordFocus(title);
    return chosen;
}

// A menu of the bar, or a submenu, whose title records itself (selected while it is open); its
// entries are drawn while it is open, with the popups' padding around them.
bool menu(const char* title, const std::function<void()>& entries) {
    bool open = false;
    {
        ui::PopupPaddingScope padded;
        open = ImGui::BeginMenu(title);
    }
    if (open) {
        entries();
        ImGui::EndMenu();
    }
    recordEntry(title, true, open);  // the menu's own window has ended: the last item is its title again
    recordFocus(title);
    return open;
}

}  // namespace

AppMenus::AppMenus(VeloranApp& app) : app_(app), panel_(std::make_unique<ui::FileDialog>()) {
    openLink = [model = std::weak_ptr<NodeEditorViewModel>(app.viewModel)](const std::string& link) {
        ui::openExternal(link, [model, link](const std::string& reason) {
            if (auto editor = model.lock()) editor->showToast("Could not open " + link + ": " + reason, ToastSeconds);
        });
    };
}
AppMenus::~AppMenus() = default;

ui::FileDialog& AppMenus::panel() { return *panel_; }

std::string AppMenus::suggestedSaveName(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof(date), "%m-%d-%y", &local);
    return std::string("Workspace-") + date + ".json";
}

void AppMenus::newWorkspace() { app_.viewModel->newWorkspace(); }

void AppMenus::openWorkspace(const std::string& path) { app_.viewModel->loadWorkspace(path); }

void AppMenus::saveWorkspaceAs(const std::string& path) {
    app_.viewModel->saveWorkspaceAs(path);  // a failure says why in a toast
}

namespace {
// The panels open in the folder of the open workspace; without one, where the panel was last.
std::filesystem::path workspaceFolder(const NodeEditorViewModel& model) {
    const auto& path = *model.currentWorkspacePath;
    return path ? std::filesystem::path(*path).parent_path() : std::filesystem::path();
}
}  // namespace

void AppMenus::presentOpenPanel() {
    ui::FileDialogOptions options;
    options.directory = workspaceFolder(*app_.viewModel);
    options.mode = ui::FileDialogMode::open;
    options.extensions = {"json"};
    panel_->present(options, [this](std::optional<std::filesystem::path> chosen) {
        if (chosen) openWorkspace(chosen->string());
    });
}

void AppMenus::presentSavePanel() {
    ui::FileDialogOptions options;
    options.directory = workspaceFolder(*app_.viewModel);
    options.mode = ui::FileDialogMode::save;
    options.extensions = {"json"};
    options.suggestedName = suggestedSaveName(std::time(nullptr));
    options.canCreateDirectories = true;
    panel_->present(options, [this](std::optional<std::filesystem::path> chosen) {
        if (chosen) saveWorkspaceAs(chosen->string());
    });
}

void AppMenus::saveCommand() {
    NodeEditorViewModel& model = *app_.viewModel;
    if (!model.currentWorkspacePath->has_value()) {
        presentSavePanel();
        return;
    }
    model.saveWorkspace();  // a failure says why in a toast
}

void AppMenus::setStretchPreviewWindows(bool stretch) {
    if (app_.stretchPreviewWindows == stretch) return;
    app_.stretchPreviewWindows = stretch;
    PreviewWindowManager::shared().setStretchToFill(stretch);
}

void AppMenus::setShowNodeHints(bool show) { ui::UserDefaults::standard().setBool(VeloranApp::ShowNodeHintsKey, show); }

void AppMenus::setClearOnDisconnect(bool clear) {
    if (app_.clearOnDisconnect() == clear && ui::UserDefaults::standard().has(VeloranApp::ClearOnDisconnectKey)) return;
    ui::UserDefaults::standard().setBool(VeloranApp::ClearOnDisconnectKey, clear);
    app_.viewModel->setClearOnDisconnect(clear);
}

void AppMenus::undo() {
    if (app_.viewModel->canUndo()) app_.viewModel->undo();
}

void AppMenus::redo() {
    if (app_.viewModel->canRedo()) app_.viewModel->redo();
}

void AppMenus::showWelcomeScreen() { app_.viewModel->showWelcomeScreen.set(true); }

void AppMenus::startTutorial() {
    app_.helpGuide->resetGuide();
    app_.viewModel->helpEnabled.set(true);
}

void AppMenus::openMenuBarForKeys() { menuBarKeysRequested_ = true; }

float AppMenus::drawMenuBar() {
    if (!ImGui::BeginMainMenuBar()) return 0;
    NodeEditorViewModel& model = *app_.viewModel;
    const bool ready = app_.engineStatus.kind == EngineStatus::Kind::ready;
    if (std::exchange(menuBarKeysRequested_, false)) {
        // F10: the first menu opens with the keyboard in it; pressed again, every menu closes.
        if (menuOpen_ && !ImGui::GetCurrentContext()->OpenPopupStack.empty()) {
            ImGui::ClosePopupToLevel(0, true);
            ImGui::FocusWindow(nullptr);
        } else {
            ImGui::OpenPopupEx(ImGui::GetID("Veloran"));
            ImGui::GetCurrentContext()->NavDisableHighlight = false;
        }
    }
    // The bar's menus. Left and Right from an open menu land on the next title, which opens; the
    // menu the keyboard came back from (Escape) leaves the bar to the editor.
    ImGuiWindow* bar = ImGui::GetCurrentWindow();
    std::optional<ImGuiID> openTitle, focusedTitle;
    auto menu = [&](const char* title, const std::function<void()>& entries) {
        const ImGuiID popup = ImGui::GetID(title);
        if (::menu(title, entries)) {
            openTitle = popup;
            bar->NavLastIds[ImGuiNavLayer_Menu] = ImGui::GetItemID();
        } else if (ImGui::IsItemFocused()) {
            focusedTitle = popup;
        }
    };
    menu("Veloran", [&] {
        if (item("Settings...", "Ctrl+,") && onSettings) onSettings();
        ImGui::Separator();
        if (item("Quit", "Ctrl+Q") && onQuit) onQuit();
    });
    menu("File", [&] {
        if (item("New", "Ctrl+N")) newWorkspace();
        if (item("Open...", "Ctrl+O")) presentOpenPanel();
        menu("Open Recent", [&] {
            app_.recents->drawMenuItems([this](const std::string& path) { openWorkspace(path); });
        });
        ImGui::Separator();
        if (item("Save", "Ctrl+S")) saveCommand();
        if (item("Save As...", "Shift+Ctrl+S")) presentSavePanel();
    });
    menu("Edit", [&] {
        if (item("Undo", "Ctrl+Z", false, ready && model.canUndo())) undo();
        if (item("Redo", "Shift+Ctrl+Z", false, ready && model.canRedo())) redo();
    });
    menu("View", [&] {
        if (item("Toggle Full Screen", "F11") && onToggleFullScreen) onToggleFullScreen();
        ImGui::Separator();
        if (item("Stretch Preview Windows", nullptr, app_.stretchPreviewWindows))
            setStretchPreviewWindows(!app_.stretchPreviewWindows);
        const bool hints = app_.showNodeHints();
        if (item("Show Node Hints", nullptr, hints)) setShowNodeHints(!hints);
        const bool clear = app_.clearOnDisconnect();
        if (item("Clear on Disconnect", nullptr, clear)) setClearOnDisconnect(!clear);
    });
    menu("Help", [&] {
        if (item("Veloran Tutorial")) startTutorial();
        if (item("Show Welcome Screen")) showWelcomeScreen();
        ImGui::Separator();
        const std::string visit = std::string("Visit ") + (WebSite + std::string_view(WebSite).find("//") + 2);
        if (item(visit.c_str())) openLink(WebSite);
        if (item("Send Feedback...")) openLink(FeedbackMail);
    });
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (openTitle) {
        lastOpenTitle_ = *openTitle;
    } else if (g.NavWindow == bar && g.NavLayer == ImGuiNavLayer_Menu && focusedTitle && g.NavMoveDir == ImGuiDir_None) {
        if (*focusedTitle != lastOpenTitle_)
            ImGui::OpenPopupEx(*focusedTitle);
        else
            ImGui::FocusWindow(nullptr);
    }
    menuOpen_ = openTitle.has_value();
    const float height = ImGui::GetWindowSize().y;
    ImGui::EndMainMenuBar();
    return height;
}

void AppMenus::drawPanels() {
    if (panel_->isOpen()) panel_->draw();
}

bool AppMenus::handleKey(int key, int mods, const ui::KeyContext& context) {
    const bool ctrl = mods & ui::modifier::Control, shift = mods & ui::modifier::Shift, alt = mods & ui::modifier::Alt;
    const bool plain = !ctrl && !shift && !alt;
    const bool command = ctrl && !alt;
    // The application's keys, in every window.
    if (command && !shift && key == ui::key::Q) {
        if (onQuit) onQuit();
        return true;
    }
    if (command && !shift && key == ui::key::Comma) {
        if (onSettings) onSettings();
        return true;
    }
    if (command && !shift && key == ui::key::W) {
        if (onCloseWindow) onCloseWindow(context.window);
        return true;
    }
    if (context.window == "settings" && plain && key == ui::key::Escape && !context.modalOpen && !context.textInputFocused) {
        if (onCloseWindow) onCloseWindow(context.window);
        return true;
    }
    // The main window's keys, while nothing there holds them.
    if (context.window != "main" || context.modalOpen) {
        // F10 closes the menu it opened.
        if (context.window == "main" && plain && key == ui::key::F10 && menuOpen_) {
            openMenuBarForKeys();
            return true;
        }
        return false;
    }
    if (plain && key == ui::key::F11) {
        if (onToggleFullScreen) onToggleFullScreen();
        return true;
    }
    if (plain && key == ui::key::F10) {
        openMenuBarForKeys();
        return true;
    }
    if (!command) return false;
    struct Shortcut {
        int key;
        bool shift;
        void (AppMenus::*run)();
    };
    static constexpr Shortcut Shortcuts[] = {
        {ui::key::N, false, &AppMenus::newWorkspace}, {ui::key::O, false, &AppMenus::presentOpenPanel},
        {ui::key::S, false, &AppMenus::saveCommand},  {ui::key::S, true, &AppMenus::presentSavePanel},
        {ui::key::Z, false, &AppMenus::undo},         {ui::key::Z, true, &AppMenus::redo},
    };
    for (const Shortcut& s : Shortcuts)
        if (s.key == key && s.shift == shift) {
            (this->*s.run)();
            return true;
        }
    return false;
}
