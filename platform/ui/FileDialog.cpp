/*
 * Runs a modal dialog that browses folders and yields a path to open, a path to save to, or a
 * chosen folder. present() stores the request and its completion, and draw(), called every frame,
 * shows the dialog and turns clicks and keys into calls of enter(), confirm(), createFolder() and
 * finish(). enter() is the way into a folder: it rebuilds the entry list and drops the selection,
 * which is an index into that list. Every outcome, cancelling included, passes through finish(),
 * which clears the open flag; draw() then sees the flag and closes the popup.
 */
#include "platform/ui/FileDialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/ui/Context.h"
#include "platform/ui/ControlTable.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// Lowers A to Z alone and leaves other bytes as they are, so UTF-8 names stay intact but accented
// letters still compare by case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// True when the file's extension is one of the types (any file when there are none).
bool hasType(const fs::path& file, const std::vector<std::string>& extensions) {
    // The types are written without a dot, while extension() includes it: "Photo.PNG" gives
    // ".png", which matches the type "png" or "PNG".
    const std::string extension = lower(file.extension().string());
    return extensions.empty() || std::any_of(extensions.begin(), extensions.end(),
                                             [&](const std::string& e) { return extension == "." + lower(e); });
}

// Reads the rectangle of the last item submitted, so it must be called straight after that item,
// before another one is drawn. The table takes a position and a size, hence the subtraction of min
// from max.
void recordItem(const std::string& id, const std::string& text, bool enabled = true, bool selected = false) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ControlTable::shared().record(id, Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, enabled, selected);
}

bool button(const std::string& id, const std::string& text, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(text.c_str());
    ImGui::EndDisabled();
    recordItem(id, text, enabled);
    return pressed && enabled;
}

// The false turns key repeat off: a held Escape or Enter counts once, so it cannot dismiss one
// step after another.
bool keyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

struct ModeTexts {
    const char* title;
    const char* prompt;
};
// Indexed by the numeric value of the mode, so the rows must stay in the order of the enum's
// values.
constexpr ModeTexts Texts[] = {{"Open", "Open"}, {"Save", "Save"}, {"Choose a Folder", "Choose"}};

const ModeTexts& texts(FileDialogMode mode) { return Texts[static_cast<int>(mode)]; }

}  // namespace

// Lists a folder's entries, leaving out dot files and whatever the mode cannot use. A read error
// ends the loop, and the entries gathered so far are returned; a folder that cannot be opened
// gives an empty list.
std::vector<FileDialog::Entry> FileDialog::list(const fs::path& folder, FileDialogMode mode,
                                                const std::vector<std::string>& extensions) {
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        Entry entry;
        entry.name = it->path().filename().string();
        if (entry.name.empty() || entry.name[0] == '.') continue;
        std::error_code kind;
        const fs::file_status status = fs::status(it->path(), kind);
        // A link whose target is gone has no existing status, so it is kept as an unreadable
        // entry. It skips the type filter below and is shown disabled.
        entry.readable = !kind && fs::exists(status);
        entry.folder = entry.readable && fs::is_directory(status);
        if (entry.readable && !entry.folder) {
            if (mode == FileDialogMode::folder || !hasType(it->path(), extensions)) continue;
            // Opening a FIFO, socket or device waits for a writer or never ends: not offered.
            if (mode == FileDialogMode::open && !fs::is_regular_file(status)) continue;
        }
        entries.push_back(std::move(entry));
    }
    // Folders come first, then names regardless of case. Names that differ by case alone fall back
    // to the exact comparison, so "README" always precedes "readme" whatever order the directory
    // gave them in.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        const std::string la = lower(a.name), lb = lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    return entries;
}

void FileDialog::present(FileDialogOptions options, Completion completion) {
    // A request still open is answered with no result before its options and completion are
    // overwritten, so its caller is not left waiting.
    if (open_) finish(std::nullopt);
    options_ = std::move(options);
    completion_ = std::move(completion);
    name_ = options_.suggestedName;
    open_ = true;
    // The popup can only be opened among ImGui's calls for a frame, under the same ID stack as its
    // BeginPopupModal, so draw() does it later.
    openPopup_ = true;
    naming_.reset();
    std::error_code error;
    // The folder asked for, else the one this dialog showed last, else the home folder.
    fs::path start = options_.directory;
    if (start.empty() || !fs::is_directory(start, error)) start = directory_;
    if (start.empty() || !fs::is_directory(start, error)) {
        const char* home = std::getenv("HOME");
        start = home && *home ? fs::path(home) : fs::path("/");
    }
    enter(start);
}

void FileDialog::cancel() {
    if (open_) finish(std::nullopt);
}

// Moves the dialog to a folder and resets what belonged to the old one: selection, message and
// pending replacement. Also called with directory_ itself to reread the current folder.
void FileDialog::enter(const fs::path& folder) {
    std::error_code error;
    directory_ = fs::absolute(folder, error).lexically_normal();
    // "/a/b/" names the folder "/a/b".
    if (!directory_.has_filename() && directory_ != directory_.root_path()) directory_ = directory_.parent_path();
    entries_ = list(directory_, options_.mode, options_.extensions);
    selected_ = -1;
    problem_.clear();
    replacing_.reset();
    // list() gives an empty result for a folder without read permission, which looks like an empty
    // folder. This second iterator lacks the skip option, so it reports the error that tells the
    // two apart.
    fs::directory_iterator probe(directory_, error);
    if (error) problem_ = "This folder cannot be read.";
}

