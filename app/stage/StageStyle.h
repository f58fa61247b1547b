#pragma once
// What the stage's views share: the desktop's text styles in the sizes the stage uses, and small
// drawing helpers that draw a text or a symbol and name it in the control table. Include only in
// .cpp files of app/stage.
#include <imgui.h>

#include <functional>
#include <string>

#include "app/design/Layout.h"
#include "app/design/Tokens.h"

namespace stage {

// The platform's text styles: body and headline 13 (headline bold), callout 12, caption and
// caption-2 10 points.
enum class TextStyle { body, headline, callout, caption, caption2 };
Font font(TextStyle style, FontWeight weight = FontWeight::regular, bool monospaced = false);
ImFont* imFont(TextStyle style, FontWeight weight = FontWeight::regular, bool monospaced = false);

// Draws the text with its top-left corner at the point; records it under the id when one is
// given. Returns its size.
ImVec2 text(ImDrawList* list, ImFont* font, ImVec2 at, const Color& color, const std::string& text,
            const std::string& id = {});
// A symbol glyph at a size; returns its size.
ImVec2 symbol(ImDrawList* list, const char* name, float size, ImVec2 at, const Color& color);
ImVec2 symbolSize(const char* name, float size);

// A button in the plain full-hit-area style at the cursor: the label drawn by `label` inside a
// box padded 4 on every side. Records it under the id with the text, enabled and selected states,
// and shows the help text as its tooltip. True when it was clicked (and enabled).
bool plainButton(const std::string& id, ImVec2 labelSize, const std::function<void(ImVec2 origin)>& label,
                 const std::string& text, const std::string& help = {}, bool selected = false);
// The same with a symbol for its label.
bool symbolButton(const std::string& id, const char* symbolName, float size, const Color& color,
                  const std::string& help = {}, bool selected = false);

// While it lives, the current window's items end at `right` (screen points).
using ColumnScope = DSRightEdgeScope;

// "%lld" of a number's whole part, or "--" for a number that is not finite or does not fit a
// 64-bit integer.
std::string wholeNumber(double value);

}  // namespace stage
