#pragma once
// The settings of every text source: the text, its font and size, its colours, stroke, smoothing,
// cropping and position. The parameters are listed and registered like any node's. The text, the
// font name, path and size are read and written through the accessors, which take `textLock`: the
// bridge replaces them from the front end's thread while the engine draws them. The in-engine
// editor edits the fields themselves, on the engine thread.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"

class DisplayText : public Settings {
public:
    // What a frame reads of the text, taken together.
    struct TextState {
        std::string text;
        int fontSize = 72;
        std::string fontName;
        std::string fontPath;
    };

    // "Sample text" at size 72 in white; the font "Roboto" of the editor fonts when there is one,
    // else the first. The settings are registered.
    DisplayText();
    ~DisplayText() override;

    TextState state() const;
    std::string getText() const;
    void setText(const std::string& text);
    int getFontSize() const;
    void setFontSize(int size);
    std::string getFontName() const;
    std::string getFontPath() const;
    void setFont(const std::string& name, const std::string& path);
    void setFontName(const std::string& name);
    // When the index names an editor font (FontService) whose name differs from the current one,
    // takes its name and path; true when the font changed.
    bool selectFont(int index);

    const std::string displayTextId;  // widget id of the editor's position pad
    std::shared_ptr<Parameter> color;             // "Color", opaque white
    std::shared_ptr<Parameter> backgroundColor;   // "Background Color", opaque black
    std::shared_ptr<Parameter> background;        // "Background", bool
    std::shared_ptr<Parameter> strokeColor;       // "Stroke Color", opaque black
    std::shared_ptr<Parameter> strokeWeight;      // "Stroke Weight", 5 in 0..20
    std::shared_ptr<Parameter> stroke;            // "Stroke", bool
    std::shared_ptr<Parameter> edgeSmoothing;     // "Edge Smoothing", 0.8 in 0..2
    std::shared_ptr<Parameter> textAntialiasing;  // "Text Antialiasing", 8 in 0..16
    std::shared_ptr<Parameter> cropToText;        // "Crop To Text", bool
    std::shared_ptr<Parameter> xPosition;         // "X", 0.1: left of the text as a fraction of the width
    std::shared_ptr<Parameter> yPosition;         // "Y", 0.4: baseline as a fraction of the height
    std::shared_ptr<WaveformOscillator> xOscillator;
    std::shared_ptr<WaveformOscillator> yOscillator;
    std::shared_ptr<Parameter> font;  // "Font", hidden: index into the sorted names of "fonts/editor"

    mutable std::mutex textLock;  // guards the four fields below
    std::string text = "Sample text";
    int fontSize = 72;
    std::string fontName;
    std::string fontPath;
};

// The names of the files of "fonts/editor" (data root), each cut at its last ".", sorted byte-wise.
std::vector<std::string> editorFontFileNames();