void FileDialog::finish(std::optional<fs::path> result) {
    open_ = false;
    replacing_.reset();
    // The completion is moved out and the state settled before the call, so it may call present()
    // again from inside without its new completion being wiped. A second finish() finds nothing to
    // call.
    Completion done = std::move(completion_);
    completion_ = nullptr;
    if (done) done(std::move(result));
}

// Acts on the selection or the typed name according to the mode. It may finish the dialog, enter a
// folder, set a message or raise the replace question, so callers check open_ afterwards.
void FileDialog::confirm() {
    const Entry* chosen = selected_ >= 0 && selected_ < int(entries_.size()) ? &entries_[size_t(selected_)] : nullptr;
    if (chosen && !chosen->readable) return;
    switch (options_.mode) {
    case FileDialogMode::open:
        if (!chosen) return;
        if (chosen->folder) enter(directory_ / chosen->name);
        else finish(directory_ / chosen->name);
        return;
    case FileDialogMode::folder:
        // With nothing selected, the folder being shown is itself the answer.
        finish(chosen ? directory_ / chosen->name : directory_);
        return;
    case FileDialogMode::save:
        break;
    }
    // Clicking a folder does not fill the name field, so this holds only when the typed name
    // equals the selected folder's: the dialog goes into it rather than refusing the name.
    if (chosen && chosen->folder && chosen->name == name_) {
        enter(directory_ / chosen->name);
        name_.clear();
        return;
    }
    if (name_.empty() || name_ == "." || name_ == "..") {
        problem_ = "Enter a name for the file.";
        return;
    }
    if (name_.find('/') != std::string::npos) {
        problem_ = "A name cannot contain \"/\".";
        return;
    }
    // With types {"png"}, "photo" becomes "photo.png" and "photo.jpg" becomes "photo.jpg.png".
    // With no types hasType() is true, so front() is never reached on an empty list.
    const std::string name = hasType(name_, options_.extensions) ? name_ : name_ + "." + options_.extensions.front();
    const fs::path target = directory_ / name;
    std::error_code error;
    // The link itself is examined here, so a dangling link counts as existing and raises the
    // replace question. The next check follows links, so a link to a folder counts as a folder.
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::is_directory(fs::status(target, error))) {
        problem_ = "A folder named \"" + name + "\" already exists.";
    } else if (fs::exists(status)) {
        replacing_ = target;
    } else {
        finish(target);
    }
}

// On a failure naming_ is kept, so the field stays up with the message and the name can be
// corrected. On success the list is reread and the new folder selected.
void FileDialog::createFolder() {
    const std::string name = naming_.value_or("");
    std::error_code error;
    if (name.empty() || name == "." || name == "..") {
        problem_ = "Enter a name for the folder.";
    } else if (name.find('/') != std::string::npos) {
        problem_ = "A name cannot contain \"/\".";
    } else if (fs::exists(fs::symlink_status(directory_ / name, error))) {
        problem_ = "\"" + name + "\" already exists.";
    } else if (!fs::create_directory(directory_ / name, error)) {
        problem_ = "The folder cannot be made: " + error.message();
    } else {
        naming_.reset();
        enter(directory_);
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].name == name) selected_ = int(i);
    }
}

