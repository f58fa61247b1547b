#pragma once
// Symbol names, as the views name their icons ("checkmark", "pause.fill", "wand.and.stars"), map
// to glyphs of the Material Icons font through one table. An unknown name gives the placeholder
// glyph and is logged once.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// The Material Icons codepoint for the symbol name; the placeholder for an unknown name.
unsigned symbolCodepoint(std::string_view name);
// The same as UTF-8 text, ready to draw with a symbols font.
std::string symbolText(std::string_view name);
bool isKnownSymbol(std::string_view name);
// Every name of the table with its codepoint.
const std::vector<std::pair<std::string, unsigned>>& symbolTable();
// The glyph shown for a name the table lacks (a question mark in a box).
unsigned placeholderSymbol();

std::string utf8FromCodepoint(unsigned codepoint);

}  // namespace ui
