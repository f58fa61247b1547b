#pragma once
// The in-engine panel of the text kinds: a title with a separator, the kind's own rows, then the
// text's editor drawn with a cell and window padding of 5 by 5.
#include <functional>
#include <memory>
#include <string>

class TextEditorView;

void drawTextEditorPanel(const std::string& title, TextEditorView& editor, const std::function<void()>& rows);
