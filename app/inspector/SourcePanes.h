#pragma once
// The panes of a movie file source and of a text source, above the inspector's list.
//
// The movie's pane is a transport: play and pause, a seek bar with the time played and the whole
// time, mute and volume, speed, and the switch that plays from the frame cache. It keeps no copy
// of the values: it shows the state the inspector last read and sends each change as it happens
// (a drag's newest value once the last one has gone).
//
// The text's pane edits the text, the font, the size and the place of the text in the frame, and
// centres it. It keeps its own copy of each value and sends every change of it; it takes a value
// the engine reports only from a read made after its own last edit, never the text while the
// text field has the keys, and sends nothing back for a value it took.
//
// The pure parts (time and speed texts, the speaker's symbol, the cache texts) are plain functions.
#include <optional>
#include <string>

#include "app/client/EditorCore.h"
#include "app/client/Mirrors.h"
#include "app/inspector/InspectorKit.h"

namespace inspector {

// ---- The movie's texts

// "m:ss" of whole seconds (minutes not folded into hours); "0:00" for a time that is not a finite
// number or is below a second. Times past what an int holds are held at its largest.
std::string formatTime(float seconds);
// The speaker: muted, else loud (above 0.5), else soft (above 0), else silent.
const char* speakerSymbol(const FileSourceState& state);
// "1.0x"
std::string speedText(float speed);
// "240 frames cached" or "no cache".
std::string cacheStatusText(const FileSourceState& state);
// The switch shows on only while the source plays from a cache it has.
inline bool cacheSwitchOn(const FileSourceState& state) { return state.useCachedMode && state.cacheAvailable; }

class FileSourceControlsView {
public:
    explicit FileSourceControlsView(std::string nodeId) : nodeId_(std::move(nodeId)) {}
    void draw(const FileSourceState& state, InspectorContext& c);
    const std::string& nodeId() const { return nodeId_; }

private:
    std::string nodeId_;
    // Lines of the seek, volume and speed sliders; the bookmarks of the sliders' own state.
    EditLine seekLine_, volumeLine_, speedLine_;
    float seekId_ = 0, volumeId_ = 0, speedId_ = 0;
};

// ---- The text's pane

// The size slider's value as the whole size it sends (toward zero).
inline int64_t fontSizeOf(float slider) { return int64_t(slider); }
// "0.25, 0.40"
std::string textPositionText(float x, float y);

class TextSourceControlsView {
public:
    TextSourceControlsView(std::string nodeId, const TextSourceState& state);
    void draw(const TextSourceState& state, InspectorContext& c);

    const std::string& nodeId() const { return nodeId_; }
    // The pane's values.
    std::string text;
    int64_t fontSize;
    int64_t fontIndex;
    float xPosition, yPosition;
    // The text field has the keys.
    bool textFocused() const { return textFocused_; }

    // Edits as the controls make them.
    void editText(const std::string& next, InspectorContext& c);
    void editFontSize(int64_t size, InspectorContext& c);
    void editFontIndex(int64_t index, InspectorContext& c);
    void editPosition(float x, float y, InspectorContext& c);
    void center(InspectorContext& c);

private:
    enum Line : size_t { textLine, sizeLine, fontLine, positionLine, centerLine, lineCount };
    void follow(const TextSourceState& state, const EditorGraph& graph);
    // Takes the value and sends it by the setter through the line, when it changes.
    template <class T, class Arg>
    void change(T& local, const T& next, size_t line, InspectorContext& c,
                EngineOp<const std::string&, Arg> setter);
    std::string nodeId_;
    std::string field_;  // the text field's buffer
    bool textFocused_ = false;
    float sizeId_ = 0;
    PaneEdits edits_{lineCount};
};

}  // namespace inspector
