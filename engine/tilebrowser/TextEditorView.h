#pragma once
// The in-engine editor of a text source: the text, the font with a rendered preview per editor
// font, colour, stroke and smoothing, the font size and the position. Drawn with Dear ImGui inside
// a frame and window begun by a host; the previews render into kit frame buffers, so it runs on
// the thread that owns the OpenGL context.
#include <map>
#include <memory>
#include <string>

#include "platform/kit/ofTrueTypeFont.h"

class ofFbo;
class Settings;

// What the editor edits of a text source's settings: the settings themselves (their parameters by
// name, "Color", "Stroke", "Font", "X", ..., their oscillators and their id) and four plain fields
// of the same object. The settings reference keeps the fields alive.
struct DisplayTextFields {
    std::shared_ptr<Settings> settings;
    std::string* text = nullptr;
    int* fontSize = nullptr;
    std::string* fontName = nullptr;
    std::string* fontPath = nullptr;

    // Binds the fields of a settings object that has members text, fontSize, fontName, fontPath.
    template <class DisplayTextSettings>
    static DisplayTextFields of(const std::shared_ptr<DisplayTextSettings>& settings) {
        return {settings, &settings->text, &settings->fontSize, &settings->fontName, &settings->fontPath};
    }
};

class TextEditorView {
public:
    explicit TextEditorView(DisplayTextFields fields);
    ~TextEditorView();

    void draw();

    DisplayTextFields fields;
    bool previewsDirty = true;
    std::map<std::string, std::shared_ptr<ofFbo>> previews;  // by editor font name, 250 x 140
    bool previewsReady = false;
    ofTrueTypeFont previewFont;

private:
    void drawPreviews(bool textChanged);
    void renderPreviews();
    void renderPreview(ofFbo& buffer, const std::string& path);
    void syncFont();

    std::string previewFontPath_;  // the file previewFont was loaded from
};
