#pragma once
// A text field that takes the keyboard focus when it is next drawn: after a click that opens it,
// a menu's command or a key that starts an edit. Dear ImGui gives the focus a frame after it was
// asked for, and the view asks only once it draws the field, so keys typed straight away would
// reach the editor's shortcuts (Backspace deleting the selected node) or nothing at all. While a
// field's focus is pending, its window counts a text field as focused for the shortcuts
// (KeyContext::textInputFocused) and holds its keys and characters until the field has them.
//
//   ui::FieldFocus focus_;
//   ...on the click: focus_.request();
//   ...drawing: focus_.apply(); ImGui::InputText("##field", &text);
namespace ui {

class FieldFocus {
public:
    // The field is to take the focus: the window drawing now (or whose key is being handled)
    // holds its keys for it from now on, for a few frames at most when the field never comes.
    void request();
    // Just before the field's item: asks Dear ImGui for the focus once after request(); the keys
    // wait until the frame that gives it has been drawn.
    void apply();
    bool requested() const { return requested_; }

private:
    bool requested_ = false;
};

}  // namespace ui
