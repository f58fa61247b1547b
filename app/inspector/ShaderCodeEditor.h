#pragma once
// The shader code editor: a modal sheet over the editor, shown while the model names a target
// node (the inspector's "Edit Shader Code…" and the canvas's menu name it), in which the user edits
// the node's GLSL fragment program while it runs. Half a second after the last keystroke the text
// is compiled and tried ("Checking…" meanwhile) and, when it compiles and its trial drew it in
// time, becomes the node's program for this session ("MODIFIED"); a failed compile shows its line
// and log, a program too slow to draw says why it was not applied, and both leave the node on what
// it ran. "Apply" and Ctrl+Return
// compile at once, "Revert" drops the edit and loads the file's program again, "Close" and Escape
// close the sheet: a text not compiled yet is compiled first, and a text that failed asks before
// it is dropped ("Discard", "Keep Editing"). Nothing is compiled once the sheet has closed.
//
// ShaderCodeEditorState is the sheet's state apart from drawing: tests drive it event by event.
#include <memory>
#include <optional>
#include <string>

#include "app/client/EditorEdits.h"
#include "app/client/View.h"
#include "platform/ui/FieldFocus.h"

namespace ui {
class Timer;
}

namespace inspector {

class ShaderCodeEditorState {
public:
    using Compile = EditorEdits::ShaderCompile;
    using SourceRead = EditorEdits::ShaderSourceRead;

    std::string source;             // the text in the editor
    std::string lastAppliedSource;  // the text the node is known to run
    // The last compile's outcome, or the running text's once the field holds that text again; none
    // after a load or a revert.
    std::optional<Compile> compileResult;
    bool hasOverride = false;  // the node runs an edited program
    bool isApplying = false;   // a compile or a revert is on its way
    bool loaded = false;
    bool closing = false;       // a close waits for a compile
    bool askingDiscard = false; // "Discard" or "Keep Editing"
    bool dismissed = false;     // the sheet goes

    bool unapplied() const { return source != lastAppliedSource; }
    // A compile (with its trial) is on its way.
    bool checking() const { return isApplying && !reverting_; }
    bool canApply() const { return loaded && unapplied() && !isApplying; }
    bool canRevert() const { return hasOverride && !isApplying; }
    bool editable() const { return loaded && !closing && !askingDiscard; }
    // The header's symbol: none before any compile since the last load or revert.
    std::optional<std::string> statusSymbol() const;
    // "Compile error — line 12", or "Compile error" when no line is known, or "Not applied — too
    // slow to draw" for a program refused after its trial; empty unless the last compile failed.
    std::string errorTitle() const;
    // The last compile's failure was a refusal after its trial.
    bool refused() const { return compileResult && !compileResult->ok && compileResult->refused; }
    bool showsErrorLog() const;

    void load(const SourceRead& read);
    // The user's text; true when it is unapplied (the wait for a compile starts again).
    bool edit(const std::string& text);
    // A compile begins: the text sent, or none when nothing is new or one is on its way.
    std::optional<std::string> beginApply();
    void applied(const std::string& sent, const Compile& result);
    // A revert begins (none while a compile is on its way) and ends with the file's text.
    bool beginRevert();
    void reverted(const SourceRead& read);

    // A close asked for (the button, Escape): what it does now.
    enum class Close { now, compileFirst, waitForCompile, ask };
    Close requestClose();
    void discard() { dismissed = true; }
    void keepEditing() { askingDiscard = closing = false; }
    // The last text the engine refused (none once one compiled).
    const std::optional<std::string>& failedText() const { return failedText_; }

private:
    std::optional<std::string> failedText_;
    bool reverting_ = false;
    std::optional<Compile> appliedResult_;  // the compile of lastAppliedSource; none after a load or a revert
};

class ShaderCodeEditorView : public View {
public:
    static constexpr double DebounceSeconds = 0.5;
    static constexpr float MinWidth = 720, MinHeight = 520;

    ShaderCodeEditorView();
    ~ShaderCodeEditorView() override;
    ShaderCodeEditorView(const ShaderCodeEditorView&) = delete;
    ShaderCodeEditorView& operator=(const ShaderCodeEditorView&) = delete;

    // Draws the sheet over `area` while the model names a target (nothing otherwise); a close
    // clears the target.
    void draw(ui::Rect area, ViewContext& context) override;

    const ShaderCodeEditorState& state() const { return state_; }
    // The node edited, while there is one.
    const std::optional<std::string>& shaderId() const { return shaderId_; }
    // The wait for a compile is running.
    bool debouncePending() const;
    // Compiles asked of the engine since the view was made.
    int compilesSent() const { return compiles_; }

    // What the controls do.
    void typed(const std::string& text, EditorEdits& edits);
    void apply(EditorEdits& edits);
    void revert(EditorEdits& edits);
    void close(EditorEdits& edits);

private:
    void start(const std::string& id, EditorEdits& edits);
    void cancelDebounce();
    void setField(const std::string& text);
    void drawSheet(ui::Rect sheet, ViewContext& context);
    void drawHeader(float width, ViewContext& context);
    float errorPanelHeight(float width) const;
    void drawErrorPanel(float width, ViewContext& context);
    void drawDiscardPrompt(ui::Rect sheet, ViewContext& context);

    std::optional<std::string> shaderId_;
    std::string shaderName_;
    ShaderCodeEditorState state_;
    std::string field_;
    ui::FieldFocus focusField_;
    bool reloadField_ = false;
    std::shared_ptr<ui::Timer> debounce_;
    int compiles_ = 0;
    // Completions and the timer reach the view only while it lives.
    std::shared_ptr<ShaderCodeEditorView*> self_;
};

}  // namespace inspector
