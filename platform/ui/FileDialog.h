#pragma once
// The front end's file dialog, drawn with Dear ImGui inside a window: choose a file to open (of
// the allowed types), a name to save under (asking before replacing a file), or a folder. It
// never blocks: present() shows it, the window's content calls draw() every frame, and the
// completion runs once with the chosen path, or with nothing when the user cancelled.
//
// Controls record themselves in the control table: "fileDialog.title", "fileDialog.message",
// "fileDialog.entry.<name>" for each listed entry (text: the name), "fileDialog.up", "fileDialog.name", "fileDialog.newFolder",
// "fileDialog.cancel", "fileDialog.confirm", while the replace question shows
// "fileDialog.replace" and "fileDialog.keep", and while "New Folder" asks for the new folder's
// name "fileDialog.folderName" (the name typed), "fileDialog.createFolder" and
// "fileDialog.cancelFolder".
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FieldFocus.h"

namespace ui {

enum class FileDialogMode { open, save, folder };

struct FileDialogOptions {
    FileDialogMode mode = FileDialogMode::open;
    std::string title;                    // the dialog's title; a default by mode when empty
    std::string message;                  // a line above the list
    std::string prompt;                   // the confirming button; "Open", "Save" or "Choose" when empty
    std::vector<std::string> extensions;  // allowed file types, lower case without the dot; empty: any
    std::filesystem::path directory;      // where it starts; when empty or missing, the folder this
                                          // dialog showed last, else the home folder
    std::string suggestedName;            // save: the name filled in
    bool canCreateDirectories = false;
};

class FileDialog {
public:
    using Completion = std::function<void(std::optional<std::filesystem::path>)>;

    // Shows the dialog; one that was showing is cancelled first.
    void present(FileDialogOptions options, Completion completion);
    bool isOpen() const { return open_; }
    // Draws it (as a modal over the current window); call every frame while it is open.
    void draw();
    // Closes it as the Cancel button does.
    void cancel();

    const std::filesystem::path& directory() const { return directory_; }

    struct Entry {
        std::string name;
        bool folder = false;
        bool readable = true;  // false: its kind cannot be read (a dangling link, no permission)
    };
    // The entries the dialog lists for a folder in a mode: folders first, then the files of the
    // allowed types (none in folder mode; regular files only in open mode), each group by name;
    // hidden entries left out.
    static std::vector<Entry> list(const std::filesystem::path& folder, FileDialogMode mode,
                                   const std::vector<std::string>& extensions);

private:
    void enter(const std::filesystem::path& folder);
    void confirm();
    void drawFolderNaming();
    void createFolder();
    void finish(std::optional<std::filesystem::path> result);

    FileDialogOptions options_;
    Completion completion_;
    bool open_ = false;
    bool openPopup_ = false;
    std::filesystem::path directory_;
    std::vector<Entry> entries_;
    int selected_ = -1;
    std::string name_;
    std::string problem_;
    std::optional<std::filesystem::path> replacing_;
    // The name being typed for a new folder, while "New Folder" asks for one.
    std::optional<std::string> naming_;
    FieldFocus focusName_;
    bool namingEnded_ = false;
};

}  // namespace ui
