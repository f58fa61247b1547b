#pragma once
// The editor fonts: every file of the data folder's "fonts/editor", by name (the file name up to
// its last ".") and absolute path, sorted by name. Text sources pick a font by its position here.
#include <string>
#include <utility>
#include <vector>

class FontService {
public:
    static FontService* getInstance();
    FontService() = default;

    // Appends the files of "fonts/editor" (data root) sorted by name; run once at start-up.
    void loadEditorFonts();
    // The path of the first font named exactly `name`; "" when there is none.
    std::string fontPathForName(const std::string& name) const;

    std::vector<std::pair<std::string, std::string>> editorFonts;  // (name, path)
    std::vector<std::string> fontNames;
};