void FileDialog::drawFolderNaming() {
    ImGui::TextUnformatted("New folder:");
    ImGui::SameLine();
    focusName_.apply();
    ImGui::SetNextItemWidth(std::max(80.f, ImGui::GetContentRegionAvail().x * 0.5f));
    const bool entered = ImGui::InputText("##folderName", &*naming_,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    recordItem("fileDialog.folderName", *naming_);
    ImGui::SameLine();
    const bool create = button("fileDialog.createFolder", "Create");
    ImGui::SameLine();
    if (button("fileDialog.cancelFolder", "Cancel") || keyPressed(ImGuiKey_Escape)) {
        naming_.reset();
        problem_.clear();
        namingEnded_ = true;  // this Escape does not close the dialog too
        return;
    }
    if (entered || create) {
        createFolder();
        namingEnded_ = true;  // nor does this Enter confirm it
    }
}

void FileDialog::draw() {
    constexpr const char* PopupId = "##fileDialog";
    // Set when the folder naming ends during this frame. naming_ is already empty by the time the
    // footer tests the same key press, so this flag is what tells it the key was used.
    namingEnded_ = false;
    if (openPopup_) {
        ImGui::OpenPopup(PopupId);
        openPopup_ = false;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(std::min(560.f, display.x - 32), std::min(440.f, display.y - 32)));
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Opaque: what lies beneath must not show through the list.
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    background.w = 1.f;
    ImGui::PushStyleColor(ImGuiCol_PopupBg, background);
    bool shown = false;
    {
        PopupPaddingScope padded;
        shown = ImGui::BeginPopupModal(PopupId, nullptr,
                                       ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                           ImGuiWindowFlags_NoSavedSettings);
    }
    ImGui::PopStyleColor();
    if (!shown) return;
    // The dialog can be cancelled between frames while ImGui still holds the popup open; it can
    // only be closed from inside its own Begin and End.
    if (!open_) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const ModeTexts& defaults = texts(options_.mode);
    const std::string title = options_.title.empty() ? defaults.title : options_.title;
    ImGui::TextUnformatted(title.c_str());
    recordItem("fileDialog.title", title);
    if (!options_.message.empty()) {
        ImGui::TextWrapped("%s", options_.message.c_str());
        recordItem("fileDialog.message", options_.message);
    }

    if (button("fileDialog.up", "Up", directory_ != directory_.root_path())) enter(directory_.parent_path());
    ImGui::SameLine();
    ImGui::TextUnformatted(directory_.c_str());

    // Height kept free below the list: two rows for the message and the buttons, three when
    // saving, for the name field. The child's negative height means that much short of the bottom.
    const float footer = ImGui::GetFrameHeightWithSpacing() * (options_.mode == FileDialogMode::save ? 3.f : 2.f);
    {
        PopupPaddingScope padded;
        ImGui::BeginChild("##entries", ImVec2(0, -footer), true);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        ImGui::PushID(int(i));
        ImGui::BeginDisabled(!entry.readable);
        const std::string label = entry.folder ? entry.name + "/" : entry.name;
        const bool isSelected = selected_ == int(i);
        const bool clicked = ImGui::Selectable(label.c_str(), isSelected, ImGuiSelectableFlags_AllowDoubleClick);
        ImGui::EndDisabled();
        recordItem("fileDialog.entry." + entry.name, entry.name, entry.readable, isSelected);
        ImGui::PopID();
        if (!clicked || !entry.readable) continue;
        selected_ = int(i);
        problem_.clear();
        if (options_.mode == FileDialogMode::save && !entry.folder) name_ = entry.name;
        if (ImGui::IsMouseDoubleClicked(0)) {
            if (entry.folder) enter(directory_ / entry.name);
            else if (options_.mode == FileDialogMode::open) confirm();
            // After enter() the entry reference points into a list that has been replaced, so the
            // loop must not go on.
            break;  // the list may have changed
        }
    }
    ImGui::EndChild();

    if (!open_) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }

    bool confirmNow = false;
    if (options_.mode == FileDialogMode::save) {
        ImGui::TextUnformatted("Save As:");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-1);
        confirmNow = ImGui::InputText("##name", &name_, ImGuiInputTextFlags_EnterReturnsTrue);
        // Selected while the field has the keys.
        recordItem("fileDialog.name", name_, true, ImGui::IsItemActive());
    }
    if (replacing_) {
        ImGui::TextWrapped("\"%s\" already exists. Do you want to replace it?", replacing_->filename().c_str());
        // The footer's own Cancel and Escape sit in the other branch, so the Escape that withdraws
        // this question leaves the dialog open. An Enter from the name field is dropped while the
        // question stands.
        if (button("fileDialog.keep", "Cancel") || keyPressed(ImGuiKey_Escape)) replacing_.reset();
        ImGui::SameLine();
        if (button("fileDialog.replace", "Replace")) finish(replacing_);
    } else {
        if (!problem_.empty()) ImGui::TextUnformatted(problem_.c_str());
        if (naming_) {
            drawFolderNaming();
        } else if (options_.canCreateDirectories) {
            if (button("fileDialog.newFolder", "New Folder")) {
                // A free name to start from, all of it selected for typing over.
                std::string name = "untitled folder";
                std::error_code error;
                // Tries "untitled folder", then "untitled folder 2", "untitled folder 3" and so
                // on. Link status is used so that a dangling link also counts as a taken name.
                for (int n = 2; fs::exists(fs::symlink_status(directory_ / name, error)); ++n)
                    name = "untitled folder " + std::to_string(n);
                naming_ = name;
                focusName_.request();
                problem_.clear();
            }
            ImGui::SameLine();
        }
        if (button("fileDialog.cancel", "Cancel") || (!naming_ && !namingEnded_ && keyPressed(ImGuiKey_Escape))) {
            finish(std::nullopt);
        } else {
            ImGui::SameLine();
            const std::string prompt = options_.prompt.empty() ? defaults.prompt : options_.prompt;
            // Opening needs a selection; saving checks the name in confirm(), and choosing a
            // folder can fall back on the current one.
            const bool canConfirm = options_.mode != FileDialogMode::open || selected_ >= 0;
            confirmNow |= button("fileDialog.confirm", prompt, canConfirm);
            // Enter works without a focused field too, but not while an item is active, since a
            // text field being edited handles its own Enter.
            confirmNow |= canConfirm && !naming_ && !namingEnded_ && !ImGui::IsAnyItemActive() && keyPressed(ImGuiKey_Enter);
            if (confirmNow) confirm();
        }
    }
    // Still open if the completion presented a new request, in which case the popup stays up for
    // it.
    if (!open_) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace ui
