/*
 * Draws the main window's menu bar and runs its commands, whether chosen in a menu or typed as
 * keys. Both routes end in the same AppMenus methods, which act on the editor model, the
 * preferences, the file panel or the callbacks that the owner has set. The bar takes its hints
 * from the table that handleKey searches, and entries record their rectangle and state in the
 * control table as they are drawn. An F10 press only sets a flag; drawMenuBar uses it up at its
 * next draw, where the ImGui popups can be opened or closed.
 */
#include "app/shell/Menus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/shell/AppEntry.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/client/HelpGuideViewModel.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Context.h"
#include "platform/ui/Window.h"

namespace {

// Records the last menu entry in the control table ("menu-<title>").
void recordEntry(const char* title, bool enabled, bool selected) {
    // Reads ImGui's last item, so it has to run right after the entry is submitted, before another
    // item takes that role.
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

// The key hint of a menu's entry, from the table of shortcuts; none when it has no key.
std::string hintOf(const char* title) {
    // Matches by title alone, not by menu: if two entries shared a title, both would show the hint
    // of the first row found.
    for (const AppMenus::Shortcut& s : AppMenus::shortcuts())
        if (std::string_view(s.title) == title) return s.hint();
    return {};
}

// A menu item that also records itself; its key hint comes from the table of shortcuts.
bool item(const char* title, bool selected = false, bool enabled = true) {
    const std::string hint = hintOf(title);
    // The hint is only text to ImGui, which does not act on it; the key itself runs through
    // handleKey.
    const bool chosen = ImGui::MenuItem(title, hint.empty() ? nullptr : hint.c_str(), selected, enabled);
    recordEntry(title, enabled, selected);
    recordFocus(title);
    return chosen;
}

// A menu of the bar, or a submenu, whose title records itself (selected while it is open); its
// entries are drawn while it is open, with the popups' padding around them.
bool menu(const char* title, const std::function<void()>& entries) {
    bool open = false;
    {
        // The scope closes before the entries run, so the padding is in force only while BeginMenu
        // begins the popup's window.
        ui::PopupPaddingScope padded;
        open = ImGui::BeginMenu(title);
    }
    // EndMenu may be called only after BeginMenu returned true.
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
    // Holding the model weakly means that a pending link neither keeps the editor alive nor
    // reaches it once it is gone; a failure reported after that shows no toast.
    openLink = [model = std::weak_ptr<NodeEditorViewModel>(app.viewModel)](const std::string& link) {
        ui::openExternal(link, [model, link](const std::string& reason) {
            if (auto editor = model.lock()) editor->panels.showToast("Could not open " + link + ": " + reason, ToastSeconds);
        });
    };
}
AppMenus::~AppMenus() = default;

ui::FileDialog& AppMenus::panel() { return *panel_; }

std::string AppMenus::suggestedSaveName(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    // Month, day and year at two digits each plus two dashes make eight characters, nine bytes
    // with the terminator. Slashes in their place would be read as folders in the file name.
    char date[16];
    std::strftime(date, sizeof(date), "%m-%d-%y", &local);
    return std::string("Workspace-") + date + ".json";
}

void AppMenus::newWorkspace() { app_.viewModel->panels.newWorkspace(); }

void AppMenus::openWorkspace(const std::string& path) { app_.viewModel->panels.loadWorkspace(path); }

void AppMenus::saveWorkspaceAs(const std::string& path) {
    app_.viewModel->panels.saveWorkspaceAs(path);  // a failure says why in a toast
}

namespace {
// The panels open in the folder of the open workspace; without one, where the panel was last.
std::filesystem::path workspaceFolder(const NodeEditorViewModel& model) {
    // The published value is itself an optional, empty while the workspace has no file; the empty
    // path returned then leaves the choice of folder to the dialog.
    const auto& path = *model.panels.currentWorkspacePath;
    return path ? std::filesystem::path(*path).parent_path() : std::filesystem::path();
}
}  // namespace

void AppMenus::presentOpenPanel() {
    ui::FileDialogOptions options;
    options.directory = workspaceFolder(*app_.viewModel);
    options.mode = ui::FileDialogMode::open;
    options.extensions = {"json"};
    // The callback comes with an empty optional when no file was chosen, and the current workspace
    // then stays as it is.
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
    // Without a path there is nowhere to write, so Save becomes Save As, and nothing is saved
    // until a file is chosen in the panel.
    if (!model.panels.currentWorkspacePath->has_value()) {
        presentSavePanel();
        return;
    }
    model.panels.saveWorkspace();  // a failure says why in a toast
}

void AppMenus::setStretchPreviewWindows(bool stretch) {
    // The app's field and the preview windows change together here. Setting the field elsewhere
    // would leave the windows behind, and a later call with the same value would return without
    // correcting them.
    if (app_.stretchPreviewWindows == stretch) return;
    app_.stretchPreviewWindows = stretch;
    PreviewWindowManager::shared().setStretchToFill(stretch);
}

void AppMenus::setShowNodeHints(bool show) { ui::UserDefaults::standard().setBool(VeloranApp::ShowNodeHintsKey, show); }

void AppMenus::setClearOnDisconnect(bool clear) {
    // Returns early only if the value is unchanged and also stored. Choosing the value that
    // already applies by default therefore still writes the key, and the engine is told as well.
    if (app_.clearOnDisconnect() == clear && ui::UserDefaults::standard().has(VeloranApp::ClearOnDisconnectKey)) return;
    ui::UserDefaults::standard().setBool(VeloranApp::ClearOnDisconnectKey, clear);
    app_.viewModel->edits.edit(&VeloranEngine::setClearOnDisconnect, clear);
}

void AppMenus::undo() {
    // A shortcut arrives here without passing the menu entry and its enabled state, so the check
    // is made again.
    if (app_.viewModel->graph.canUndo()) app_.viewModel->graph.undo();
}

void AppMenus::redo() {
    if (app_.viewModel->graph.canRedo()) app_.viewModel->graph.redo();
}

void AppMenus::showWelcomeScreen() { app_.viewModel->panels.showWelcomeScreen.set(true); }

void AppMenus::startTutorial() {
    app_.helpGuide->resetGuide();
    app_.viewModel->panels.helpEnabled.set(true);
}

void AppMenus::openMenuBarForKeys() { menuBarKeysRequested_ = true; }

float AppMenus::drawMenuBar() {
    // When ImGui draws no bar, EndMainMenuBar must not be called; a waiting F10 request is kept
    // for a later draw.
    if (!ImGui::BeginMainMenuBar()) return 0;
    NodeEditorViewModel& model = *app_.viewModel;
    const bool ready = app_.engineStatus.kind == EngineStatus::Kind::ready;
    // Reading the flag also clears it, so one press acts once.
    if (std::exchange(menuBarKeysRequested_, false)) {
        // F10: the first menu opens with the keyboard in it; pressed again, every menu closes.
        if (menuOpen_ && !ImGui::GetCurrentContext()->OpenPopupStack.empty()) {
            // menuOpen_ still tells of the previous draw, since no menu has been submitted yet in
            // this one. The popup stack is tested too because ClosePopupToLevel needs an open
            // popup; level 0 closes the bar's menu with its submenus.
            ImGui::ClosePopupToLevel(0, true);
            ImGui::FocusWindow(nullptr);
        } else {
            // The id must come from the first menu's exact title, taken in the bar's window:
            // BeginMenu derives its popup id in the same way and so finds the menu open further
            // down in this frame.
            ImGui::OpenPopupEx(ImGui::GetID("Veloran"));
            ImGui::GetCurrentContext()->NavDisableHighlight = false;
        }
    }
    // The bar's menus. Left and Right from an open menu land on the next title, which opens; the
    // menu the keyboard came back from (Escape) leaves the bar to the editor.
    ImGuiWindow* bar = ImGui::GetCurrentWindow();
    // Filled while the titles are drawn and weighed after the last one, when it is known whether a
    // menu is open.
    std::optional<ImGuiID> openTitle, focusedTitle;
    auto menu = [&](const char* title, const std::function<void()>& entries) {
        // Taken before the menu is drawn, while the window holding the title is current.
        const ImGuiID popup = ImGui::GetID(title);
        if (::menu(title, entries)) {
            // "Open Recent" passes through here too, from inside File. File's own assignment
            // follows once its entries have run, so the value ends as the id of the bar's menu.
            openTitle = popup;
            // Stores the open title as the bar's last keyboard position, so that focus coming back
            // to the bar lands on it.
            bar->NavLastIds[ImGuiNavLayer_Menu] = ImGui::GetItemID();
        } else if (ImGui::IsItemFocused()) {
            focusedTitle = popup;
        }
    };
    menu("Veloran", [&] {
        if (item("Settings...")) showSettings();
        ImGui::Separator();
        if (item("Quit")) quit();
    });
    menu("File", [&] {
        if (item("New")) newWorkspace();
        if (item("Open...")) presentOpenPanel();
        menu("Open Recent", [&] {
            app_.recents->drawMenuItems([this](const std::string& path) { openWorkspace(path); });
        });
        ImGui::Separator();
        if (item("Save")) saveCommand();
        if (item("Save As...")) presentSavePanel();
    });
    menu("Edit", [&] {
        if (item("Undo", false, ready && model.graph.canUndo())) undo();
        if (item("Redo", false, ready && model.graph.canRedo())) redo();
    });
    menu("View", [&] {
        if (item("Toggle Full Screen")) toggleFullScreen();
        ImGui::Separator();
        if (item("Stretch Preview Windows", app_.stretchPreviewWindows))
            setStretchPreviewWindows(!app_.stretchPreviewWindows);
        // The value shown by the tick is also the one negated, so choosing the entry flips what
        // the user saw.
        const bool hints = app_.showNodeHints();
        if (item("Show Node Hints", hints)) setShowNodeHints(!hints);
        const bool clear = app_.clearOnDisconnect();
        if (item("Clear on Disconnect", clear)) setClearOnDisconnect(!clear);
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
        // After Escape closes File, the focused title equals lastOpenTitle_ and the bar gives up
        // the focus. After Right moves from File to Edit the ids differ, so Edit opens.
        if (*focusedTitle != lastOpenTitle_)
            ImGui::OpenPopupEx(*focusedTitle);
        else
            ImGui::FocusWindow(nullptr);
    }
    // Read by handleKey and, at the next draw, by the F10 branch above.
    menuOpen_ = openTitle.has_value();
    // Must be read before EndMainMenuBar, while the bar is still the current window.
    const float height = ImGui::GetWindowSize().y;
    ImGui::EndMainMenuBar();
    return height;
}

void AppMenus::drawPanels() {
    if (panel_->isOpen()) panel_->draw();
}

const std::vector<AppMenus::Shortcut>& AppMenus::shortcuts() {
    using namespace ui::modifier;
    // Titles must equal those drawMenuBar passes, letter for letter, or the entry loses its hint
    // while its key still works.
    static const std::vector<Shortcut> table = {
        {"Veloran", "Settings...", ui::key::Comma, Control, true, &AppMenus::showSettings},
        {"Veloran", "Quit", ui::key::Q, Control, true, &AppMenus::quit},
        {"File", "New", ui::key::N, Control, false, &AppMenus::newWorkspace},
        {"File", "Open...", ui::key::O, Control, false, &AppMenus::presentOpenPanel},
        {"File", "Save", ui::key::S, Control, false, &AppMenus::saveCommand},
        {"File", "Save As...", ui::key::S, Alt | Control, false, &AppMenus::presentSavePanel},
        {"Edit", "Undo", ui::key::Z, Control, false, &AppMenus::undo},
        {"Edit", "Redo", ui::key::Z, Shift | Control, false, &AppMenus::redo},
        {"View", "Toggle Full Screen", ui::key::F11, 0, false, &AppMenus::toggleFullScreen},
    };
    return table;
}

std::string AppMenus::Shortcut::hint() const {
    std::string text;
    if (modifiers & ui::modifier::Alt) text += "Alt+";
    if (modifiers & ui::modifier::Shift) text += "Shift+";
    if (modifiers & ui::modifier::Control) text += "Ctrl+";
    if (key >= ui::key::A && key <= ui::key::A + 25) return text + char(key);
    if (key == ui::key::Comma) return text + ",";
    // F1 is counted back from F10, which relies on consecutive codes: F11 is F1 + 10, and 10 + 1
    // prints "F11".
    constexpr int F1 = ui::key::F10 - 9;
    if (key >= F1 && key < F1 + 25) return text + "F" + std::to_string(key - F1 + 1);
    // A shortcut on a key outside these ranges needs a branch of its own, or its hint ends in "?".
    return text + "?";
}

void AppMenus::showSettings() {
    // Calling an empty std::function would throw, so an unset callback makes the command do
    // nothing.
    if (onSettings) onSettings();
}

void AppMenus::quit() {
    if (onQuit) onQuit();
}

void AppMenus::toggleFullScreen() {
    if (onToggleFullScreen) onToggleFullScreen();
}

bool AppMenus::handleKey(int key, int mods, const ui::KeyContext& context) {
    // Other modifier bits are masked out and cannot keep a shortcut from matching.
    const int held = mods & (ui::modifier::Shift | ui::modifier::Control | ui::modifier::Alt);
    const bool plain = held == 0;
    // Modifiers are compared exactly, so Alt+Ctrl+S runs Save As and does not also match the row
    // for Save.
    auto run = [&](bool everyWindow) {
        for (const Shortcut& s : shortcuts())
            if (s.everyWindow == everyWindow && s.key == key && s.modifiers == held) {
                (this->*s.run)();
                return true;
            }
        return false;
    };
    // The application's keys, in every window.
    if (run(true)) return true;
    // Handled outside the table because the command needs the id of the window the key came from.
    // The key counts as used even if no callback is set.
    if (held == ui::modifier::Control && key == ui::key::W) {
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
            // With menuOpen_ set, this request closes the menus at the next draw.
            openMenuBarForKeys();
            return true;
        }
        return false;
    }
    if (plain && key == ui::key::F10) {
        openMenuBarForKeys();
        return true;
    }
    return run(false);
}
