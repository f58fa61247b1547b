#pragma once
// The in-engine editor of a text source: the text, the font with a rendered preview per editor
// font, colour, stroke and smoothing, the font size and the position. Drawn with Dear ImGui inside
// a frame and window begun by a host; the previews render into kit frame buffers, so it runs on
// the thread that owns the OpenGL context.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kit/ofTrueTypeFont.h"

class ofFbo;
class Settings;

// What the editor edits of a text source's settings: the settings themselves (their parameters by
// name, "Color", "Stroke", "Font", "X", ..., their oscillators and their id) and four plain fields
// of the same object, with the mutex that guards those fields when other threads replace them (the
// editor holds it only while it copies a field in or out, never across a widget call). The
// settings reference keeps the fields alive.
struct DisplayTextFields {
    std::shared_ptr<Settings> settings;
    std::string* text = nullptr;
    int* fontSize = nullptr;
    std::string* fontName = nullptr;
    std::string* fontPath = nullptr;
    std::mutex* lock = nullptr;  // none: the fields are the drawing thread's alone

    // Binds the fields of a settings object that has members text, fontSize, fontName, fontPath,
    // and textLock when it has one.
    template <class DisplayTextSettings>
    static DisplayTextFields of(const std::shared_ptr<DisplayTextSettings>& settings) {
        DisplayTextFields fields{settings, &settings->text, &settings->fontSize, &settings->fontName,
                                 &settings->fontPath};
        if constexpr (requires { settings->textLock; }) fields.lock = &settings->textLock;
        return fields;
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
    // Runs fn with the fields' mutex held, when they have one.
    template <class Fn>
    auto guarded(Fn&& fn) {
        if (!fields.lock) return fn();
        std::lock_guard<std::mutex> hold(*fields.lock);
        return fn();
    }

    std::string previewFontPath_;  // the file previewFont was loaded from
};
